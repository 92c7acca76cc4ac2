# build/macos/quelt.mexmaci64: the same source cross-built for macOS x86-64 by a module-only build
# (cmake/macos/) with the toolchain cmake/macos-x86_64.cmake, then checked load command by load
# command; it cannot run here.
find_program(QUELT_MACOS_CXX clang++-14)
find_program(QUELT_MACOS_LD ld64.lld-14)
find_program(QUELT_LLVM_OBJDUMP NAMES llvm-objdump-14 llvm-objdump)
find_program(QUELT_LLVM_NM NAMES llvm-nm-14 llvm-nm)
find_program(QUELT_LLVM_READOBJ NAMES llvm-readobj-14 llvm-readobj)
if(QUELT_MACOS_CXX AND QUELT_MACOS_LD AND QUELT_LLVM_OBJDUMP AND QUELT_LLVM_NM AND QUELT_LLVM_READOBJ)
    include(ExternalProject)
    set(QUELT_MACOS_BUILD ${PROJECT_BINARY_DIR}/macos-build)
    set(QUELT_MACOS_MODULE ${PROJECT_BINARY_DIR}/macos/quelt.mexmaci64)
    # The options set once above for every target, -ffp-contract=off and -fno-fast-math among them.
    get_directory_property(quelt_macos_options COMPILE_OPTIONS)
    list(JOIN quelt_macos_options "|" quelt_macos_options)
    ExternalProject_Add(quelt_macos
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/macos
        BINARY_DIR ${QUELT_MACOS_BUILD}
        LIST_SEPARATOR "|"
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/macos-x86_64.cmake
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}
            -DQUELT_SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DQUELT_OUTPUT_DIR=${PROJECT_BINARY_DIR}/macos
            -DQUELT_COMPILE_OPTIONS=${quelt_macos_options}
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${QUELT_MACOS_MODULE})
    ExternalProject_Add_StepDependencies(quelt_macos build ${QUELT_TREE_SOURCES})
    list(APPEND QUELT_RELEASE_MODULES ${QUELT_MACOS_MODULE})
    list(APPEND QUELT_RELEASE_TARGETS quelt_macos)

    if(BUILD_TESTING)
        add_test(NAME macos_layout COMMAND ${PROJECT_SOURCE_DIR}/tests/check_macos_layout
            ${QUELT_MACOS_MODULE} ${QUELT_MACOS_BUILD}/stubs ${QUELT_MACOS_BUILD}/compile_commands.json)
        set_tests_properties(macos_layout PROPERTIES ENVIRONMENT
            "LLVM_OBJDUMP=${QUELT_LLVM_OBJDUMP};LLVM_NM=${QUELT_LLVM_NM};LLVM_READOBJ=${QUELT_LLVM_READOBJ}")
    endif()
else()
    message(STATUS "clang++-14, ld64.lld-14 or the LLVM tools not found: the macOS module is not built")
endif()
