#!/usr/bin/env bash
# Makes the packages: the Debian package of an architecture (from the preset "deb" for amd64,
# "deb-<arch>" for the others: the program in /usr/games with Debian's hardening flags, built
# by Debian's cross compiler for another architecture) and, with --windows, the Windows zip
# (from the Windows build, the preset "zip"). Installs what a fresh Debian machine lacks for
# them. QB_WERROR=ON in the environment makes every warning an error.
#
#   scripts/package.sh                  build-deb/quillborrow_<version>_amd64.deb
#   scripts/package.sh --arch arm64     build-deb-arm64/quillborrow_<version>_arm64.deb (also
#                                       armhf, i386; amd64 is the first)
#   scripts/package.sh --windows        build-win/quillborrow-<version>-win64.zip
#
# The same commit gives the same bytes, wherever it is built, by whom and when: every time in
# the packages (file times, the archives' own, the .exe's time stamp) is SOURCE_DATE_EPOCH, the
# time of the last commit unless the environment sets it, and no build path is compiled in.
# The Debian package of another architecture has the Depends that dpkg-shlibdeps finds for the
# program among Debian's packages of that architecture's libraries (scripts/target_root.sh
# fetches them), not the build machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=amd64
windows=0
while (($#)); do
  case $1 in
    --windows) windows=1 ;;
    --arch)
      arch=${2:-}
      shift
      ;;
    *)
      echo "package: unknown argument $1 (--arch arm64|armhf|i386|amd64, --windows)" >&2
      exit 2
      ;;
  esac
  shift
done
case $arch in
  amd64 | arm64 | armhf | i386) ;;
  *)
    echo "package: no such architecture: $arch (amd64, arm64, armhf, i386)" >&2
    exit 2
    ;;
esac

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "package: not a git checkout: set SOURCE_DATE_EPOCH to the time the packages carry" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH
# Directories the install makes get the same modes whatever the user's umask.
umask 022

if ((windows)); then
  scripts/deps.sh --windows
  cmake --preset windows -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
  cmake --build --preset windows -j "$(nproc)"
  cpack --preset zip
  # cpack's zip keeps each file's owner (a Unix extra field): written again with the names,
  # modes and bytes alone, every time SOURCE_DATE_EPOCH's, so that any user's build is the same.
  for zip in build-win/quillborrow-*-win64.zip; do
    python3 - "$zip" <<'PYTHON'
import os
import sys
import time
import zipfile

path = sys.argv[1]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(path) as made:
    entries = [(info, made.read(info)) for info in made.infolist()]
with zipfile.ZipFile(path + ".new", "w") as out:
    for info, data in entries:
        entry = zipfile.ZipInfo(info.filename, date_time=stamp)
        entry.external_attr = info.external_attr
        entry.compress_type = zipfile.ZIP_STORED if info.is_dir() else zipfile.ZIP_DEFLATED
        out.writestr(entry, data)
os.replace(path + ".new", path)
PYTHON
  done
  exit 0
fi

if [[ $arch == amd64 ]]; then
  scripts/deps.sh --package
  cmake --preset deb -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
  cmake --build --preset deb -j "$(nproc)"
  cpack --preset deb
  exit 0
fi

scripts/deps.sh --package --cross
root=$(scripts/target_root.sh "$arch")
preset=deb-$arch
build=build-deb-$arch
cmake --preset "$preset" -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"

# The Depends: dpkg-shlibdeps over the installed program, looking up its libraries first in
# Debian's packages of them for the architecture, each with its symbols file.
work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-depends-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
printf 'Source: quillborrow\n\nPackage: quillborrow\nArchitecture: any\n' >"$work/debian/control"
DESTDIR="$work/debian/quillborrow" cmake --install "$build" >/dev/null
search=()
for package in "$root"/*/DEBIAN/control; do
  search+=("-S$(dirname "$(dirname "$package")")")
done
depends=$(cd "$work" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "${search[@]}" \
  -edebian/quillborrow/usr/games/quillborrow | sed -n 's/^shlibs:Depends=//p')
[[ -n $depends ]] || {
  echo "package: dpkg-shlibdeps found no dependencies for $arch" >&2
  exit 1
}
cpack --preset "$preset" -D "CPACK_DEBIAN_PACKAGE_DEPENDS=$depends"
