# build/octave: quelt.oct, Octave's own function, built by Octave's mkoctfile from the module's
# source with its help text; build/octave/mex: the same source through Octave's MEX interface
# (quelt.mex, with the help file quelt.m beside it), kept in a folder of its own because a .oct file
# would hide it; the package quelt-<version>.tar.gz, and the Octave suites.
# The Octave here runs on the build machine, so a cross build has nothing to do with it.
if(CMAKE_CROSSCOMPILING)
    return()
endif()
find_program(MKOCTFILE mkoctfile)
find_program(GNU_MAKE NAMES make gmake)
if(NOT MKOCTFILE OR NOT GNU_MAKE)
    message(STATUS "mkoctfile or make not found: the Octave module is not built")
    return()
endif()

set(QUELT_OCTAVE_DIR ${PROJECT_BINARY_DIR}/octave)
set(QUELT_OCTAVE_NATIVE ${QUELT_OCTAVE_DIR}/quelt.oct)
set(QUELT_OCTAVE_MEX_DIR ${QUELT_OCTAVE_DIR}/mex)
set(QUELT_OCTAVE_MODULE ${QUELT_OCTAVE_MEX_DIR}/quelt.mex)
# The module's one translation unit and the headers of its layers.
file(GLOB QUELT_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/quelt/*.h)
file(MAKE_DIRECTORY ${QUELT_OCTAVE_DIR} ${QUELT_OCTAVE_MEX_DIR})

# The package's own Makefile builds both, so the suites test what a package user gets. It has one
# rule per file: the make flags of a calling make would only have it warn that it cannot share that
# make's jobs. The help text comes from the versioned help file, copied beside the .oct build.
set(octave_make ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS ${GNU_MAKE} --no-print-directory -B
    -f ${PROJECT_SOURCE_DIR}/package/src/Makefile -I ${PROJECT_SOURCE_DIR}/src VPATH=${PROJECT_SOURCE_DIR}/src
    MKOCTFILE=${MKOCTFILE})
add_custom_command(OUTPUT ${QUELT_OCTAVE_NATIVE}
    COMMAND ${CMAKE_COMMAND} -E copy ${QUELT_HELP} ${QUELT_OCTAVE_DIR}/quelt.m
    COMMAND ${octave_make} quelt_help.h quelt.oct
    COMMAND ${CMAKE_COMMAND} -E rm -f ${QUELT_OCTAVE_DIR}/quelt.m
    DEPENDS ${PROJECT_SOURCE_DIR}/src/quelt.cpp ${QUELT_HEADERS} ${PROJECT_SOURCE_DIR}/src/flags.mk ${PROJECT_SOURCE_DIR}/package/src/Makefile
        ${QUELT_HELP} quelt_help
    WORKING_DIRECTORY ${QUELT_OCTAVE_DIR}
    COMMENT "Building Octave's own function quelt.oct")
add_custom_command(OUTPUT ${QUELT_OCTAVE_MODULE}
    COMMAND ${octave_make} quelt.mex
    DEPENDS ${PROJECT_SOURCE_DIR}/src/quelt.cpp ${QUELT_HEADERS} ${PROJECT_SOURCE_DIR}/src/flags.mk ${PROJECT_SOURCE_DIR}/package/src/Makefile
    WORKING_DIRECTORY ${QUELT_OCTAVE_MEX_DIR}
    COMMENT "Building the Octave MEX module")

# help quelt reads the help file that sits beside the MEX module.
add_custom_command(OUTPUT ${QUELT_OCTAVE_MEX_DIR}/quelt.m
    COMMAND ${CMAKE_COMMAND} -E copy ${QUELT_HELP} ${QUELT_OCTAVE_MEX_DIR}/quelt.m
    DEPENDS ${QUELT_HELP} quelt_help)

# The package in Octave's layout, packed by scripts/package, which users without CMake run too; pkg
# install builds quelt.oct from the copied source with src/Makefile and installs what src/FILES names
# and the tests and demos of inst/.
set(QUELT_OCTAVE_PACKAGE ${QUELT_OCTAVE_DIR}/quelt-${QUELT_VERSION}.tar.gz)
file(GLOB package_inst CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/package/inst/*)
set(package_files ${PROJECT_SOURCE_DIR}/package/DESCRIPTION ${PROJECT_SOURCE_DIR}/package/INDEX
    ${PROJECT_SOURCE_DIR}/package/NEWS ${package_inst} ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/package/src/Makefile ${PROJECT_SOURCE_DIR}/package/src/FILES
    ${PROJECT_SOURCE_DIR}/src/quelt.cpp ${QUELT_HEADERS} ${PROJECT_SOURCE_DIR}/src/flags.mk ${PROJECT_SOURCE_DIR}/src/quelt.m)
add_custom_command(OUTPUT ${QUELT_OCTAVE_PACKAGE}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/package ${QUELT_OCTAVE_DIR}
    DEPENDS ${package_files} ${PROJECT_SOURCE_DIR}/scripts/package
    COMMENT "Packing quelt-${QUELT_VERSION}.tar.gz for Octave")

add_custom_target(quelt_octave ALL
    DEPENDS ${QUELT_OCTAVE_NATIVE} ${QUELT_OCTAVE_MODULE} ${QUELT_OCTAVE_MEX_DIR}/quelt.m ${QUELT_OCTAVE_PACKAGE})

# The advice recorder seen from Octave (tests/pages), for the suite of the result's pages.
if(BUILD_TESTING)
    set(QUELT_ADVICE_PROBE_DIR ${PROJECT_BINARY_DIR}/tests/octave)
    file(MAKE_DIRECTORY ${QUELT_ADVICE_PROBE_DIR})
    add_custom_command(OUTPUT ${QUELT_ADVICE_PROBE_DIR}/advice_probe.oct
        COMMAND ${MKOCTFILE} -I${PROJECT_SOURCE_DIR}/tests/pages -o ${QUELT_ADVICE_PROBE_DIR}/advice_probe.oct
            ${PROJECT_SOURCE_DIR}/tests/pages/advice_probe.cc
        DEPENDS ${PROJECT_SOURCE_DIR}/tests/pages/advice_probe.cc ${PROJECT_SOURCE_DIR}/tests/pages/advice_recorder.h
        WORKING_DIRECTORY ${QUELT_ADVICE_PROBE_DIR}
        COMMENT "Building the advice probe for Octave")
    add_custom_target(quelt_advice_probe ALL DEPENDS ${QUELT_ADVICE_PROBE_DIR}/advice_probe.oct quelt_advice_recorder)
endif()

# ---- the Octave suites, each file its own ctest entry, run by octave-cli ----------------------
find_program(OCTAVE_CLI octave-cli)
if(BUILD_TESTING AND OCTAVE_CLI)
    set(run_octave_tests ${OCTAVE_CLI} --no-gui --norc --quiet ${PROJECT_SOURCE_DIR}/tests/octave/run_tests.m)
    set(octave_paths QUELT_SOURCE_DIR=${PROJECT_SOURCE_DIR} QUELT_OCTAVE_CLI=${OCTAVE_CLI})
    # The suites of a user's calls, each on both entries: quelt.oct of build/octave and quelt.mex of
    # build/octave/mex; the other entry is named too, for the forked child that calls both.
    set(octave_entry_oct QUELT_OCTAVE_DIR=${QUELT_OCTAVE_DIR} QUELT_OCTAVE_MODULE=${QUELT_OCTAVE_NATIVE}
        QUELT_OCTAVE_OTHER_DIR=${QUELT_OCTAVE_MEX_DIR} QUELT_OCTAVE_OTHER_MODULE=${QUELT_OCTAVE_MODULE})
    set(octave_entry_mex QUELT_OCTAVE_DIR=${QUELT_OCTAVE_MEX_DIR} QUELT_OCTAVE_MODULE=${QUELT_OCTAVE_MODULE}
        QUELT_OCTAVE_OTHER_DIR=${QUELT_OCTAVE_DIR} QUELT_OCTAVE_OTHER_MODULE=${QUELT_OCTAVE_NATIVE})
    foreach(entry oct mex)
        foreach(suite quelt threads process)
            quelt_add_suite(NAME octave_${suite}_${entry} COMMAND ${run_octave_tests} ${suite}.tst LABELS octave
                ENVIRONMENT ${octave_paths} ${octave_entry_${entry}})
        endforeach()
    endforeach()
    # The result's pages on both entries, with the advice recorder preloaded.
    foreach(entry oct mex)
        quelt_add_suite(NAME octave_pages_${entry} COMMAND ${run_octave_tests} pages.tst LABELS octave
            ENVIRONMENT ${octave_paths} ${octave_entry_${entry}} QUELT_ADVICE_PROBE_DIR=${QUELT_ADVICE_PROBE_DIR}
                LD_PRELOAD=$<TARGET_FILE:quelt_advice_recorder>)
    endforeach()
    # The two entries against each other, call by call.
    quelt_add_suite(NAME octave_entries COMMAND ${run_octave_tests} entries.tst LABELS octave
        ENVIRONMENT ${octave_paths} QUELT_OCTAVE_NATIVE=${QUELT_OCTAVE_NATIVE} QUELT_OCTAVE_MEX=${QUELT_OCTAVE_MODULE})
    # The script's two builds, into the clone and into a folder named, side by side: each compiles
    # the module, the longest part of any Octave entry.
    foreach(into clone named)
        quelt_add_suite(NAME octave_build_script_${into} COMMAND ${run_octave_tests} build_quelt.tst LABELS octave
            ENVIRONMENT ${octave_paths} QUELT_BUILD_INTO=${into})
    endforeach()
    quelt_add_suite(NAME octave_package COMMAND ${run_octave_tests} package.tst LABELS octave
        ENVIRONMENT ${octave_paths} QUELT_OCTAVE_PACKAGE=${QUELT_OCTAVE_PACKAGE})
    # The README's m-code: each order from hadamard(n), the 2-D idiom, the ported fwht calls.
    quelt_add_suite(NAME octave_readme COMMAND ${run_octave_tests} readme.tst LABELS octave
        ENVIRONMENT ${octave_paths} ${octave_entry_oct})
endif()
