# build/dist: the releases, each one file to download, and their SHA256SUMS.
# - quelt-<version>.zip, for MATLAB: one folder, quelt-<version>/, with every module this build makes
#   (QUELT_RELEASE_MODULES), the help file, Contents.m (the folder's summary, with its Version
#   line), functionSignatures.json (the order names for tab completion), quelt_examples.m, a README
#   for whoever unpacks it (package/README.dist.md), the licence and SHA256SUMS.
# - quelt-<version>.tar.gz, the Octave package, when the Octave part is built.
# The test release_zip unpacks the zip, runs its modules from there and, with Octave, its examples.
set(QUELT_DIST ${PROJECT_BINARY_DIR}/dist)
set(QUELT_RELEASE_ZIP ${QUELT_DIST}/quelt-${QUELT_VERSION}.zip)

# The release date, package/DESCRIPTION's Date (2027-01-01), as Contents.m writes it (01-Jan-2027).
file(STRINGS ${PROJECT_SOURCE_DIR}/package/DESCRIPTION quelt_date REGEX "^Date:")
string(REGEX REPLACE "^Date:[ \t]*([0-9]+)-([0-9]+)-([0-9]+).*" "\\3;\\2;\\1" quelt_date "${quelt_date}")
list(GET quelt_date 0 quelt_day)
list(GET quelt_date 1 quelt_month)
list(GET quelt_date 2 quelt_year)
math(EXPR quelt_month "${quelt_month} - 1")
set(quelt_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET quelt_months ${quelt_month} quelt_month)
set(quelt_date ${quelt_day}-${quelt_month}-${quelt_year})

set(quelt_release_readme ${PROJECT_BINARY_DIR}/versioned/README.md)
set(quelt_release_contents ${PROJECT_BINARY_DIR}/versioned/Contents.m)
foreach(pair "${PROJECT_SOURCE_DIR}/package/README.dist.md|${quelt_release_readme}"
             "${PROJECT_SOURCE_DIR}/package/matlab/Contents.m|${quelt_release_contents}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 in)
    list(GET pair 1 out)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${out} -DVERSION=${QUELT_VERSION} -DDATE=${quelt_date}
            -P ${PROJECT_SOURCE_DIR}/cmake/fill_version.cmake
        DEPENDS ${in} ${PROJECT_SOURCE_DIR}/package/DESCRIPTION ${PROJECT_SOURCE_DIR}/cmake/fill_version.cmake)
endforeach()

set(quelt_release_files ${QUELT_RELEASE_MODULES} ${QUELT_HELP} ${quelt_release_contents}
    ${PROJECT_SOURCE_DIR}/package/matlab/functionSignatures.json ${PROJECT_SOURCE_DIR}/package/matlab/quelt_examples.m
    ${quelt_release_readme} ${PROJECT_SOURCE_DIR}/LICENSE)
list(JOIN quelt_release_files "|" quelt_release_list)
# The other archives, copied beside the zip; the zip is its own rule's output, not among them.
set(quelt_archives)
set(quelt_archive_targets ${QUELT_RELEASE_TARGETS} quelt_help)
if(TARGET quelt_octave)
    list(APPEND quelt_archives ${QUELT_OCTAVE_PACKAGE})
    list(APPEND quelt_archive_targets quelt_octave)
endif()
list(JOIN quelt_archives "|" quelt_archive_list)
add_custom_command(OUTPUT ${QUELT_RELEASE_ZIP} ${QUELT_DIST}/SHA256SUMS
    COMMAND ${CMAKE_COMMAND} -DFILES=${quelt_release_list} -DSTAGE=${PROJECT_BINARY_DIR}/release
        -DFOLDER=quelt-${QUELT_VERSION} -DZIP=${QUELT_RELEASE_ZIP} -DARCHIVES=${quelt_archive_list}
        -P ${PROJECT_SOURCE_DIR}/cmake/pack_release.cmake
    DEPENDS ${quelt_release_files} ${quelt_archives} ${quelt_archive_targets} ${PROJECT_SOURCE_DIR}/cmake/pack_release.cmake
    COMMENT "Packing dist/quelt-${QUELT_VERSION}.zip"
    VERBATIM)
add_custom_target(quelt_release ALL DEPENDS ${QUELT_RELEASE_ZIP} ${QUELT_DIST}/SHA256SUMS)

if(NOT BUILD_TESTING)
    return()
endif()

# The zip against the files it was packed from, its checksums, and the Linux module called from the
# unpacked folder by the contract suite; the Windows module too, under Wine, where the Windows part
# runs its suites; the examples and the function signatures in Octave, with quelt.oct; the Octave
# package in dist against the one built.
set(quelt_release_check ${PROJECT_SOURCE_DIR}/tests/check_release)
set(quelt_release_wine)
if(TARGET quelt_windows AND QUELT_WINE)
    list(APPEND quelt_release_check --wine ${QUELT_UNDER_WINE} ${QUELT_WINE_STATE} ${QUELT_WINDOWS_BIN}/quelt_module_tests.exe)
    set(quelt_release_wine FIXTURES_REQUIRED wine)
endif()
find_program(OCTAVE_CLI octave-cli)
if(TARGET quelt_octave AND OCTAVE_CLI)
    list(APPEND quelt_release_check --octave ${OCTAVE_CLI} ${QUELT_OCTAVE_DIR} ${QUELT_OCTAVE_PACKAGE})
endif()
quelt_add_suite(NAME release_zip
    COMMAND ${quelt_release_check} ${QUELT_RELEASE_ZIP} $<TARGET_FILE:quelt_module_tests> ${quelt_release_files}
    LABELS platform TIMEOUT 300 ${quelt_release_wine})
