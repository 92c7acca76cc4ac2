# Linux on AArch64 with Debian's cross compiler (g++-aarch64-linux-gnu), which has the GNU OpenMP
# runtime. The programs it builds run here under qemu-aarch64 (Debian qemu-user) with the target's
# libraries from /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUELT_AARCH64_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUELT_AARCH64_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${QUELT_AARCH64_PREFIX}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELT_AARCH64_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${QUELT_AARCH64_PREFIX})
