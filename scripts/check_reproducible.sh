#!/usr/bin/env bash
# The packages are the commit's alone: the amd64 .deb and the Windows zip made here
# (scripts/package.sh and scripts/package.sh --windows, which make them where they are not made
# yet), and the web site and the Node program (scripts/web.sh: build-web/site/, build-web/node/),
# are compared byte for byte with the same made again in a fresh clone of the commit in another
# directory, by another user (nobody, where this runs as root), under another umask, minutes
# later. scripts/package.sh takes every time from the last commit (SOURCE_DATE_EPOCH) and
# compiles no build path in; the other architectures' .debs are made the same way.
#
#   scripts/check_reproducible.sh        (CI runs it after scripts/windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "check_reproducible: $*" >&2
  exit 1
}
[[ -z $(git status --porcelain --untracked-files=no) ]] ||
  fail "the working tree has changes: its packages would not be the commit's"
version=$(sed -n 's/^project(quillborrow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packages=("build-deb/quillborrow_${version}_amd64.deb" "build-win/quillborrow-${version}-win64.zip")

log=$(scripts/package.sh 2>&1) || fail "scripts/package.sh failed: $log"
log=$(scripts/package.sh --windows 2>&1) || fail "scripts/package.sh --windows failed: $log"
log=$(scripts/web.sh 2>&1) || fail "scripts/web.sh failed: $log"
web=(build-web/site build-web/node)

work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-reproducible-XXXXXX")
trap 'rm -rf "$work"' EXIT
other=$work/a/longer/path/quillborrow-again
mkdir -p "$(dirname "$other")" "$work/home"
git clone --quiet --no-local "$PWD" "$other"
git -C "$other" checkout --quiet --detach "$(git rev-parse HEAD)"
as_other=()
who=$(id -un)
if [[ $(id -u) == 0 ]]; then
  chown -R nobody:nogroup "$work"
  chmod 755 "$work"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  who=nobody
fi
echo "check_reproducible: the packages again in $other (as $who, umask 077)"
if ! (cd "$other" && umask 077 && HOME=$work/home "${as_other[@]}" \
  bash -c 'scripts/package.sh && scripts/package.sh --windows && scripts/web.sh') >"$work/log" 2>&1; then
  tail -n 30 "$work/log" >&2
  fail "the second build failed"
fi
for package in "${packages[@]}"; do
  [[ -f $package && -f $other/$package ]] || fail "$package was not made twice"
  if ! cmp -s "$package" "$other/$package"; then
    fail "$package differs between the two builds: $(cmp "$package" "$other/$package" || true)"
  fi
  echo "check_reproducible: $package: the same bytes ($(sha256sum <"$package" | cut -c1-16))"
done
# The web build's folders: the same files, each with the same bytes.
for folder in "${web[@]}"; do
  [[ -d $folder && -d $other/$folder ]] || fail "$folder was not made twice"
  files=$(cd "$folder" && find . -type f | LC_ALL=C sort)
  [[ $files == "$(cd "$other/$folder" && find . -type f | LC_ALL=C sort)" ]] ||
    fail "$folder holds other files in the second build: $(diff <(echo "$files") <(cd "$other/$folder" && find . -type f | LC_ALL=C sort) || true)"
  while IFS= read -r file; do
    cmp -s "$folder/$file" "$other/$folder/$file" || fail "$folder/${file#./} differs between the two builds"
  done <<<"$files"
  echo "check_reproducible: $folder/: the same $(wc -l <<<"$files") files" \
    "($(cd "$folder" && LC_ALL=C sort <<<"$files" | xargs sha256sum | sha256sum | cut -c1-16))"
done
echo "check_reproducible: passed"
