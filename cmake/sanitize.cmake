# Reliability: the failure-injection suite.

if(BUILD_TESTING)
    add_executable(quelt_failure_tests tests/failure_test.cpp tests/support.cpp tests/scratch_failure.cpp)
    target_link_libraries(quelt_failure_tests PRIVATE mx mex OpenMP::OpenMP_CXX GTest::gtest_main)
    set_target_properties(quelt_failure_tests PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(quelt_failure_tests quelt)

    foreach(threads 1 3 4)
        add_test(NAME linux_failure_${threads} COMMAND quelt_failure_tests)
        set_tests_properties(linux_failure_${threads} PROPERTIES
            ENVIRONMENT "QUELT_MODULE=${QUELT_LINUX_MODULE};OMP_NUM_THREADS=${threads}")
    endforeach()
endif()
