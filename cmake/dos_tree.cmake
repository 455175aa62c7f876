# The DOS build of this tree: the run time, the platform layers and the .COM programs. The
# top-level CMakeLists.txt includes this file when cmake/dos-toolchain.cmake configures it,
# which the host build does as its external project "dos" (cmake/dos_external.cmake).
#
# Programs land in this build's top folder (build/dos/ of the host build), test fixtures in
# fixtures/ below it.
enable_language(ASM)
include_directories(${CMAKE_SOURCE_DIR})

set(dos_linker_script ${CMAKE_SOURCE_DIR}/runtime/dos/com.ld)
# Options set here, unlike the toolchain's initial flags, reach a build folder configured before.
# The link writes ELF (com.ld); its notes and segment permissions mean nothing in a .COM image.
add_link_options(-Wl,--build-id=none -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments)
# The first three arguments in EAX, EDX and ECX (the assembly routines that C++ calls, or that
# call C++, take them so); no frame pointer. Both make the code smaller and the calls cheaper.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-mregparm=3> $<$<COMPILE_LANGUAGE:CXX>:-fomit-frame-pointer>)
# Link-time optimisation: the video operations and the sampler are inlined into the capture
# loop across their files, and what one program does not use of a shared routine goes.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)

# add_dos_program(NAME SOURCES file... [LIBRARIES library...] [HEAP_SIZE bytes]
#                 [STACK_SIZE bytes] [FILES count] [OUTPUT_DIRECTORY dir])
# Makes NAME.COM from the sources, the libraries and the run time, with a link map NAME.map
# beside it. The heap defaults to 2048 bytes and the stack to 4096; FILES, the number of files
# that may be open at once, each with a 512-byte buffer, to 4 (runtime/dos/com.ld).
#
# The link gives an ELF file, NAME.elf, and the .COM image is its loaded bytes: the linker drops
# every function and object that nothing uses only when it writes ELF, not a flat binary.
function(add_dos_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEAP_SIZE;STACK_SIZE;FILES;OUTPUT_DIRECTORY"
                        "SOURCES;LIBRARIES")
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} dos_runtime)
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .elf RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
    LINK_DEPENDS ${dos_linker_script})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${arg_OUTPUT_DIRECTORY}/${name}.COM
    BYPRODUCTS ${arg_OUTPUT_DIRECTORY}/${name}.COM VERBATIM)
  target_link_options(${name} PRIVATE -T ${dos_linker_script}
    -Wl,-Map,${arg_OUTPUT_DIRECTORY}/${name}.map)
  if(DEFINED arg_HEAP_SIZE)
    target_link_options(${name} PRIVATE -Wl,--defsym,__heap_size=${arg_HEAP_SIZE})
  endif()
  if(DEFINED arg_STACK_SIZE)
    target_link_options(${name} PRIVATE -Wl,--defsym,__stack_size=${arg_STACK_SIZE})
  endif()
  if(DEFINED arg_FILES)
    target_link_options(${name} PRIVATE -Wl,--defsym,__file_streams=${arg_FILES})
  endif()
endfunction()

add_subdirectory(runtime/dos)
add_subdirectory(bios/dos)
add_subdirectory(capture/dos)
add_subdirectory(display/dos)
add_subdirectory(tests/dos/fixtures)
add_subdirectory(benchmarks/dos)
