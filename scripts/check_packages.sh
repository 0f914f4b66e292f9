#!/usr/bin/env bash
# The Debian package as a user gets it: made by scripts/package.sh, checked by lintian (no error
# and no warning; the informational tags it prints are the ones docs/BUILDING.md lists), its
# dependencies found by the packaging tools, unpacked with dpkg-deb -x and its program started
# from an empty directory with piped answers; and where this runs as root, installed (apt-get
# install ./<package>, through dpkg), started from an empty directory, its man page found by
# man, and removed again. A run in an empty directory can only have read the installed lists.
#
#   scripts/check_packages.sh            (CI runs it after scripts/check_setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "check_packages: $*" >&2
  exit 1
}

log=$(scripts/package.sh 2>&1) || fail "scripts/package.sh failed: $log"
mapfile -t debs < <(ls build-deb/quillborrow_*_amd64.deb)
((${#debs[@]} == 1)) || fail "not one package in build-deb/: ${debs[*]:-none}"
deb=$(realpath "${debs[0]}")
version=$(sed -n 's/^project(quillborrow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $(basename "$deb") == "quillborrow_${version}_amd64.deb" ]] || fail "$deb is not version $version"

echo "check_packages: lintian $(basename "$deb")"
if ! tags=$(lintian --fail-on error,warning --display-info "$deb" 2>&1); then
  fail "lintian: $tags"
fi
grep -v '^running with root privileges' <<<"$tags" || true

depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6; do
  [[ $depends == *"$library ("* ]] || fail "Depends ($depends) lacks $library"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-packages-XXXXXX")
installed_here=0
cleanup() {
  if ((installed_here)); then
    apt-get -o DPkg::Lock::Timeout=300 remove --purge -y -qq quillborrow >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Runs `program` in a new empty directory with three sentences asked for: the file must be
# there, and the screen must show the rows of the lists in `lists`.
run_from_empty() {
  local program=$1 lists=$2 dir
  dir=$(mktemp -d "$work/run-XXXXXX")
  (cd "$dir" && printf 'lauseet.txt\n3\n\n' | "$program" >screen.txt 2>err.txt) ||
    fail "$program failed: $(cat "$dir/err.txt")"
  [[ $(grep -c $'\r$' "$dir/lauseet.txt") == 5 ]] || fail "$program wrote no file of 3 sentences"
  local words
  words=$(grep -c $'\r$' "$lists/kuka.dat")
  grep -q "KUKA.DAT... OK.     (found $words words)" "$dir/screen.txt" ||
    fail "$program did not load the lists of $lists"
}

echo "check_packages: dpkg-deb -x"
dpkg-deb -x "$deb" "$work/root"
run_from_empty "$work/root/usr/games/quillborrow" "$work/root/usr/share/quillborrow/kamat"
[[ -f $work/root/usr/share/man/man6/quillborrow.6.gz ]] || fail "no man page in the package"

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
echo "check_packages: passed"
