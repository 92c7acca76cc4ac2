# Cross build for macOS on x86-64 (Intel Macs, and MATLAB's Intel build under Rosetta), from 10.15 on.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.15)
include(${CMAKE_CURRENT_LIST_DIR}/macos-toolchain.cmake)
