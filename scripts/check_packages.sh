#!/usr/bin/env bash
# The Debian packages as users get them, for amd64, arm64, armhf and i386: each made by
# scripts/package.sh (--arch), checked by lintian (no error and no warning; the informational
# tags it prints are the ones docs/BUILDING.md lists), of its architecture (the Architecture
# field and the program's machine code) and with its dependencies found by the packaging tools
# among Debian's packages of that architecture, unpacked with dpkg-deb -x and its program
# started from an empty directory with piped answers (arm64's and armhf's under qemu-user, i386's
# too: the amd64 kernel would run it but has no i386 loader where the package expects one); and
# where this runs as root, the amd64 one installed (apt-get install ./<package>, through dpkg),
# started from an empty directory, its man page found by man, and removed again. A run in an
# empty directory can only have read the installed lists.
#
#   scripts/check_packages.sh                 (CI runs it after scripts/check_setup.sh)
#   scripts/check_packages.sh arm64 i386      some architectures only
set -euo pipefail
cd "$(dirname "$0")/.."
(($#)) || set -- amd64 arm64 armhf i386
fail() {
  echo "check_packages: $*" >&2
  exit 1
}
version=$(sed -n 's/^project(quillborrow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-packages-XXXXXX")
installed_here=0
cleanup() {
  if ((installed_here)); then
    apt-get -o DPkg::Lock::Timeout=300 remove --purge -y -qq quillborrow >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Runs `program` (with the words of `runner` before it) in a new empty directory with three
# sentences asked for: the file must be there, and the screen must show the rows of the lists
# in `lists`.
run_from_empty() {
  local program=$1 lists=$2 dir
  shift 2
  dir=$(mktemp -d "$work/run-XXXXXX")
  (cd "$dir" && printf 'lauseet.txt\n3\n\n' | "$@" "$program" >screen.txt 2>err.txt) ||
    fail "$program failed: $(cat "$dir/err.txt")"
  [[ $(grep -c $'\r$' "$dir/lauseet.txt") == 5 ]] || fail "$program wrote no file of 3 sentences"
  local words
  words=$(grep -c $'\r$' "$lists/kuka.dat")
  grep -q "KUKA.DAT... OK.     (found $words words)" "$dir/screen.txt" ||
    fail "$program did not load the lists of $lists"
}

for arch in "$@"; do
  case $arch in
    amd64)
      build="build-deb"
      arguments=()
      machine="x86-64"
      runner=()
      ;;
    arm64 | armhf | i386)
      build="build-deb-$arch"
      arguments=(--arch "$arch")
      triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
      case $arch in
        arm64) machine="ARM aarch64" qemu=qemu-aarch64-static ;;
        armhf) machine="ARM, EABI5" qemu=qemu-arm-static ;;
        i386) machine="Intel 80386" qemu=qemu-i386-static ;;
      esac
      runner=("$qemu" -L "/usr/$triplet")
      ;;
    *) fail "no such architecture: $arch (amd64, arm64, armhf, i386)" ;;
  esac
  log=$(scripts/package.sh "${arguments[@]}" 2>&1) || fail "scripts/package.sh ${arguments[*]} failed: $log"
  mapfile -t debs < <(ls "$build"/quillborrow_*.deb)
  ((${#debs[@]} == 1)) || fail "not one package in $build/: ${debs[*]:-none}"
  deb=$(realpath "${debs[0]}")
  [[ $(basename "$deb") == "quillborrow_${version}_${arch}.deb" ]] ||
    fail "$deb is not version $version for $arch"

  echo "check_packages: lintian $(basename "$deb")"
  if ! tags=$(lintian --fail-on error,warning --display-info "$deb" 2>&1); then
    fail "lintian: $tags"
  fi
  grep -v '^running with root privileges' <<<"$tags" || true

  [[ $(dpkg-deb --field "$deb" Architecture) == "$arch" ]] || fail "$deb is not for $arch"
  depends=$(dpkg-deb --field "$deb" Depends)
  echo "check_packages: $(basename "$deb"): Depends: $depends"
  for library in libc6 libstdc++6; do
    [[ $depends == *"$library ("* ]] || fail "Depends ($depends) lacks $library"
  done
  [[ $depends != *cross* ]] || fail "Depends ($depends) names the build machine's cross packages"

  root=$work/root-$arch
  dpkg-deb -x "$deb" "$root"
  file -b "$root/usr/games/quillborrow" | grep -q "$machine" ||
    fail "the program is not $machine code: $(file -b "$root/usr/games/quillborrow")"
  run_from_empty "$root/usr/games/quillborrow" "$root/usr/share/quillborrow/kamat" "${runner[@]}"
  [[ -f $root/usr/share/man/man6/quillborrow.6.gz ]] || fail "no man page in the package"
  [[ $arch == amd64 ]] || continue

  if [[ $(id -u) != 0 ]]; then
    echo "check_packages: not root: the package is not installed here"
  elif dpkg-query -W -f='${Status}' quillborrow 2>/dev/null | grep -q "install ok installed"; then
    echo "check_packages: quillborrow is installed on this machine already: left as it is"
  else
    echo "check_packages: apt-get install ./$(basename "$deb")"
    installed_here=1
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$deb" \
      >"$work/apt.log" 2>&1 || fail "the package does not install: $(tail -5 "$work/apt.log")"
    run_from_empty /usr/games/quillborrow /usr/share/quillborrow/kamat
    if command -v man >/dev/null; then
      [[ $(man -w quillborrow) == /usr/share/man/man6/quillborrow.6.gz ]] ||
        fail "man does not find the page"
    fi
    apt-get -o DPkg::Lock::Timeout=300 remove --purge -y -qq quillborrow >/dev/null
    installed_here=0
    [[ ! -e /usr/games/quillborrow && ! -e /usr/share/quillborrow ]] || fail "removing left files"
  fi
done
echo "check_packages: passed ($*)"
