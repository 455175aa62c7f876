# rleconv without the sanitizers, for the tests that run it under a memory limit (ulimit -v),
# which AddressSanitizer's reservations of address space would exceed at once. In the checked
# build it is the same tree configured again for the programs alone, in FOLDER/unsanitized/; in a
# build without the sanitizers it is rleconv itself.
#   use_unsanitized_rleconv(TARGET)   gives TARGET the path as RLECONV_UNSANITIZED, and builds
#                                     that rleconv first
if(RLE_SANITIZE)
  include(ExternalProject)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(unsanitized_dir ${CMAKE_BINARY_DIR}/unsanitized)
  ExternalProject_Add(unsanitized
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${unsanitized_dir}
    CMAKE_ARGS -DRLE_PROGRAMS_ONLY=ON -DRLE_SANITIZE=OFF -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${unsanitized_dir} --target rleconv -j ${cores}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${unsanitized_dir}/convert/rleconv
    # It tracks its own sources; asking it every time costs little.
    BUILD_ALWAYS TRUE
    LOG_CONFIGURE TRUE
    LOG_BUILD TRUE
    LOG_OUTPUT_ON_FAILURE TRUE)
  set(unsanitized_rleconv ${unsanitized_dir}/convert/rleconv)
else()
  set(unsanitized_rleconv $<TARGET_FILE:rleconv>)
endif()

function(use_unsanitized_rleconv target)
  target_compile_definitions(${target} PRIVATE RLECONV_UNSANITIZED="${unsanitized_rleconv}")
  if(RLE_SANITIZE)
    add_dependencies(${target} unsanitized)
  endif()
endfunction()
