# The host platform: Linux, the standard library, and the model of the adapter (bios/host/) in
# place of the machine. Its build type, options and warnings, and the sanitizers of the checked
# build (scripts/setup --checked) and of the fuzzing build (fuzz/run).
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

option(RLE_SANITIZE "Build the host code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(RLE_BENCHMARKS "Build the Google Benchmark programs" ON)
option(RLE_FUZZ "Build the fuzzing targets too (configure with clang; fuzz/run does)" OFF)
option(RLE_PROGRAMS_ONLY "Build the programs, their manual pages and the examples alone: no tests, benchmarks or DOS disk, none of whose packages are needed then" OFF)

add_compile_options(-Wall -Wextra)
if(RLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(RLE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# add_program(NAME source...)
# A program that both platforms build from its shared sources; here an executable. The
# platform's folder adds its own sources and libraries to the target NAME.
function(add_program name)
  add_executable(${name} ${ARGN})
endfunction()

# leave_out_of_fuzz_coverage(TARGET)
# In the fuzzing build, the target's code keeps the sanitizers but not the coverage guidance:
# for code that the fuzzing targets run through but do not fuzz, where guidance only slows every
# input down.
function(leave_out_of_fuzz_coverage target)
  if(RLE_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()
