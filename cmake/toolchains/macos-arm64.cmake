# Cross build for macOS on Apple silicon, from macOS 11 on (the first release for it). ld64.lld signs
# arm64 output itself (an ad-hoc, linker-made signature), which Apple silicon requires of all code.
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_OSX_DEPLOYMENT_TARGET 11.0)
include(${CMAKE_CURRENT_LIST_DIR}/macos-toolchain.cmake)
