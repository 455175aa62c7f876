# The DOS target: the machine's g++ in 16-bit mode, freestanding, linked by runtime/dos/com.ld
# into .COM images. The code runs in real mode on a 386 or later.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(DOS_CXX NAMES g++ REQUIRED)
find_program(DOS_CC NAMES gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${DOS_CXX})
set(CMAKE_ASM_COMPILER ${DOS_CC})
# The compiler checks cannot link a program without the run time, so they build a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Only the compiler's own headers (stdint.h, stddef.h, stdarg.h) and the run time's: nothing of
# the host's C or C++ library can be included by mistake.
execute_process(COMMAND ${DOS_CXX} -m16 -print-file-name=include
                OUTPUT_VARIABLE dos_compiler_include OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(dos_runtime_include "${CMAKE_CURRENT_LIST_DIR}/../runtime/dos/include" ABSOLUTE)

set(dos_target_flags "-m16 -march=i386")
# Stack alignment of 4 keeps the 16-bit stack small.
set(CMAKE_CXX_FLAGS_INIT "${dos_target_flags} -ffreestanding -fno-exceptions -fno-rtti \
-fno-pic -fno-pie -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector \
-fno-threadsafe-statics -fno-use-cxa-atexit -mpreferred-stack-boundary=2 \
-ffunction-sections -fdata-sections -nostdinc -nostdinc++ \
-isystem ${dos_runtime_include} -isystem ${dos_compiler_include} -Wall -Wextra")
set(CMAKE_ASM_FLAGS_INIT "${dos_target_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${dos_target_flags} -nostdlib -static -Wl,--gc-sections")

