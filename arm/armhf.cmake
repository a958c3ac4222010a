# 32-bit ARM Linux with hardware floating point (ARMv7): Raspberry Pi OS
# 32-bit, older boards.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ARM_TRIPLET arm-linux-gnueabihf)
set(ARM_DEB_ARCH armhf)
set(ARM_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
