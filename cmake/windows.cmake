# build/windows/quelt.mexw64: the module for Windows x86-64, cross-built with MinGW-w64 from this
# same source tree, and the suite run on it under Wine.
#
# The cross build is this project configured again with cmake/toolchains/mingw-w64.cmake, in
# build/windows/cross: the module, the stand-in host as libmx.dll and libmex.dll, and the suites as Windows programs.
find_program(QUELT_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(QUELT_WINE wine)
if(NOT QUELT_MINGW_CXX)
    message(STATUS "x86_64-w64-mingw32-g++-posix not found: the Windows module is not built")
    return()
endif()

set(QUELT_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
set(QUELT_WINDOWS_CROSS ${QUELT_WINDOWS_DIR}/cross)
set(QUELT_WINDOWS_BIN ${QUELT_WINDOWS_CROSS}/bin)
set(QUELT_WINDOWS_MODULE ${QUELT_WINDOWS_DIR}/quelt.mexw64)

quelt_build_again(quelt_windows DIR ${QUELT_WINDOWS_CROSS} PREFIX ${QUELT_WINDOWS_DIR}/steps TOOLCHAIN mingw-w64
    ARGS -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${QUELT_WINDOWS_BIN}
    INSTALL ${CMAKE_COMMAND} -E copy_if_different ${QUELT_WINDOWS_CROSS}/windows/quelt.mexw64 ${QUELT_WINDOWS_MODULE}
    BYPRODUCTS ${QUELT_WINDOWS_MODULE})
list(APPEND QUELT_RELEASE_MODULES ${QUELT_WINDOWS_MODULE})
list(APPEND QUELT_RELEASE_TARGETS quelt_windows)

if(NOT BUILD_TESTING)
    return()
endif()

quelt_add_suite(NAME windows_layout COMMAND ${PROJECT_SOURCE_DIR}/tests/check_windows_layout ${QUELT_WINDOWS_MODULE}
    LABELS platform)

if(NOT QUELT_WINE)
    message(STATUS "wine not found: the Windows suite is not run")
    return()
endif()

# One Wine prefix for all the Windows tests, made before the first and removed after the last.
set(QUELT_WINE_STATE ${QUELT_WINDOWS_DIR}/wine-prefix)
set(QUELT_UNDER_WINE ${PROJECT_SOURCE_DIR}/tests/under_wine)
quelt_add_suite(NAME windows_wine_start COMMAND ${QUELT_UNDER_WINE} start ${QUELT_WINE_STATE} LABELS platform
    FIXTURES_SETUP wine TIMEOUT 300)
quelt_add_suite(NAME windows_wine_stop COMMAND ${QUELT_UNDER_WINE} stop ${QUELT_WINE_STATE} LABELS platform
    FIXTURES_CLEANUP wine TIMEOUT 120)

# Each suite binary run under Wine on the module as a user gets it, build/windows/quelt.mexw64, seen
# from Windows through Wine's Z: drive. A program that hangs under Wine fails in minutes rather than
# at ctest's default of 25.
function(quelt_windows_suite name binary layer)
    quelt_add_suite(NAME windows_${name}
        COMMAND ${QUELT_UNDER_WINE} run ${QUELT_WINE_STATE} ${QUELT_WINDOWS_BIN}/${binary}.exe
        LABELS ${layer} platform ENVIRONMENT "QUELT_MODULE=Z:${QUELT_WINDOWS_MODULE}" ${ARGN}
        FIXTURES_REQUIRED wine TIMEOUT 300)
endfunction()
# The kernel suite, a case an entry. Listing them needs a Wine prefix before ctest has made its own,
# so the list is made by a prefix of its own (under_wine once), at the end of the Windows build,
# where it costs no test any time.
quelt_add_cases(NAME windows_kernels BINARY ${QUELT_WINDOWS_BIN}/quelt_kernel_tests.exe
    RUNNER ${QUELT_UNDER_WINE} run ${QUELT_WINE_STATE} LIST_RUNNER ${QUELT_UNDER_WINE} once
    LABELS kernels platform ENVIRONMENT "QUELT_MODULE=Z:${QUELT_WINDOWS_MODULE}"
    FIXTURES_REQUIRED wine TIMEOUT 300)
ExternalProject_Add_Step(quelt_windows list_kernel_cases
    COMMAND ${CMAKE_COMMAND} -DQUELT_CASES_LIST_ONLY=ON -P ${QUELT_CASES_windows_kernels}
    DEPENDEES build
    COMMENT "Listing the Windows kernel cases")
quelt_windows_suite(internals quelt_internals_tests kernels)
quelt_windows_suite(module quelt_module_tests module)
quelt_windows_suite(unload quelt_unload_tests failure)
# The module's OpenMP runtime reads OMP_NUM_THREADS when the module loads, so each team size is a
# process of its own, as on Linux: the teams of the Linux suite but the one far beyond any column
# count, which under Wine would start thousands of Windows threads for the widest matrices.
set(quelt_windows_teams ${quelt_teams})
list(REMOVE_ITEM quelt_windows_teams 99999)
foreach(threads ${quelt_windows_teams})
    quelt_windows_suite(threads_${threads} quelt_threads_tests threads OMP_NUM_THREADS=${threads})
endforeach()

# The same fixed inputs through the Linux, Windows and Octave modules, compared by their bytes.
if(NOT QUELT_OCTAVE_MODULE)
    set(QUELT_OCTAVE_MODULE ${PROJECT_BINARY_DIR}/octave/mex/quelt.mex)
    set(QUELT_OCTAVE_NATIVE ${PROJECT_BINARY_DIR}/octave/quelt.oct)
endif()
quelt_add_suite(NAME cross_platform_identity
    COMMAND ${PROJECT_SOURCE_DIR}/tests/identity/check ${PROJECT_BINARY_DIR}/identity
        $<TARGET_FILE:quelt_identity> ${QUELT_LINUX_MODULE}
        ${QUELT_WINDOWS_BIN}/quelt_identity.exe ${QUELT_WINDOWS_MODULE}
        ${QUELT_WINE_STATE} ${QUELT_OCTAVE_MODULE} ${QUELT_OCTAVE_NATIVE}
    LABELS platform FIXTURES_REQUIRED wine TIMEOUT 300)
