# Linux on AArch64: the module, the stand-in host and the C++ suites cross-built from this same
# source tree with cmake/toolchains/aarch64-linux.cmake, in build/aarch64, and run here under
# qemu-aarch64. The macOS arm64 module cannot run here; this one runs the same source's ARM code paths.
#
# Emulation runs some ten times slower than native code, so the emulated suites leave out the
# longest columns, whose paths the shorter ones already take; the native Linux build runs them. The
# entries say so by QUELT_RUN_UNDER, which those tests read (running_under in tests/support.h).
find_program(QUELT_AARCH64_CXX aarch64-linux-gnu-g++)
find_program(QUELT_QEMU_AARCH64 qemu-aarch64)
find_program(QUELT_AARCH64_OBJDUMP aarch64-linux-gnu-objdump)
if(NOT QUELT_AARCH64_CXX)
    message(STATUS "aarch64-linux-gnu-g++ not found: the AArch64 module is not built")
    return()
endif()

set(QUELT_AARCH64_DIR ${PROJECT_BINARY_DIR}/aarch64)
set(QUELT_AARCH64_MODULE ${QUELT_AARCH64_DIR}/linux/quelt.mexa64)
quelt_build_again(quelt_aarch64 DIR ${QUELT_AARCH64_DIR} PREFIX ${QUELT_AARCH64_DIR}/steps TOOLCHAIN aarch64-linux
    ARGS -DQUELT_OCTAVE=OFF BYPRODUCTS ${QUELT_AARCH64_MODULE})

if(NOT BUILD_TESTING)
    return()
endif()

if(QUELT_AARCH64_OBJDUMP)
    quelt_add_suite(NAME aarch64_code COMMAND ${PROJECT_SOURCE_DIR}/tests/check_aarch64_code ${QUELT_AARCH64_MODULE}
        LABELS platform ENVIRONMENT OBJDUMP=${QUELT_AARCH64_OBJDUMP})
endif()

if(NOT QUELT_QEMU_AARCH64)
    message(STATUS "qemu-aarch64 not found: the AArch64 suites are not run")
    return()
endif()

# Each suite binary under qemu-aarch64, with the target's own C library, C++ runtime and OpenMP
# runtime from where Debian's cross packages put them. The tests of the longest columns (2^21
# samples and more through the host, 2^23 and more on the kernels, the first widths of the 32-bit
# reversal at 2^25) skip themselves here; every path and every size class below them still runs
# emulated: the kernels at every length up to 2^22 (past the cache blocking and the prefetch
# distance), the widths 8 to 24 in use, and the 32-bit reversal itself, at every width, in the
# internals suite. The address-space tests (the failure binary) are not run: under qemu-user the
# limit and /proc/self/exe are the emulator's. A program that hangs under emulation fails in minutes
# rather than at ctest's default of 25; the limit leaves room for a machine of two cores.
function(quelt_aarch64_suite name binary layer)
    quelt_add_suite(NAME aarch64_${name}
        COMMAND ${QUELT_QEMU_AARCH64} -L /usr/aarch64-linux-gnu ${QUELT_AARCH64_DIR}/${binary}
        LABELS ${layer} platform
        ENVIRONMENT QUELT_MODULE=${QUELT_AARCH64_MODULE} QUELT_RUN_UNDER=qemu-aarch64 ${ARGN}
        TIMEOUT 1200)
endfunction()
quelt_aarch64_suite(internals quelt_internals_tests kernels)
# The kernels, a case an entry, so that the cores share the emulated minutes case by case.
quelt_add_cases(NAME aarch64_kernels BINARY ${QUELT_AARCH64_DIR}/quelt_kernel_tests
    RUNNER ${QUELT_QEMU_AARCH64} -L /usr/aarch64-linux-gnu
    LABELS kernels platform
    ENVIRONMENT QUELT_MODULE=${QUELT_AARCH64_MODULE} QUELT_RUN_UNDER=qemu-aarch64
    TIMEOUT 1200)
quelt_aarch64_suite(module quelt_module_tests module)
quelt_aarch64_suite(pages quelt_pages_tests module)
quelt_aarch64_suite(unload quelt_unload_tests failure)
# The OpenMP runtime reads OMP_NUM_THREADS when it starts, so each team size is a process of its own.
foreach(threads 1 3)
    quelt_aarch64_suite(threads_${threads} quelt_threads_tests threads OMP_NUM_THREADS=${threads})
endforeach()

# The cross-platform identity check (registered with the Windows part) takes the AArch64 module's
# results too.
if(TEST cross_platform_identity)
    set_property(TEST cross_platform_identity APPEND PROPERTY ENVIRONMENT
        "QUELT_QEMU_AARCH64=${QUELT_QEMU_AARCH64}" "QUELT_AARCH64_RUNNER=${QUELT_AARCH64_DIR}/quelt_identity"
        "QUELT_AARCH64_MODULE=${QUELT_AARCH64_MODULE}")
endif()
