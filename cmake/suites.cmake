# quelt_add_suite: one ctest entry, with the layer it tests and how it runs.
#
#   quelt_add_suite(NAME name COMMAND program [argument...] LABELS layer [layer...]
#                   [ENVIRONMENT VARIABLE=value...] [TIMEOUT seconds]
#                   [FIXTURES_SETUP f] [FIXTURES_CLEANUP f] [FIXTURES_REQUIRED f])
#
# The layers are the labels "ctest -L" selects by: kernels (each kernel path called directly,
# against the plain loops), module (the call contract through the stand-in host), threads (team
# sizes, the same bits on every team), failure (the host refusing the result, address-space limits,
# fork, unload), octave (the real host) and platform (layouts, the other platforms' modules, the
# compilers, the release). A run of a layer on another platform carries both labels, as in
# LABELS module platform. Every entry has at least one layer, and only those.
set(QUELT_LAYERS kernels module threads failure octave platform)

function(quelt_check_layers caller name)
    if(NOT ARGN)
        message(FATAL_ERROR "${caller}(NAME ${name}): no LABELS; give its layer, one of ${QUELT_LAYERS}")
    endif()
    foreach(label ${ARGN})
        if(NOT label IN_LIST QUELT_LAYERS)
            message(FATAL_ERROR "${caller}(NAME ${name}): ${label} is no layer; the layers are ${QUELT_LAYERS}")
        endif()
    endforeach()
endfunction()

function(quelt_add_suite)
    cmake_parse_arguments(PARSE_ARGV 0 suite ""
        "NAME;TIMEOUT;FIXTURES_SETUP;FIXTURES_CLEANUP;FIXTURES_REQUIRED" "COMMAND;LABELS;ENVIRONMENT")
    if(suite_UNPARSED_ARGUMENTS OR NOT suite_NAME OR NOT suite_COMMAND)
        message(FATAL_ERROR "quelt_add_suite(${ARGV}): NAME and COMMAND are needed, and nothing else unknown")
    endif()
    quelt_check_layers(quelt_add_suite ${suite_NAME} ${suite_LABELS})
    add_test(NAME ${suite_NAME} COMMAND ${suite_COMMAND})
    set_property(TEST ${suite_NAME} PROPERTY LABELS ${suite_LABELS})
    # Ahead of the kernel cases (see quelt_start_early), which are many, short and all alike.
    set_property(TEST ${suite_NAME} PROPERTY COST 1)
    if(suite_ENVIRONMENT)
        set_property(TEST ${suite_NAME} PROPERTY ENVIRONMENT ${suite_ENVIRONMENT})
    endif()
    foreach(property TIMEOUT FIXTURES_SETUP FIXTURES_CLEANUP FIXTURES_REQUIRED)
        if(suite_${property})
            set_property(TEST ${suite_NAME} PROPERTY ${property} ${suite_${property}})
        endif()
    endforeach()
endfunction()

# quelt_add_suites: an entry for each suite binary of another build of this tree, prefix_<binary>
# running folder/quelt_<binary>_tests, with the binary's layer and any LABELS after it.
#
#   quelt_add_suites(PREFIX prefix FOLDER folder SUITES binary:layer... [LABELS label...]
#                    [ENVIRONMENT VARIABLE=value...])
function(quelt_add_suites)
    cmake_parse_arguments(PARSE_ARGV 0 suites "" "PREFIX;FOLDER" "SUITES;LABELS;ENVIRONMENT")
    if(suites_UNPARSED_ARGUMENTS OR NOT suites_PREFIX OR NOT suites_FOLDER OR NOT suites_SUITES)
        message(FATAL_ERROR "quelt_add_suites(${ARGV}): PREFIX, FOLDER and SUITES are needed, and nothing else unknown")
    endif()
    foreach(suite ${suites_SUITES})
        string(REPLACE ":" ";" suite ${suite})
        list(GET suite 0 binary)
        list(GET suite 1 layer)
        quelt_add_suite(NAME ${suites_PREFIX}_${binary} COMMAND ${suites_FOLDER}/quelt_${binary}_tests
            LABELS ${layer} ${suites_LABELS} ENVIRONMENT ${suites_ENVIRONMENT})
    endforeach()
endfunction()

# quelt_add_cases: every GoogleTest case of a binary its own ctest entry, NAME/Suite.Case, so that
# ctest deals out the cases themselves and no process of many long cases sets the wall time.
#
#   quelt_add_cases(NAME name BINARY program [RUNNER command...] [LIST_RUNNER command...]
#                   LABELS layer [layer...] [ENVIRONMENT VARIABLE=value...] [TIMEOUT seconds]
#                   [FIXTURES_REQUIRED f] [EARLY])
#
# Each entry runs RUNNER program --gtest_filter=Suite.Case, RUNNER being how the platform runs a
# program (an emulator, Wine), and carries the labels, environment, limit and fixture given. The
# cases are the binary's own: ctest asks it for them (--gtest_list_tests, through LIST_RUNNER, by
# default RUNNER) when it starts, once for each build of the binary (cmake/cases.cmake keeps the
# answer beside it in the build tree). A binary that is not there is one failing entry,
# NAME_not_built; one that cannot say its cases, NAME_not_listed. PROGRAM is a path or a target of
# this tree. A case that skips itself (GTEST_SKIP) is shown as skipped. EARLY cases start with the
# whole-binary entries, before the kernel cases, in a run without earlier times (quelt_start_early).
function(quelt_add_cases)
    cmake_parse_arguments(PARSE_ARGV 0 cases "EARLY" "NAME;BINARY;TIMEOUT;FIXTURES_REQUIRED"
        "RUNNER;LIST_RUNNER;LABELS;ENVIRONMENT")
    if(cases_UNPARSED_ARGUMENTS OR NOT cases_NAME OR NOT cases_BINARY)
        message(FATAL_ERROR "quelt_add_cases(${ARGV}): NAME and BINARY are needed, and nothing else unknown")
    endif()
    quelt_check_layers(quelt_add_cases ${cases_NAME} ${cases_LABELS})
    if(TARGET ${cases_BINARY})
        set(cases_BINARY $<TARGET_FILE:${cases_BINARY}>)
    endif()
    if(NOT DEFINED cases_LIST_RUNNER)
        set(cases_LIST_RUNNER ${cases_RUNNER})
    endif()
    set(include_file ${PROJECT_BINARY_DIR}/cases/${cases_NAME}.cmake)
    set(content "# Written by quelt_add_cases (cmake/suites.cmake); ctest includes it.\n")
    if(cases_EARLY)
        set(cases_COST 1)
    endif()
    foreach(variable NAME BINARY RUNNER LIST_RUNNER LABELS ENVIRONMENT TIMEOUT FIXTURES_REQUIRED COST)
        string(APPEND content "set(quelt_cases_${variable} [==[${cases_${variable}}]==])\n")
    endforeach()
    string(APPEND content "set(quelt_cases_LIST [==[${PROJECT_BINARY_DIR}/cases/${cases_NAME}.list]==])\n"
        "set(quelt_cases_FROM [==[${include_file}]==])\n"
        "set(quelt_cases_CMAKE [==[${CMAKE_COMMAND}]==])\n"
        "include([==[${PROJECT_SOURCE_DIR}/cmake/cases.cmake]==])\n")
    file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    set(QUELT_CASES_${cases_NAME} ${include_file} PARENT_SCOPE)
endfunction()

# quelt_start_early: entries for ctest to start before all others, the first named first, in a run
# with no times of its own to go by. ctest orders a run by the times it kept of the runs before
# (Testing/Temporary/CTestCostData.txt in the build); a fresh build, such as CI's clone, has none,
# and would start the long entries registered last only when the short ones are done, then wait
# for them alone. Without times, every quelt_add_suite entry starts before the kernel cases, and
# these before the other entries.
#   quelt_start_early(name [name...])   names that are no entry of this build are passed over
function(quelt_start_early)
    list(LENGTH ARGN cost)
    math(EXPR cost "${cost} + 1")
    foreach(name ${ARGN})
        if(TEST ${name})
            set_property(TEST ${name} PROPERTY COST ${cost})
        endif()
        math(EXPR cost "${cost} - 1")
    endforeach()
endfunction()
