# Windows x86-64 with the MinGW-w64 cross compiler, posix thread flavour (Debian
# g++-mingw-w64-x86-64-posix), which has the GNU OpenMP runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything built here carries the C++, GCC, OpenMP and thread runtimes inside itself, so a program
# or a module runs with nothing beside it but the DLLs it was built to use.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# FindOpenMP would name the OpenMP runtime's import library, which ties a module to libgomp-1.dll;
# the static archive puts the runtime into the module instead.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a
    OUTPUT_VARIABLE QUELT_MINGW_LIBGOMP OUTPUT_STRIP_TRAILING_WHITESPACE)
set(OpenMP_gomp_LIBRARY ${QUELT_MINGW_LIBGOMP} CACHE FILEPATH "The static OpenMP runtime")
