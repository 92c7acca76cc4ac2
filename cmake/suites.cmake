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

function(quelt_add_suite)
    cmake_parse_arguments(PARSE_ARGV 0 suite ""
        "NAME;TIMEOUT;FIXTURES_SETUP;FIXTURES_CLEANUP;FIXTURES_REQUIRED" "COMMAND;LABELS;ENVIRONMENT")
    if(suite_UNPARSED_ARGUMENTS OR NOT suite_NAME OR NOT suite_COMMAND)
        message(FATAL_ERROR "quelt_add_suite(${ARGV}): NAME and COMMAND are needed, and nothing else unknown")
    endif()
    if(NOT suite_LABELS)
        message(FATAL_ERROR "quelt_add_suite(NAME ${suite_NAME}): no LABELS; give its layer, one of ${QUELT_LAYERS}")
    endif()
    foreach(label ${suite_LABELS})
        if(NOT label IN_LIST QUELT_LAYERS)
            message(FATAL_ERROR "quelt_add_suite(NAME ${suite_NAME}): ${label} is no layer; the layers are ${QUELT_LAYERS}")
        endif()
    endforeach()
    add_test(NAME ${suite_NAME} COMMAND ${suite_COMMAND})
    set_property(TEST ${suite_NAME} PROPERTY LABELS ${suite_LABELS})
    if(suite_ENVIRONMENT)
        set_property(TEST ${suite_NAME} PROPERTY ENVIRONMENT ${suite_ENVIRONMENT})
    endif()
    foreach(property TIMEOUT FIXTURES_SETUP FIXTURES_CLEANUP FIXTURES_REQUIRED)
        if(suite_${property})
            set_property(TEST ${suite_NAME} PROPERTY ${property} ${suite_${property}})
        endif()
    endforeach()
endfunction()
