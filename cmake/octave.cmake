# build/octave/quelt.mex: the same source built by Octave's mkoctfile against Octave's own mex.h.
find_program(MKOCTFILE mkoctfile)
if(MKOCTFILE)
    set(QUELT_OCTAVE_MODULE ${PROJECT_BINARY_DIR}/octave/quelt.mex)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/octave)
    add_custom_command(OUTPUT ${QUELT_OCTAVE_MODULE}
        COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=-O2 -fopenmp -ffp-contract=off -fno-fast-math" "LDFLAGS=-fopenmp"
            ${MKOCTFILE} --mex -o ${QUELT_OCTAVE_MODULE} ${PROJECT_SOURCE_DIR}/src/quelt.cpp
        DEPENDS ${PROJECT_SOURCE_DIR}/src/quelt.cpp
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/octave
        COMMENT "Building the Octave module")
    add_custom_target(quelt_octave ALL DEPENDS ${QUELT_OCTAVE_MODULE})
else()
    message(STATUS "mkoctfile not found: the Octave module is not built")
endif()
