# build/sanitize: the module, the stand-in host and the suites built again with AddressSanitizer and
# UndefinedBehaviorSanitizer, by the compiler of this build so that the module runs on the OpenMP
# runtime it ships with; its suites are registered here, in the main build. Every finding of a
# sanitizer fails the test that made it.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# Without UndefinedBehaviorSanitizer's object-size check: it bounds an access by the whole object the
# compiler can see, which AddressSanitizer's redzones already bound at run time, and it took a fifth
# of the instrumented module's compile, the longest of the whole build.
set(quelt_sanitize_flags
    "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=object-size -fno-sanitize-recover=all -fno-omit-frame-pointer -g")
set(quelt_sanitize_dir ${PROJECT_BINARY_DIR}/sanitize)
# Only what the entries below run: the module, the host and those suites.
quelt_build_again(quelt_sanitize DIR ${quelt_sanitize_dir} PREFIX ${PROJECT_BINARY_DIR}/externals
    ONLY quelt quelt_module_tests quelt_internals_tests quelt_unload_tests quelt_threads_tests quelt_failure_tests
        quelt_fuzz_replay
    ARGS
        -DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_CXX_FLAGS=${quelt_sanitize_flags}"
        "-DCMAKE_EXE_LINKER_FLAGS=${quelt_sanitize_flags}"
        "-DCMAKE_SHARED_LINKER_FLAGS=${quelt_sanitize_flags}"
        "-DCMAKE_MODULE_LINKER_FLAGS=${quelt_sanitize_flags}"
        -DQUELT_OCTAVE=OFF
        # -O1, as the sanitizers' own guides suggest: what they check is the source's behaviour,
        # which the optimisation does not change (the native build tests the -O2 code itself), and
        # the instrumented module compiles in a third of the time it takes at -O2, the longest
        # compile of the whole build otherwise.
        -DQUELT_CHECK_FLAGS=-O1)

if(NOT BUILD_TESTING)
    return()
endif()

# Every finding ends the process with an error; leaks are findings too.
set(quelt_sanitizer_options
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
set(quelt_sanitize_environment "QUELT_MODULE=${quelt_sanitize_dir}/linux/quelt.mexa64" ${quelt_sanitizer_options})
quelt_add_suites(PREFIX sanitize FOLDER ${quelt_sanitize_dir} SUITES internals:kernels unload:failure
    ENVIRONMENT ${quelt_sanitize_environment} OMP_NUM_THREADS=3)
# The contract suite, instrumented, is the longest of them all in one process: a case an entry,
# among the first to start.
quelt_add_cases(NAME sanitize_module BINARY ${quelt_sanitize_dir}/quelt_module_tests LABELS module
    ENVIRONMENT ${quelt_sanitize_environment} OMP_NUM_THREADS=3 EARLY)
quelt_add_suite(NAME sanitize_fuzz_corpus COMMAND ${quelt_sanitize_dir}/quelt_fuzz_replay ${QUELT_CORPUS} LABELS module
    ENVIRONMENT ${quelt_sanitize_environment} OMP_NUM_THREADS=3)
foreach(threads 1 3 16)
    quelt_add_suite(NAME sanitize_threads_${threads} COMMAND ${quelt_sanitize_dir}/quelt_threads_tests LABELS threads
        ENVIRONMENT ${quelt_sanitize_environment} OMP_NUM_THREADS=${threads})
    quelt_add_suite(NAME sanitize_failure_${threads} COMMAND ${quelt_sanitize_dir}/quelt_failure_tests LABELS failure
        ENVIRONMENT ${quelt_sanitize_environment} OMP_NUM_THREADS=${threads})
endforeach()
