# The DOS programs as part of the host build: the same source tree configured again for the DOS
# platform, with the DOS toolchain, in build/dos/. Nothing of the host's compile options reaches
# it.
include(ExternalProject)
ExternalProject_Add(dos
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/dos
  CMAKE_ARGS -DRLE_PLATFORM=dos -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/dos-toolchain.cmake
  INSTALL_COMMAND ""
  # What the DOS disk (dos_disk/) is made of.
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/dos/RLEGRAB.COM ${CMAKE_BINARY_DIR}/dos/RLESHOW.COM
  # The DOS build tracks its own sources; asking it every time costs little.
  BUILD_ALWAYS TRUE
  # What the DOS build says goes to its logs in build/dos-prefix/src/dos-stamp/, and is shown
  # only when it fails.
  LOG_CONFIGURE TRUE
  LOG_BUILD TRUE
  LOG_OUTPUT_ON_FAILURE TRUE
  # dos-configure: the DOS build configured, so that one of its programs can be built alone
  # (cmake --build build/dos --target rleshow).
  STEP_TARGETS configure)
set(dos_programs_dir ${CMAKE_BINARY_DIR}/dos)
