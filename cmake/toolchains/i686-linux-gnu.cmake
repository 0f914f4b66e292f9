# Cross build for Debian's i386 with its cross compiler (g++-i686-linux-gnu):
#   cmake --preset i386   (CMakePresets.json; scripts/cross.sh i386 builds and tests it)
# An amd64 kernel runs i386 programs itself, so no emulator: the test build's programs are linked
# with the cross C library's loader and libraries (the preset's linker flags), the packaged
# program with Debian's own. qemu-i386 7.2 is no help here: a test's forked child spins in it
# before it can start the program.
set(QB_CROSS_TRIPLET i686-linux-gnu)
set(QB_CROSS_PROCESSOR i686)
set(QB_DEB_ARCHITECTURE i386)
set(QB_CROSS_QEMU "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
