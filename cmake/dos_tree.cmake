# The DOS build of this tree: the run time, the platform layers and the .COM programs. The
# top-level CMakeLists.txt includes this file when cmake/dos-toolchain.cmake configures it,
# which the host build does as its external project "dos" (cmake/dos_external.cmake).
#
# Programs land in this build's top folder (build/dos/ of the host build), test fixtures in
# fixtures/ below it.
enable_language(ASM)
include_directories(${CMAKE_SOURCE_DIR})

set(dos_linker_script ${CMAKE_SOURCE_DIR}/runtime/dos/com.ld)

# add_dos_program(NAME SOURCES file... [LIBRARIES library...] [HEAP_SIZE bytes]
#                 [STACK_SIZE bytes] [OUTPUT_DIRECTORY dir])
# Makes NAME.COM from the sources, the libraries and the run time, with a link map NAME.map
# beside it. The heap defaults to 2048 bytes and the stack to 4096 (runtime/dos/com.ld).
function(add_dos_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEAP_SIZE;STACK_SIZE;OUTPUT_DIRECTORY"
                        "SOURCES;LIBRARIES")
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} dos_runtime)
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .COM RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
    LINK_DEPENDS ${dos_linker_script})
  target_link_options(${name} PRIVATE -T ${dos_linker_script}
    -Wl,-Map,${arg_OUTPUT_DIRECTORY}/${name}.map)
  if(DEFINED arg_HEAP_SIZE)
    target_link_options(${name} PRIVATE -Wl,--defsym,__heap_size=${arg_HEAP_SIZE})
  endif()
  if(DEFINED arg_STACK_SIZE)
    target_link_options(${name} PRIVATE -Wl,--defsym,__stack_size=${arg_STACK_SIZE})
  endif()
endfunction()

add_subdirectory(runtime/dos)
add_subdirectory(bios/dos)
add_subdirectory(capture/dos)
add_subdirectory(display/dos)
add_subdirectory(tests/dos/fixtures)
add_subdirectory(benchmarks/dos)
