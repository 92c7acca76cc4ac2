# build/macos/quelt.mexmaci64 (x86-64) and build/macos/quelt.mexmaca64 (Apple silicon): the same
# source cross-built for macOS by a module-only build (cmake/macos/), once per architecture with its
# toolchain (cmake/toolchains/macos-x86_64.cmake, cmake/toolchains/macos-arm64.cmake), then checked
# load command by load command, the arm64 module's code signature page by page; neither can run here.
find_program(QUELT_MACOS_CXX clang++-14)
find_program(QUELT_MACOS_LD ld64.lld-14)
find_program(QUELT_LLVM_OBJDUMP NAMES llvm-objdump-14 llvm-objdump)
find_program(QUELT_LLVM_NM NAMES llvm-nm-14 llvm-nm)
find_program(QUELT_LLVM_READOBJ NAMES llvm-readobj-14 llvm-readobj)
if(NOT (QUELT_MACOS_CXX AND QUELT_MACOS_LD AND QUELT_LLVM_OBJDUMP AND QUELT_LLVM_NM AND QUELT_LLVM_READOBJ))
    message(STATUS "clang++-14, ld64.lld-14 or the LLVM tools not found: the macOS modules are not built")
    return()
endif()

include(ExternalProject)

# Architecture (Apple's spelling), MATLAB's suffix, and the ctest name of the module's check.
foreach(quelt_macos x86_64:mexmaci64:macos_layout arm64:mexmaca64:macos_arm64_layout)
    string(REPLACE ":" ";" quelt_macos ${quelt_macos})
    list(GET quelt_macos 0 arch)
    list(GET quelt_macos 1 suffix)
    list(GET quelt_macos 2 check)
    set(build_dir ${PROJECT_BINARY_DIR}/macos-build/${arch})
    set(module ${PROJECT_BINARY_DIR}/macos/quelt.${suffix})
    ExternalProject_Add(quelt_macos_${arch}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/macos
        BINARY_DIR ${build_dir}
        PREFIX ${PROJECT_BINARY_DIR}/macos-build/steps-${arch}
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/macos-${arch}.cmake
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DQUELT_SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DQUELT_OUTPUT_DIR=${PROJECT_BINARY_DIR}/macos
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${module} ${build_dir}/octave_form.bundle)
    # The module alone is built there: its source and flags, mex.h, and the sub-build's own files.
    file(GLOB quelt_macos_files ${PROJECT_SOURCE_DIR}/cmake/macos/*)
    ExternalProject_Add_StepDependencies(quelt_macos_${arch} build ${QUELT_MODULE_SOURCES} ${quelt_macos_files}
        ${PROJECT_SOURCE_DIR}/cmake/toolchains/macos-${arch}.cmake ${PROJECT_SOURCE_DIR}/cmake/toolchains/macos-toolchain.cmake
        ${PROJECT_SOURCE_DIR}/package/src/Makefile)
    list(APPEND QUELT_RELEASE_MODULES ${module})
    list(APPEND QUELT_RELEASE_TARGETS quelt_macos_${arch})

    if(BUILD_TESTING)
        quelt_add_suite(NAME ${check} COMMAND ${PROJECT_SOURCE_DIR}/tests/check_macos_layout
                ${arch} ${module} ${build_dir}/stubs ${build_dir}/compile_commands.json
            LABELS platform
            ENVIRONMENT LLVM_OBJDUMP=${QUELT_LLVM_OBJDUMP} LLVM_NM=${QUELT_LLVM_NM} LLVM_READOBJ=${QUELT_LLVM_READOBJ})
        # The Octave package's link there, which this machine's Octave cannot make.
        string(REPLACE "_layout" "_octave_exports" exports_check ${check})
        quelt_add_suite(NAME ${exports_check} COMMAND ${PROJECT_SOURCE_DIR}/tests/check_macos_octave_exports
                ${build_dir}/octave_form.bundle
            LABELS platform
            ENVIRONMENT LLVM_OBJDUMP=${QUELT_LLVM_OBJDUMP} LLVM_NM=${QUELT_LLVM_NM})
    endif()
endforeach()
