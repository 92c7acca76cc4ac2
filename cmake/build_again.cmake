# quelt_build_again: this whole tree configured again in a folder of its own and built as a step of
# this build, for another platform or with other flags; its suites are registered in this build.
#
#   quelt_build_again(target DIR folder PREFIX steps [TOOLCHAIN name] [ONLY target...]
#                     [ARGS cmake-argument...] [INSTALL command...] [BYPRODUCTS file...])
#
# TOOLCHAIN names cmake/toolchains/<name>.cmake, for a cross build; without one, the build takes this
# build's compiler, so that its module runs on the OpenMP runtime that compiler ships. ONLY names
# the targets it builds (QUELT_ONLY), side by side through quelt_only; without it, everything. ARGS
# come after the build type and compiler, so they may set either again. The build step runs again
# when a file of the tree (QUELT_TREE_SOURCES) or the toolchain changes; the sub-build's own
# dependency tracking then decides what to redo.
include(ExternalProject)

function(quelt_build_again target)
    cmake_parse_arguments(PARSE_ARGV 1 again "" "DIR;PREFIX;TOOLCHAIN" "ONLY;ARGS;INSTALL;BYPRODUCTS")
    if(again_UNPARSED_ARGUMENTS OR NOT again_DIR OR NOT again_PREFIX)
        message(FATAL_ERROR "quelt_build_again(${ARGV}): DIR and PREFIX are needed, and nothing else unknown")
    endif()
    set(arguments -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE})
    set(depends ${QUELT_TREE_SOURCES})
    if(again_TOOLCHAIN)
        set(toolchain ${PROJECT_SOURCE_DIR}/cmake/toolchains/${again_TOOLCHAIN}.cmake)
        list(APPEND arguments -DCMAKE_TOOLCHAIN_FILE=${toolchain})
        list(APPEND depends ${toolchain})
    else()
        list(APPEND arguments -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
    endif()
    set(only)
    if(again_ONLY)
        set(only CMAKE_CACHE_ARGS "-DQUELT_ONLY:STRING=${again_ONLY}" BUILD_COMMAND ${QUELT_ONLY_BUILD})
    endif()
    ExternalProject_Add(${target}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${again_DIR}
        PREFIX ${again_PREFIX}
        CMAKE_ARGS ${arguments} ${again_ARGS}
        ${only}
        INSTALL_COMMAND "${again_INSTALL}"
        BUILD_BYPRODUCTS ${again_BYPRODUCTS})
    ExternalProject_Add_StepDependencies(${target} build ${depends})
endfunction()
