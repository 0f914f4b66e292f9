# Cross build for Debian's arm64 with its cross compiler (g++-aarch64-linux-gnu) and qemu-user-static:
#   cmake --preset arm64   (CMakePresets.json; scripts/cross.sh arm64 builds and tests it)
set(QB_CROSS_TRIPLET aarch64-linux-gnu)
set(QB_CROSS_PROCESSOR aarch64)
set(QB_DEB_ARCHITECTURE arm64)
set(QB_CROSS_QEMU /usr/bin/qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
