# build/dist/quelt-<version>.zip: one folder, quelt-<version>/, with every module this build makes
# (QUELT_RELEASE_MODULES), the help file, a README for whoever unpacks it (package/README.dist.md),
# the licence and SHA256SUMS. The test release_zip unpacks it and runs its modules from there.
set(QUELT_RELEASE_ZIP ${PROJECT_BINARY_DIR}/dist/quelt-${QUELT_VERSION}.zip)
set(quelt_release_readme ${PROJECT_BINARY_DIR}/versioned/README.md)
add_custom_command(OUTPUT ${quelt_release_readme}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/package/README.dist.md -DOUT=${quelt_release_readme}
        -DVERSION=${QUELT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/fill_version.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/package/README.dist.md ${PROJECT_SOURCE_DIR}/package/DESCRIPTION
        ${PROJECT_SOURCE_DIR}/cmake/fill_version.cmake)

set(quelt_release_files ${QUELT_RELEASE_MODULES} ${QUELT_HELP} ${quelt_release_readme} ${PROJECT_SOURCE_DIR}/LICENSE)
list(JOIN quelt_release_files "|" quelt_release_list)
add_custom_command(OUTPUT ${QUELT_RELEASE_ZIP}
    COMMAND ${CMAKE_COMMAND} -DFILES=${quelt_release_list} -DSTAGE=${PROJECT_BINARY_DIR}/release
        -DFOLDER=quelt-${QUELT_VERSION} -DZIP=${QUELT_RELEASE_ZIP} -P ${PROJECT_SOURCE_DIR}/cmake/pack_release.cmake
    DEPENDS ${quelt_release_files} ${QUELT_RELEASE_TARGETS} quelt_help ${PROJECT_SOURCE_DIR}/cmake/pack_release.cmake
    COMMENT "Packing dist/quelt-${QUELT_VERSION}.zip"
    VERBATIM)
add_custom_target(quelt_release ALL DEPENDS ${QUELT_RELEASE_ZIP})

if(NOT BUILD_TESTING)
    return()
endif()

# The zip against the files it was packed from, its checksums, and the Linux module called from the
# unpacked folder by the contract suite; the Windows module too, under Wine, where the Windows part
# runs its suites.
set(quelt_release_check ${PROJECT_SOURCE_DIR}/tests/check_release)
set(quelt_release_wine)
if(TARGET quelt_windows AND QUELT_WINE)
    list(APPEND quelt_release_check --wine ${QUELT_UNDER_WINE} ${QUELT_WINE_STATE} ${QUELT_WINDOWS_BIN}/quelt_module_tests.exe)
    set(quelt_release_wine FIXTURES_REQUIRED wine)
endif()
quelt_add_suite(NAME release_zip
    COMMAND ${quelt_release_check} ${QUELT_RELEASE_ZIP} $<TARGET_FILE:quelt_module_tests> ${quelt_release_files}
    LABELS platform TIMEOUT 300 ${quelt_release_wine})
