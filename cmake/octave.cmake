# build/octave: quelt.mex built by Octave's mkoctfile against Octave's own mex.h, the help file
# quelt.m beside it, the package quelt-<version>.tar.gz, and the Octave suites.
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
set(QUELT_OCTAVE_MODULE ${QUELT_OCTAVE_DIR}/quelt.mex)
file(MAKE_DIRECTORY ${QUELT_OCTAVE_DIR})

# The package's own Makefile builds this module too, so the suites test what a package user gets.
# It has one rule: the make flags of a calling make would only have it warn that it cannot share
# that make's jobs.
add_custom_command(OUTPUT ${QUELT_OCTAVE_MODULE}
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS ${GNU_MAKE} --no-print-directory -B -f ${PROJECT_SOURCE_DIR}/package/src/Makefile
        -I ${PROJECT_SOURCE_DIR}/src VPATH=${PROJECT_SOURCE_DIR}/src MKOCTFILE=${MKOCTFILE} quelt.mex
    DEPENDS ${PROJECT_SOURCE_DIR}/src/quelt.cpp ${PROJECT_SOURCE_DIR}/src/flags.mk ${PROJECT_SOURCE_DIR}/package/src/Makefile
    WORKING_DIRECTORY ${QUELT_OCTAVE_DIR}
    COMMENT "Building the Octave module")

# help quelt reads the help file that sits beside the module.
add_custom_command(OUTPUT ${QUELT_OCTAVE_DIR}/quelt.m
    COMMAND ${CMAKE_COMMAND} -E copy ${QUELT_HELP} ${QUELT_OCTAVE_DIR}/quelt.m
    DEPENDS ${QUELT_HELP} quelt_help)

# The package in Octave's layout; pkg install builds the module from the copied source with
# src/Makefile. Its COPYING is the licence, LICENSE.
set(QUELT_OCTAVE_PACKAGE ${QUELT_OCTAVE_DIR}/quelt-${QUELT_VERSION}.tar.gz)
set(package_stage ${QUELT_OCTAVE_DIR}/package)
set(package_root ${package_stage}/quelt-${QUELT_VERSION})
set(package_files
    ${PROJECT_SOURCE_DIR}/package/DESCRIPTION
    ${PROJECT_SOURCE_DIR}/package/INDEX
    ${PROJECT_SOURCE_DIR}/package/post_install.m)
add_custom_command(OUTPUT ${QUELT_OCTAVE_PACKAGE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_root}/inst ${package_root}/src
    COMMAND ${CMAKE_COMMAND} -E copy ${package_files} ${package_root}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${package_root}/COPYING
    COMMAND ${CMAKE_COMMAND} -E copy ${QUELT_HELP} ${package_root}/inst
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/package/src/Makefile ${PROJECT_SOURCE_DIR}/src/quelt.cpp
        ${PROJECT_SOURCE_DIR}/src/flags.mk ${package_root}/src
    COMMAND ${CMAKE_COMMAND} -E chdir ${package_stage}
        ${CMAKE_COMMAND} -E tar czf ${QUELT_OCTAVE_PACKAGE} quelt-${QUELT_VERSION}
    DEPENDS ${package_files} ${PROJECT_SOURCE_DIR}/LICENSE ${QUELT_HELP} quelt_help
        ${PROJECT_SOURCE_DIR}/package/src/Makefile ${PROJECT_SOURCE_DIR}/src/quelt.cpp ${PROJECT_SOURCE_DIR}/src/flags.mk
    COMMENT "Packing quelt-${QUELT_VERSION}.tar.gz for Octave")

add_custom_target(quelt_octave ALL DEPENDS ${QUELT_OCTAVE_MODULE} ${QUELT_OCTAVE_DIR}/quelt.m ${QUELT_OCTAVE_PACKAGE})

# ---- the Octave suites, each file its own ctest entry, run by octave-cli ----------------------
find_program(OCTAVE_CLI octave-cli)
if(BUILD_TESTING AND OCTAVE_CLI)
    set(run_octave_tests ${OCTAVE_CLI} --no-gui --norc --quiet ${PROJECT_SOURCE_DIR}/tests/octave/run_tests.m)
    set(octave_paths "QUELT_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUELT_OCTAVE_CLI=${OCTAVE_CLI}")
    # These two call the module of build/octave; the others build their own.
    foreach(suite quelt threads)
        quelt_add_suite(NAME octave_${suite} COMMAND ${run_octave_tests} ${suite}.tst LABELS octave
            ENVIRONMENT ${octave_paths} QUELT_OCTAVE_DIR=${QUELT_OCTAVE_DIR})
    endforeach()
    quelt_add_suite(NAME octave_build_script COMMAND ${run_octave_tests} build_quelt.tst LABELS octave
        ENVIRONMENT ${octave_paths})
    quelt_add_suite(NAME octave_package COMMAND ${run_octave_tests} package.tst LABELS octave
        ENVIRONMENT ${octave_paths} QUELT_OCTAVE_PACKAGE=${QUELT_OCTAVE_PACKAGE})
endif()
