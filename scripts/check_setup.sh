#!/usr/bin/env bash
# The README's set-up on a clean clone: the commands of its "Set-up on a fresh machine"
# section, in the README's order, in a fresh clone of the commit checked out here. The first
# (scripts/run.sh) gets its answers piped in and must write its output file in the clone's
# run/, put nothing but the program's screen on standard output and leave the clone clean
# (nothing untracked, nothing changed); the second (scripts/test.sh) must pass, with tests found
# in both builds. Then scripts/run.sh once more, which must leave the test build with all its
# tests.
#
# With --fresh, the same in fresh Debian systems made by debootstrap, Debian 12 (bookworm) and
# Debian 13 (trixie), one after the other, unless suites are named, entered with chroot as root, on a
# clone made there with git, which is installed first as the README says: the set-up must
# install everything else, and its test command must run as many tests as this machine's last
# scripts/test.sh (in build/ and build-asan/), with no test skipped that was not skipped here
# (scripts/check_fresh_setup.sh).
#
#   scripts/check_setup.sh                       (CI runs it after scripts/test.sh)
#   scripts/check_setup.sh --fresh [SUITE...]    (CI runs it after this, as root)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == --fresh ]]; then
  # One suite after the other: two whole test runs side by side would load the machine past
  # what the tests' timing allows for.
  shift
  (($#)) || set -- bookworm trixie
  for suite in "$@"; do
    scripts/check_fresh_setup.sh "$suite"
  done
  exit 0
fi

mapfile -t commands < <(sed -n '/^## Set-up on a fresh machine/,/^## /s/^    \(scripts\/[a-z_]*\.sh\)$/\1/p' README.md)
if [[ "${commands[*]:-}" != "scripts/run.sh scripts/test.sh" ]]; then
  echo "check_setup: the README's set-up commands are '${commands[*]:-}', not run.sh then test.sh" >&2
  exit 1
fi

# The section names every package the two commands install (scripts/deps.sh and --test).
section=$(sed -n '/^## Set-up on a fresh machine/,/^## /p' README.md | tr -s ' \n`' '   ')
for package in $(scripts/deps.sh --list --test); do
  [[ " $section " == *" $package "* ]] || {
    echo "check_setup: the README's set-up does not name the package $package" >&2
    exit 1
  }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-setup-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Where every user can reach the clone, as a user's own checkout is: a test runs the program as
# the user nobody, and skips where that user cannot reach the build.
chmod 755 "$work"
git clone --quiet "$PWD" "$work/clone"
git -C "$work/clone" checkout --quiet --detach "$(git rev-parse HEAD)"
cd "$work/clone"

fail() {
  echo "check_setup: $*" >&2
  exit 1
}
tests_in() { ctest --test-dir "$1" -N | sed -n 's/^Total Tests: //p'; }

echo "check_setup: ${commands[0]} (answers piped in)"
printf 'lauseet.txt\n3\n\n' | "${commands[0]}" >"$work/screen.txt" || fail "${commands[0]} failed"
head -c 80 "$work/screen.txt" | grep -q '^ Quillborrow 2000 - ' ||
  fail "${commands[0]}'s standard output does not begin with the program's screen: $(head -c 200 "$work/screen.txt")"
[[ $(grep -c $'\r$' run/lauseet.txt) == 5 ]] || fail "no output file of 3 sentences and the notice in run/"
[[ -z $(git status --porcelain) ]] || fail "${commands[0]} left the clone unclean: $(git status --porcelain)"

echo "check_setup: ${commands[1]}"
if ! "${commands[1]}" >"$work/test.log" 2>&1; then
  # What failed: each failing test's output (or each compiler error), 60 lines of each.
  awk '/\*\*\*(Failed|Exception|Timeout)|error:|^CMake Error/ { shown = 0; on = 1 }
    on && (/^ +Start +[0-9]+: / || /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* Passed/) { on = 0 }
    on && shown++ < 60' "$work/test.log" | tail -n 400
  tail -n 15 "$work/test.log"
  fail "${commands[1]} failed"
fi
normal=$(tests_in build)
sanitized=$(tests_in build-asan)
((normal > 0 && sanitized > 0)) || fail "tests found: $normal normal, $sanitized sanitized"

echo "check_setup: ${commands[0]} again"
printf 'toinen.txt\n1\n\n' | "${commands[0]}" >/dev/null || fail "${commands[0]} failed the second time"
[[ $(tests_in build) == "$normal" ]] || fail "${commands[0]} changed the test build"
echo "check_setup: passed ($normal tests in build/, $sanitized in build-asan/)"
