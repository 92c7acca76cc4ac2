# The part of the macOS cross toolchains that both architectures share; macos-x86_64.cmake and
# macos-arm64.cmake beside it set CMAKE_SYSTEM_PROCESSOR (in Apple's spelling, as the target triple
# has it) and CMAKE_OSX_DEPLOYMENT_TARGET, then include this.
#
# clang 14's Apple target compiles and ld64.lld links, against text stubs of our own
# (cmake/macos/stubs.cmake) in place of the libraries a Mac provides. No Apple SDK is used, so
# nothing here can be linked into a program, let alone run.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_OSX_SYSROOT "")

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET ${CMAKE_SYSTEM_PROCESSOR}-apple-macos${CMAKE_OSX_DEPLOYMENT_TARGET})

# The driver links through ld64.lld. -nostdlib keeps its own additions (this machine's library
# search paths, a run path into this machine's LLVM for OpenMP) out of the link, so the module
# depends on exactly the stubs it is given.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib")

# The compiler checks cannot link a test program without the system libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
