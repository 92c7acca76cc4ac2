# The benchmarks (Google Benchmark), run by scripts/bench, never by ctest:
# build/bench/quelt_kernel_bench, build/bench/quelt_call_bench, and the plain loops of
# tests/reference.h made a module (bench/plain_quelt.cpp) that whole calls are timed against,
# build/bench/quelt_plain.mexa64; and for bench/threads alone, not built by default, the module with
# no lower limit on its team, build/bench/quelt_any_team.mexa64.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    # The kernels of the module's own object, as the kernel tests take them.
    add_executable(quelt_kernel_bench bench/kernels.cpp $<TARGET_OBJECTS:quelt_object>)
    target_link_libraries(quelt_kernel_bench PRIVATE mx mex OpenMP::OpenMP_CXX benchmark::benchmark)

    add_library(quelt_plain MODULE bench/plain_quelt.cpp)
    target_include_directories(quelt_plain PRIVATE host/include)
    target_link_libraries(quelt_plain PRIVATE mx mex OpenMP::OpenMP_CXX)
    set_target_properties(quelt_plain PROPERTIES PREFIX "" SUFFIX ".mexa64"
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench SKIP_BUILD_RPATH ON)

    # A copy of the source in build/bench/any_team, its own quelt.cpp beside its own quelt/ headers.
    set(quelt_any_team_dir ${PROJECT_BINARY_DIR}/bench/any_team)
    set(quelt_any_team_source ${quelt_any_team_dir}/quelt.cpp)
    file(GLOB quelt_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/quelt/*.h)
    set(quelt_any_team_headers ${quelt_headers})
    list(TRANSFORM quelt_any_team_headers REPLACE "^${PROJECT_SOURCE_DIR}/src/" "${quelt_any_team_dir}/")
    add_custom_command(OUTPUT ${quelt_any_team_source} ${quelt_any_team_headers}
        COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/src -DOUT=${quelt_any_team_dir}
            -P ${PROJECT_SOURCE_DIR}/cmake/any_team.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/src/quelt.cpp ${quelt_headers} ${PROJECT_SOURCE_DIR}/cmake/any_team.cmake)
    # Built as the module is: the same flags, the same export list, the same link.
    add_library(quelt_any_team MODULE EXCLUDE_FROM_ALL ${quelt_any_team_source} ${quelt_any_team_headers})
    get_target_property(quelt_link_options quelt LINK_OPTIONS)
    target_include_directories(quelt_any_team PRIVATE host/include)
    target_link_libraries(quelt_any_team PRIVATE mx mex OpenMP::OpenMP_CXX)
    target_link_options(quelt_any_team PRIVATE ${quelt_link_options})
    set_target_properties(quelt_any_team PROPERTIES PREFIX "" SUFFIX ".mexa64"
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench SKIP_BUILD_RPATH ON)

    add_executable(quelt_call_bench bench/calls.cpp tests/support.cpp)
    target_link_libraries(quelt_call_bench PRIVATE mx mex OpenMP::OpenMP_CXX benchmark::benchmark)
    add_dependencies(quelt_call_bench quelt quelt_plain)
    set_target_properties(quelt_kernel_bench quelt_call_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
else()
    message(STATUS "Google Benchmark not found: the benchmarks are not built")
endif()

# The huge page advice alone, on Linux: build/bench/quelt_first_touch_bench, run by hand.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_executable(quelt_first_touch_bench bench/first_touch.cpp)
    set_target_properties(quelt_first_touch_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
