# Cross build for Debian's armhf with its cross compiler (g++-arm-linux-gnueabihf) and qemu-user-static:
#   cmake --preset armhf   (CMakePresets.json; scripts/cross.sh armhf builds and tests it)
set(QB_CROSS_TRIPLET arm-linux-gnueabihf)
set(QB_CROSS_PROCESSOR arm)
set(QB_DEB_ARCHITECTURE armhf)
set(QB_CROSS_QEMU /usr/bin/qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
