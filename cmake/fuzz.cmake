# build/fuzz: the module and a libFuzzer target on its argument contract, built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer; the test "fuzz" runs it for a minute from the
# seed corpus, and scripts/fuzz for as long as asked. The fuzzing build is this tree configured
# again with QUELT_FUZZ_BUILD set, which makes it build these two and nothing else.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

if(QUELT_FUZZ_BUILD)
    # Coverage feedback from the module itself (compiled in its object); its sanitizer runtimes come
    # from the fuzz program.
    target_compile_options(quelt_object PRIVATE -fsanitize=fuzzer-no-link)
    # Without the kernels' undefined-behaviour checks (see the list): with them this is the longest
    # compile of the whole build, which every other build waits on.
    set(quelt_fuzz_ignorelist ${PROJECT_SOURCE_DIR}/tests/fuzz/ignorelist.txt)
    target_compile_options(quelt_object PRIVATE -fsanitize-ignorelist=${quelt_fuzz_ignorelist})
    set_property(SOURCE src/quelt.cpp APPEND PROPERTY OBJECT_DEPENDS ${quelt_fuzz_ignorelist})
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

find_program(QUELT_CLANGXX NAMES clang++-14 clang++)
if(NOT QUELT_CLANGXX)
    message(STATUS "clang++ not found: the fuzz target is not built")
    return()
endif()

include(ExternalProject)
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
        -DQUELT_OCTAVE=OFF
        -DQUELT_FUZZ=ON
        -DQUELT_FUZZ_BUILD=ON
    INSTALL_COMMAND "")
# It builds the module and the fuzz target alone, so only what those compile and configure from.
file(GLOB quelt_fuzz_files ${PROJECT_SOURCE_DIR}/host/* ${PROJECT_SOURCE_DIR}/tests/fuzz/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/fuzz/ignorelist.txt
    ${PROJECT_SOURCE_DIR}/tests/support.* ${PROJECT_SOURCE_DIR}/tests/reference.h)
ExternalProject_Add_StepDependencies(quelt_fuzz_build build ${QUELT_MODULE_SOURCES} ${quelt_fuzz_files}
    ${PROJECT_SOURCE_DIR}/CMakeLists.txt ${PROJECT_SOURCE_DIR}/cmake/suites.cmake ${PROJECT_SOURCE_DIR}/cmake/quelt.map
    ${CMAKE_CURRENT_LIST_FILE})

if(BUILD_TESTING)
    quelt_add_suite(NAME fuzz COMMAND ${PROJECT_SOURCE_DIR}/tests/fuzz/run ${PROJECT_BINARY_DIR}/fuzz 60
        LABELS module TIMEOUT 300)
endif()
