# The DOS platform: the programs as .COM files over the run time (runtime/dos/), for a 386 or
# later in real mode. The host build configures this tree with RLE_PLATFORM=dos and the compiler
# set up by cmake/dos-toolchain.cmake, as its external project "dos" (cmake/dos_external.cmake).
#
# Programs land in this build's top folder (build/dos/ of the host build), unless they name
# another.
enable_language(ASM)

set(dos_linker_script ${CMAKE_SOURCE_DIR}/runtime/dos/com.ld)
# Options set here, unlike the toolchain's initial flags, reach a build folder configured before.
# The link writes ELF (com.ld); its notes and segment permissions mean nothing in a .COM image.
add_link_options(-Wl,--build-id=none -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments)
# The first three arguments in EAX, EDX and ECX (the assembly routines that C++ calls, or that
# call C++, take them so); no frame pointer. Both make the code smaller and the calls cheaper.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-mregparm=3> $<$<COMPILE_LANGUAGE:CXX>:-fomit-frame-pointer>)
# -Oz because every byte counts in 64 KB (the loops that the benchmarks time come out as under
# -Os); at the link too, where link-time optimisation would otherwise take the highest level of
# any file (display/dos builds the decoder at -O2).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Oz>)
add_link_options(-Oz)
# Data aligned as the ABI needs it, not large arrays to 32 bytes for vector loads that this code
# never makes: no padding between them, and an array starts where the link puts it.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-malign-data=abi>)
# Link-time optimisation: the video operations and the sampler are inlined into the capture
# loop across their files, and what one program does not use of a shared routine goes.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)

# add_dos_program(NAME SOURCES file... [LIBRARIES library...] [OUTPUT_DIRECTORY dir]
#                 [HEAP_SIZE bytes] [STACK_SIZE bytes] [FILES count]
#                 [FILE_BUFFER bytes] [OUTPUT_BUFFER bytes] [START_UP_BUFFER array])
# Makes NAME.COM (the name in capitals) from the sources, the libraries and the run time, with
# its link map NAME.map beside it; the sizes as set_dos_program_memory takes them.
#
# The link gives an ELF file, NAME.elf, and the .COM image is its loaded bytes: the linker drops
# every function and object that nothing uses only when it writes ELF, not a flat binary.
function(add_dos_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "OUTPUT_DIRECTORY;HEAP_SIZE;STACK_SIZE;FILES;FILE_BUFFER;OUTPUT_BUFFER;START_UP_BUFFER"
    "SOURCES;LIBRARIES")
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  string(TOUPPER ${name} file_name)
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} dos_runtime)
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${file_name} SUFFIX .elf RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
    LINK_DEPENDS ${dos_linker_script})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${arg_OUTPUT_DIRECTORY}/${file_name}.COM
    BYPRODUCTS ${arg_OUTPUT_DIRECTORY}/${file_name}.COM VERBATIM)
  target_link_options(${name} PRIVATE -T ${dos_linker_script}
    -Wl,-Map,${arg_OUTPUT_DIRECTORY}/${file_name}.map)
  set(memory)
  foreach(size HEAP_SIZE STACK_SIZE FILES FILE_BUFFER OUTPUT_BUFFER START_UP_BUFFER)
    if(DEFINED arg_${size})
      list(APPEND memory ${size} ${arg_${size}})
    endif()
  endforeach()
  set_dos_program_memory(${name} ${memory})
endfunction()

# set_dos_program_memory(NAME [HEAP_SIZE bytes] [STACK_SIZE bytes] [FILES count]
#                        [FILE_BUFFER bytes] [OUTPUT_BUFFER bytes] [START_UP_BUFFER array])
# The memory of a DOS program besides its code and data: the heap, 2048 bytes unless given; the
# stack, 4096; FILES, the number of files that may be open at once, 4, each with a buffer of
# FILE_BUFFER bytes, 512; standard output's buffer, OUTPUT_BUFFER bytes, 512 (runtime/dos/com.ld).
# START_UP_BUFFER names a global array of the program that it first writes once its start-up is
# done (runtime/lifetime.hpp): the link lays the array over the start-up, which must fit in
# it.
function(set_dos_program_memory name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "HEAP_SIZE;STACK_SIZE;FILES;FILE_BUFFER;OUTPUT_BUFFER;START_UP_BUFFER" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "set_dos_program_memory(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(setting HEAP_SIZE:__heap_size STACK_SIZE:__stack_size FILES:__file_streams
                  FILE_BUFFER:__file_buffer_size OUTPUT_BUFFER:__output_buffer_size)
    string(REPLACE ":" ";" setting ${setting})
    list(GET setting 0 keyword)
    list(GET setting 1 symbol)
    if(DEFINED arg_${keyword})
      target_link_options(${name} PRIVATE -Wl,--defsym,${symbol}=${arg_${keyword}})
    endif()
  endforeach()
  if(DEFINED arg_START_UP_BUFFER)
    # One output section at __start_up, holding the array's own section (-fdata-sections names
    # it after the array). Its script comes before com.ld, so that the array goes there and not
    # to .bss.
    set(buffer_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_start_up_buffer.ld)
    file(WRITE ${buffer_script}
      "/* ${name}: ${arg_START_UP_BUFFER} lies over the start-up (set_dos_program_memory). */\n"
      "SECTIONS\n{\n"
      "    .start_up_buffer __start_up (NOLOAD) : {\n"
      "        *(.bss.${arg_START_UP_BUFFER})\n"
      "        __start_up_buffer_end = .;\n"
      "    }\n}\n"
      "__start_up_buffer = ${arg_START_UP_BUFFER};\n")
    target_link_options(${name} BEFORE PRIVATE -Wl,-T,${buffer_script})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${buffer_script})
  endif()
endfunction()

# add_program(NAME source...)
# A program that both platforms build from its shared sources; here a .COM program, NAME.COM in
# capitals. The platform's folder adds its own sources and libraries to the target NAME, and
# its memory (set_dos_program_memory).
function(add_program name)
  add_dos_program(${name} SOURCES ${ARGN})
endfunction()
