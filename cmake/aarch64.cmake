# Linux on AArch64: the module, the stand-in host and the C++ suites cross-built from this same
# source tree with cmake/toolchains/aarch64-linux.cmake, in build/aarch64, and run here under
# qemu-aarch64. The macOS arm64 module cannot run here; this one runs the same source's ARM code paths.
#
# Emulation runs some ten times slower than native code, so the emulated suites leave out the
# longest columns, whose paths the shorter ones already take; the native Linux build runs them.
find_program(QUELT_AARCH64_CXX aarch64-linux-gnu-g++)
find_program(QUELT_QEMU_AARCH64 qemu-aarch64)
find_program(QUELT_AARCH64_OBJDUMP aarch64-linux-gnu-objdump)
if(NOT QUELT_AARCH64_CXX)
    message(STATUS "aarch64-linux-gnu-g++ not found: the AArch64 module is not built")
    return()
endif()

include(ExternalProject)

set(QUELT_AARCH64_DIR ${PROJECT_BINARY_DIR}/aarch64)
set(QUELT_AARCH64_MODULE ${QUELT_AARCH64_DIR}/linux/quelt.mexa64)

# Built again when a file of the tree changes; the cross build's own dependency tracking then
# decides what is out of date.
ExternalProject_Add(quelt_aarch64
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${QUELT_AARCH64_DIR}
    PREFIX ${QUELT_AARCH64_DIR}/steps
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/aarch64-linux.cmake
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DQUELT_OCTAVE=OFF
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${QUELT_AARCH64_MODULE})
ExternalProject_Add_StepDependencies(quelt_aarch64 build ${QUELT_TREE_SOURCES})

if(NOT BUILD_TESTING)
    return()
endif()

if(QUELT_AARCH64_OBJDUMP)
    add_test(NAME aarch64_code COMMAND ${PROJECT_SOURCE_DIR}/tests/check_aarch64_code ${QUELT_AARCH64_MODULE})
    set_tests_properties(aarch64_code PROPERTIES ENVIRONMENT "OBJDUMP=${QUELT_AARCH64_OBJDUMP}")
endif()

if(NOT QUELT_QEMU_AARCH64)
    message(STATUS "qemu-aarch64 not found: the AArch64 suites are not run")
    return()
endif()

# The target's own C library, C++ runtime and OpenMP runtime, where Debian's cross packages put them.
set(QUELT_QEMU ${QUELT_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
set(QUELT_AARCH64_ENVIRONMENT "QUELT_MODULE=${QUELT_AARCH64_MODULE}")
# The tests of the longest columns (2^21 samples and more through the host, 2^23 and more on the
# kernels, the first widths of the 32-bit reversal at 2^25), which would take most of the emulated
# time. Every path and every size class below them still runs emulated: the kernels at every length
# up to 2^22 (past the cache blocking and the prefetch distance), the widths 8 to 24 in use, and the
# 32-bit reversal itself, at every width, in the internals suite.
set(QUELT_AARCH64_NATIVE_ONLY
    *.TheLongestColumnsMatchAsAllocated:Module.LongVectorsMatchThePlainLoopsInBothOrders:PlainLoops.SequencyAtTheWidestBitReversalsInUse)
# The address-space tests start the test program again through /proc/self/exe, which under
# qemu-user is the emulator itself, and limit the emulator's address space, not the program's.
set(QUELT_AARCH64_NOT_EMULATED *AddressLimit.*)

add_test(NAME aarch64_suite
    COMMAND ${QUELT_QEMU} ${QUELT_AARCH64_DIR}/quelt_tests --gtest_filter=-Threads.*:Unload.*:${QUELT_AARCH64_NATIVE_ONLY}:${QUELT_AARCH64_NOT_EMULATED})
set(QUELT_AARCH64_TESTS aarch64_suite)
# The OpenMP runtime reads OMP_NUM_THREADS when it starts, so each team size is a process of its own.
foreach(threads 1 3)
    add_test(NAME aarch64_threads_${threads}
        COMMAND ${QUELT_QEMU} ${QUELT_AARCH64_DIR}/quelt_tests --gtest_filter=Threads.*)
    set_tests_properties(aarch64_threads_${threads} PROPERTIES
        ENVIRONMENT "${QUELT_AARCH64_ENVIRONMENT};OMP_NUM_THREADS=${threads}")
    list(APPEND QUELT_AARCH64_TESTS aarch64_threads_${threads})
endforeach()
add_test(NAME aarch64_unload COMMAND ${QUELT_QEMU} ${QUELT_AARCH64_DIR}/quelt_tests --gtest_filter=Unload.*)
add_test(NAME aarch64_internals COMMAND ${QUELT_QEMU} ${QUELT_AARCH64_DIR}/quelt_internals_tests)
# The fast paths in three processes, so that two cores share the minutes: the butterfly, the
# relabelled orders, and whatever else the suite holds.
set(quelt_fast ${QUELT_QEMU} ${QUELT_AARCH64_DIR}/quelt_fast_tests)
add_test(NAME aarch64_fast_butterfly COMMAND ${quelt_fast} --gtest_filter=Butterfly.*:-${QUELT_AARCH64_NATIVE_ONLY})
add_test(NAME aarch64_fast_relabelled COMMAND ${quelt_fast} --gtest_filter=Relabelled.*:-${QUELT_AARCH64_NATIVE_ONLY})
add_test(NAME aarch64_fast_others COMMAND ${quelt_fast} --gtest_filter=-Butterfly.*:Relabelled.*:${QUELT_AARCH64_NATIVE_ONLY})
list(APPEND QUELT_AARCH64_TESTS aarch64_unload aarch64_internals aarch64_fast_butterfly aarch64_fast_relabelled
    aarch64_fast_others)
set_tests_properties(aarch64_suite aarch64_unload aarch64_fast_butterfly aarch64_fast_relabelled aarch64_fast_others
    PROPERTIES ENVIRONMENT "${QUELT_AARCH64_ENVIRONMENT}")

# The cross-platform identity check (registered with the Windows part) takes the AArch64 module's
# results too.
if(TEST cross_platform_identity)
    set_property(TEST cross_platform_identity APPEND PROPERTY ENVIRONMENT
        "QUELT_QEMU_AARCH64=${QUELT_QEMU_AARCH64}" "QUELT_AARCH64_RUNNER=${QUELT_AARCH64_DIR}/quelt_identity"
        "QUELT_AARCH64_MODULE=${QUELT_AARCH64_MODULE}")
endif()

# A program that hangs under emulation fails in minutes rather than at ctest's default of 25.
set_tests_properties(${QUELT_AARCH64_TESTS} PROPERTIES TIMEOUT 600)
