# Reliability: the failure-injection suite and the fuzz target's corpus replay in this build; a
# second build of the module, the stand-in host and the suites with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/sanitize); a libFuzzer build with clang (build/fuzz); and a part
# of the suites under valgrind's memcheck. Every finding of a sanitizer or of memcheck fails the
# test that made it.
#
# The two extra builds configure this same tree again with QUELT_SANITIZER_BUILD set to "suite" or
# "fuzz" and the other platforms' parts off; their tests are registered here, in the main build.

# Linux only: the sanitizers, libFuzzer and valgrind are run on the machine that builds.
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# ---- the fuzzing build: the module and the fuzz target, nothing else --------------------------
if(QUELT_SANITIZER_BUILD STREQUAL "fuzz")
    # Coverage feedback from the module itself; its sanitizer runtimes come from the fuzz program.
    target_compile_options(quelt PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(quelt PRIVATE -Wl,-z,undefs)

    add_executable(quelt_fuzz tests/fuzz/quelt_fuzz.cpp tests/support.cpp)
    target_compile_options(quelt_fuzz PRIVATE -fsanitize=fuzzer-no-link)
    target_compile_definitions(quelt_fuzz PRIVATE QUELT_FUZZ_MODULE="${QUELT_LINUX_MODULE}")
    target_link_options(quelt_fuzz PRIVATE -fsanitize=fuzzer)
    # The OpenMP runtime is loaded with the program, not later with the module: clang 14's leak
    # checker misreads the thread-local storage of a library opened at run time and crashes on it
    # when the runtime's threads are scanned.
    target_link_libraries(quelt_fuzz PRIVATE mx mex OpenMP::OpenMP_CXX)
    add_dependencies(quelt_fuzz quelt)
    return()
endif()

# ---- in this build and in the sanitizer build: failure injection and the corpus replay ---------
if(BUILD_TESTING)
    add_executable(quelt_failure_tests tests/failure_test.cpp tests/support.cpp)
    target_link_libraries(quelt_failure_tests PRIVATE mx mex OpenMP::OpenMP_CXX GTest::gtest_main)
    add_dependencies(quelt_failure_tests quelt)

    add_executable(quelt_fuzz_replay tests/fuzz/quelt_fuzz.cpp tests/fuzz/replay.cpp tests/support.cpp)
    target_link_libraries(quelt_fuzz_replay PRIVATE mx mex)
    add_dependencies(quelt_fuzz_replay quelt)
endif()

if(QUELT_SANITIZER_BUILD OR NOT BUILD_TESTING)
    return()
endif()

set(quelt_corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus)

foreach(threads 1 3 4)
    add_test(NAME linux_failure_${threads} COMMAND quelt_failure_tests)
    set_tests_properties(linux_failure_${threads} PROPERTIES
        ENVIRONMENT "QUELT_MODULE=${QUELT_LINUX_MODULE};OMP_NUM_THREADS=${threads}")
endforeach()
add_test(NAME linux_fuzz_corpus COMMAND quelt_fuzz_replay ${quelt_corpus})
set_tests_properties(linux_fuzz_corpus PROPERTIES ENVIRONMENT "QUELT_MODULE=${QUELT_LINUX_MODULE};OMP_NUM_THREADS=3")

# ---- memcheck: the shipped module under valgrind ----------------------------------------------
# Vectors, matrices on a team of three, every message and the allocation failures; the long plain
# loop comparisons stay out, they add time and no path. OMP_WAIT_POLICY=passive keeps idle team
# threads from spinning, which valgrind runs one at a time. memcheck would replace the test
# program's own array new as well, and with it the failure injection; nouserintercepts keeps it, and
# memcheck still sees each array new where ours passes it on, in the C++ runtime.
find_program(QUELT_VALGRIND valgrind)
if(QUELT_VALGRIND)
    set(quelt_memcheck ${QUELT_VALGRIND} --tool=memcheck -q --error-exitcode=1 --leak-check=full
        --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect --num-callers=40
        --soname-synonyms=somalloc=nouserintercepts)
    set(quelt_memcheck_environment "QUELT_MODULE=${QUELT_LINUX_MODULE};OMP_NUM_THREADS=3;OMP_WAIT_POLICY=passive")
    add_test(NAME memcheck_suite COMMAND ${quelt_memcheck} $<TARGET_FILE:quelt_tests>
        "--gtest_filter=*Examples.*:Sequency.*:Oracle.*:*Messages.*:*SizeLimits.*:*OrderArgument.*:Calls.*:Matrix.*:Threads.*")
    add_test(NAME memcheck_failure COMMAND ${quelt_memcheck} $<TARGET_FILE:quelt_failure_tests>)
    add_test(NAME memcheck_fuzz_corpus COMMAND ${quelt_memcheck} $<TARGET_FILE:quelt_fuzz_replay> ${quelt_corpus})
    set_tests_properties(memcheck_suite memcheck_failure memcheck_fuzz_corpus PROPERTIES
        ENVIRONMENT "${quelt_memcheck_environment}")
else()
    message(STATUS "valgrind not found: the memcheck tests are not run")
endif()

# ---- the sanitizer build: build/sanitize -------------------------------------------------------
# The compiler of this build, so that the module runs on the OpenMP runtime it ships with.
include(ExternalProject)
set(quelt_sanitize_flags "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer -g")
ExternalProject_Add(quelt_sanitize
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/sanitize
    PREFIX ${PROJECT_BINARY_DIR}/externals
    CMAKE_ARGS
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        "-DCMAKE_CXX_FLAGS=${quelt_sanitize_flags}"
        "-DCMAKE_EXE_LINKER_FLAGS=${quelt_sanitize_flags}"
        "-DCMAKE_SHARED_LINKER_FLAGS=${quelt_sanitize_flags}"
        "-DCMAKE_MODULE_LINKER_FLAGS=${quelt_sanitize_flags}"
        -DQUELT_OTHER_PARTS=OFF
        -DQUELT_SANITIZER_BUILD=suite
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)

# Every finding ends the process with an error; leaks are findings too.
set(quelt_sanitizer_options
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
set(quelt_sanitize_dir ${PROJECT_BINARY_DIR}/sanitize)
set(quelt_sanitize_module ${quelt_sanitize_dir}/linux/quelt.mexa64)

add_test(NAME sanitize_suite COMMAND ${quelt_sanitize_dir}/quelt_tests --gtest_filter=-Threads.*)
add_test(NAME sanitize_internals COMMAND ${quelt_sanitize_dir}/quelt_internals_tests)
add_test(NAME sanitize_fuzz_corpus COMMAND ${quelt_sanitize_dir}/quelt_fuzz_replay ${quelt_corpus})
set_tests_properties(sanitize_suite sanitize_internals sanitize_fuzz_corpus PROPERTIES
    ENVIRONMENT "QUELT_MODULE=${quelt_sanitize_module};OMP_NUM_THREADS=3;${quelt_sanitizer_options}")
foreach(threads 1 3 16)
    add_test(NAME sanitize_threads_${threads} COMMAND ${quelt_sanitize_dir}/quelt_tests --gtest_filter=Threads.*)
    add_test(NAME sanitize_failure_${threads} COMMAND ${quelt_sanitize_dir}/quelt_failure_tests)
    set_tests_properties(sanitize_threads_${threads} sanitize_failure_${threads} PROPERTIES
        ENVIRONMENT "QUELT_MODULE=${quelt_sanitize_module};OMP_NUM_THREADS=${threads};${quelt_sanitizer_options}")
endforeach()

# ---- the fuzzing build: build/fuzz, with clang and libFuzzer -----------------------------------
find_program(QUELT_CLANGXX NAMES clang++-14 clang++)
if(QUELT_CLANGXX)
    set(quelt_fuzz_flags "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g")
    ExternalProject_Add(quelt_fuzz_build
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${PROJECT_BINARY_DIR}/fuzz
        PREFIX ${PROJECT_BINARY_DIR}/externals
        CMAKE_ARGS
            -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_CXX_COMPILER=${QUELT_CLANGXX}
            "-DCMAKE_CXX_FLAGS=${quelt_fuzz_flags}"
            "-DCMAKE_EXE_LINKER_FLAGS=${quelt_fuzz_flags}"
            "-DCMAKE_SHARED_LINKER_FLAGS=${quelt_fuzz_flags}"
            "-DCMAKE_MODULE_LINKER_FLAGS=${quelt_fuzz_flags}"
            -DBUILD_TESTING=OFF
            -DQUELT_OTHER_PARTS=OFF
            -DQUELT_SANITIZER_BUILD=fuzz
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
    add_test(NAME fuzz COMMAND ${PROJECT_SOURCE_DIR}/tests/fuzz/run ${PROJECT_BINARY_DIR}/fuzz 60)
    set_tests_properties(fuzz PROPERTIES TIMEOUT 300)
else()
    message(STATUS "clang++ not found: the fuzz target is not built")
endif()
