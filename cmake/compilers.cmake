# The same source through every compiler it claims: warning-free compiles with each, a whole Linux
# build of the module and the suites on the plain C++ path (QUELT_PLAIN_CXX), the path that
# compilers without GNU vector extensions (MSVC) take, and that path as such a compiler would get
# it. MSVC itself is not here to try.
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# ---- the plain C++ build: build/plain-cxx ------------------------------------------------------
# This tree configured again for Linux alone, every sample through the plain path; the compiler of
# this build, so that the module runs on the OpenMP runtime it ships with.
set(QUELT_PLAIN_CXX_DIR ${PROJECT_BINARY_DIR}/plain-cxx)
# Only what the entries below run.
quelt_build_again(quelt_plain_cxx DIR ${QUELT_PLAIN_CXX_DIR} PREFIX ${PROJECT_BINARY_DIR}/externals
    ONLY quelt quelt_internals_tests quelt_module_tests quelt_failure_tests quelt_kernel_tests quelt_threads_tests
    ARGS -DCMAKE_CXX_FLAGS=-DQUELT_PLAIN_CXX -DQUELT_OCTAVE=OFF)

if(NOT BUILD_TESTING)
    return()
endif()

# Every layer's binary on the plain path but the unload, which asks nothing of the path.
set(quelt_plain_environment "QUELT_MODULE=${QUELT_PLAIN_CXX_DIR}/linux/quelt.mexa64")
quelt_add_suites(PREFIX plain_cxx FOLDER ${QUELT_PLAIN_CXX_DIR} SUITES internals:kernels module:module failure:failure
    LABELS platform ENVIRONMENT ${quelt_plain_environment})
quelt_add_cases(NAME plain_cxx_kernels BINARY ${QUELT_PLAIN_CXX_DIR}/quelt_kernel_tests
    LABELS kernels platform ENVIRONMENT ${quelt_plain_environment})
foreach(threads 1 3)
    quelt_add_suite(NAME plain_cxx_threads_${threads} COMMAND ${QUELT_PLAIN_CXX_DIR}/quelt_threads_tests
        LABELS threads platform ENVIRONMENT ${quelt_plain_environment} OMP_NUM_THREADS=${threads})
endforeach()

# ---- warning-free with every compiler ----------------------------------------------------------
# Name, then the compiler and the flags that choose its target. Each compiles on both paths: the
# vector one it takes by itself, and the plain one. A path that a build of this tree compiles
# already, with QUELT_WARNING_FLAGS on the module's object, is not compiled again here: this
# build's compiler on both paths (here and in the plain C++ build), the Windows and AArch64
# compilers on the vector path (their builds), and clang on the vector path (the fuzzing build).
set(quelt_compilers
    "gcc11|g++-11"
    "gcc12|g++-12"
    "clang14|clang++-14"
    "mingw_w64|x86_64-w64-mingw32-g++-posix"
    "aarch64|aarch64-linux-gnu-g++"
    # The Apple silicon module's own compile: only the compiler's headers, as in cmake/macos/.
    "macos_arm64|clang++-14|--target=arm64-apple-macos11|-nostdlibinc")
set(quelt_built_vector ${CMAKE_CXX_COMPILER})
set(quelt_built_plain ${CMAKE_CXX_COMPILER})
if(TARGET quelt_windows)
    list(APPEND quelt_built_vector ${QUELT_MINGW_CXX})
endif()
if(TARGET quelt_aarch64)
    list(APPEND quelt_built_vector ${QUELT_AARCH64_CXX})
endif()
if(QUELT_FUZZ)
    # The fuzzing build's compiler (cmake/fuzz.cmake, included after this).
    find_program(QUELT_CLANGXX NAMES clang++-14 clang++)
    if(QUELT_CLANGXX)
        list(APPEND quelt_built_vector ${QUELT_CLANGXX})
    endif()
endif()
foreach(path vector plain)
    set(quelt_built_real_${path})
    foreach(compiler ${quelt_built_${path}})
        file(REAL_PATH ${compiler} compiler)
        list(APPEND quelt_built_real_${path} ${compiler})
    endforeach()
endforeach()
foreach(entry ${quelt_compilers})
    string(REPLACE "|" ";" entry "${entry}")
    list(POP_FRONT entry name compiler)
    find_program(QUELT_COMPILER_${name} ${compiler})
    if(NOT QUELT_COMPILER_${name})
        message(STATUS "${compiler} not found: the source is not compiled with it")
        continue()
    endif()
    file(REAL_PATH ${QUELT_COMPILER_${name}} real_compiler)
    set(compile ${PROJECT_SOURCE_DIR}/tests/check_warnings ${PROJECT_SOURCE_DIR}/src/quelt.cpp
        ${PROJECT_SOURCE_DIR}/host/include ${QUELT_COMPILER_${name}} ${entry})
    # A target flag (macOS) makes another configuration of the same compiler.
    if(entry OR NOT real_compiler IN_LIST quelt_built_real_vector)
        quelt_add_suite(NAME warnings_${name} COMMAND ${compile} LABELS platform)
    endif()
    if(entry OR NOT real_compiler IN_LIST quelt_built_real_plain)
        quelt_add_suite(NAME warnings_${name}_plain_cxx COMMAND ${compile} -DQUELT_PLAIN_CXX LABELS platform)
    endif()
endforeach()

# The plain path as a compiler without GNU extensions gets it: chosen without the define, compiled
# pedantically, no GNU spelling left in it.
foreach(name gcc12 clang14)
    if(QUELT_COMPILER_${name})
        quelt_add_suite(NAME without_gnu_${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/check_without_gnu
            ${PROJECT_SOURCE_DIR}/src/quelt.cpp ${PROJECT_SOURCE_DIR}/host/include ${QUELT_COMPILER_${name}}
            LABELS platform)
    endif()
endforeach()
