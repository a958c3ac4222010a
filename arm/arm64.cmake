# 64-bit ARM Linux: Raspberry Pi OS 64-bit, ARM laptops and boards.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ARM_TRIPLET aarch64-linux-gnu)
set(ARM_DEB_ARCH arm64)
set(ARM_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
