# Reliability: the failure-injection suite in this build, and a second build of the module, the
# stand-in host and the suites with AddressSanitizer and UndefinedBehaviorSanitizer
# (build/sanitize). Every finding of a sanitizer fails the test that made it.
#
# The sanitizer build configures this same tree again with QUELT_SANITIZER_BUILD set to "suite" and
# the other platforms' parts off; its tests are registered here, in the main build.

# ---- in this build and in the sanitizer build: failure injection ------------------------------
if(BUILD_TESTING)
    add_executable(quelt_failure_tests tests/failure_test.cpp tests/support.cpp tests/scratch_failure.cpp)
    target_link_libraries(quelt_failure_tests PRIVATE mx mex OpenMP::OpenMP_CXX GTest::gtest_main)
    set_target_properties(quelt_failure_tests PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(quelt_failure_tests quelt)
endif()

if(QUELT_SANITIZER_BUILD OR NOT BUILD_TESTING)
    return()
endif()

foreach(threads 1 3 4)
    add_test(NAME linux_failure_${threads} COMMAND quelt_failure_tests)
    set_tests_properties(linux_failure_${threads} PROPERTIES
        ENVIRONMENT "QUELT_MODULE=${QUELT_LINUX_MODULE};OMP_NUM_THREADS=${threads}")
endforeach()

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
set_tests_properties(sanitize_suite sanitize_internals PROPERTIES
    ENVIRONMENT "QUELT_MODULE=${quelt_sanitize_module};OMP_NUM_THREADS=3;${quelt_sanitizer_options}")
foreach(threads 1 3 16)
    add_test(NAME sanitize_threads_${threads} COMMAND ${quelt_sanitize_dir}/quelt_tests --gtest_filter=Threads.*)
    add_test(NAME sanitize_failure_${threads} COMMAND ${quelt_sanitize_dir}/quelt_failure_tests)
    set_tests_properties(sanitize_threads_${threads} sanitize_failure_${threads} PROPERTIES
        ENVIRONMENT "QUELT_MODULE=${quelt_sanitize_module};OMP_NUM_THREADS=${threads};${quelt_sanitizer_options}")
endforeach()
