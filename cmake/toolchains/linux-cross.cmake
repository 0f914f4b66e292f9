# What the Linux cross builds share; each architecture's toolchain file sets QB_CROSS_TRIPLET
# (the GNU triplet of Debian's cross compilers), QB_CROSS_PROCESSOR, QB_DEB_ARCHITECTURE (its
# name in Debian, which the package carries) and QB_CROSS_QEMU (the user-mode emulator of
# qemu-user-static, or nothing where the build machine's kernel runs the programs itself), and
# includes this file.
#
# The target's C library and libstdc++ are Debian's cross packages in /usr/<triplet>; nothing
# is taken from the build machine's own library folders. The programs and the tests run under
# the emulator, its -L naming the target's libraries: binfmt_misc is not needed (and not
# registered), so a test that starts the program puts the same emulator before it (the tests
# get it as QB_EMULATOR from tests/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QB_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${QB_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QB_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QB_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise find the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QB_CROSS_TRIPLET}/pkgconfig)
if(QB_CROSS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QB_CROSS_QEMU};-L;/usr/${QB_CROSS_TRIPLET}")
endif()
