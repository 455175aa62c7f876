# WebAssembly modules, built freestanding by clang and lld (Debian clang and lld): no run time,
# no C or C++ library, only the project's own code. The browser page's module and the test that
# holds image_to_picture/ to the same results there as on the host are built this way.
#   WEBASSEMBLY_FOUND   clang++ and wasm-ld are there; otherwise add_webassembly_module does
#                       nothing, and whatever needs a module says so
#   add_webassembly_module(TARGET OUTPUT FILE.wasm [EXPORTS NAME...] [SOURCES FILE...]
#                          [LIBRARIES TARGET...])
#                       FILE.wasm made of the sources and the sources of the libraries (static
#                       libraries of this tree whose code is freestanding), exporting the given
#                       extern "C" functions (and those that the sources mark with the
#                       export_name attribute) and its memory, without the names of its
#                       functions, which a module that a page carries has no use for; TARGET
#                       builds it with `all`.
find_program(WEBASSEMBLY_CLANG NAMES clang++ clang++-14)
find_program(WEBASSEMBLY_LINKER NAMES wasm-ld wasm-ld-14)
if(WEBASSEMBLY_CLANG AND WEBASSEMBLY_LINKER)
  set(WEBASSEMBLY_FOUND TRUE)
else()
  set(WEBASSEMBLY_FOUND FALSE)
endif()

# -ffp-contract=off: no multiply and add fused into one rounding, so that floating point rounds
# as the host's build does (image_to_picture/ is built so there too).
set(webassembly_compile_flags --target=wasm32 -O2 -ffreestanding -fno-exceptions -fno-rtti
    -ffp-contract=off -std=c++20 -Wall -Wextra -I${CMAKE_SOURCE_DIR})

function(add_webassembly_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT" "EXPORTS;SOURCES;LIBRARIES")
  if(NOT WEBASSEMBLY_FOUND)
    return()
  endif()
  set(sources)
  foreach(source ${arg_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND sources ${source})
  endforeach()
  foreach(library ${arg_LIBRARIES})
    get_target_property(library_sources ${library} SOURCES)
    get_target_property(library_dir ${library} SOURCE_DIR)
    foreach(source ${library_sources})
      list(APPEND sources ${library_dir}/${source})
    endforeach()
  endforeach()
  # Each source compiled on its own, its headers followed through a dependency file.
  set(objects)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir)
  foreach(source ${sources})
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" name ${name})
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir/${name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${WEBASSEMBLY_CLANG} ${webassembly_compile_flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${name} for WebAssembly"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(export_flags)
  foreach(name ${arg_EXPORTS})
    list(APPEND export_flags --export=${name})
  endforeach()
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${WEBASSEMBLY_LINKER} --no-entry --strip-all ${export_flags} ${objects} -o ${arg_OUTPUT}
    DEPENDS ${objects}
    COMMENT "Linking ${target} for WebAssembly"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()
