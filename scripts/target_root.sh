#!/usr/bin/env bash
# Debian's run-time libraries of another architecture (libc6, libgcc-s1, libstdc++6), fetched
# from the package registry with apt-get download and unpacked, not installed, into
# build-target/<arch>/<package>/ (each with its DEBIAN/ control files): the C library's
# character-set modules for the programs run under qemu-user (GCONV_PATH; Debian's cross
# libraries in /usr/<triplet> have none), and the libraries with their symbols files from which
# dpkg-shlibdeps computes a package's Depends for that architecture. apt-get works on lists of
# its own in build-target/<arch>/apt/: the machine's apt configuration and its architectures are
# left as they are. Made once; prints the directory.
#
#   scripts/target_root.sh arm64|armhf|i386
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?an architecture: arm64, armhf or i386}
case $arch in
  arm64 | armhf | i386) ;;
  *)
    echo "target_root: no such architecture: $arch (arm64, armhf, i386)" >&2
    exit 1
    ;;
esac
packages=(libc6 libgcc-s1 libstdc++6)
root=$PWD/build-target/$arch
if [[ -f $root/complete ]]; then
  echo "$root"
  exit 0
fi

rm -rf "$root"
apt_dir=$root/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$root/debs"
apt_options=(-qq -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
  -o "Dir::State::status=/dev/null" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
apt-get "${apt_options[@]}" update >&2
(cd "$root/debs" && apt-get "${apt_options[@]}" download "${packages[@]}" >&2)
for package in "${packages[@]}"; do
  deb=$(ls "$root/debs/${package}_"*"_$arch.deb")
  dpkg-deb -R "$deb" "$root/$package"
done
triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
[[ -f $root/libc6/usr/lib/$triplet/gconv/gconv-modules || -d $root/libc6/usr/lib/$triplet/gconv/gconv-modules.d ]] || {
  echo "target_root: no character-set modules in libc6:$arch" >&2
  exit 1
}
touch "$root/complete"
echo "$root"
