#!/usr/bin/env bash
# The README's set-up on a fresh Debian: a system made by debootstrap (the suite named, bookworm
# by default) with the sources a Debian installation has (the release, its updates and its
# security updates), entered with chroot as root. There git is installed (the README: cloning
# needs it), the commit checked out here is cloned, and the README's two set-up commands run in
# the README's order, as scripts/check_setup.sh runs them: the program started with piped
# answers (its screen alone on standard output, its file in run/), then the test command, which
# must pass and run as many tests in each build as this machine's last scripts/test.sh did,
# none of them skipped unless it was skipped here too: a test left out or skipped there is a
# package the set-up does not install.
#
# /proc, /sys and /dev (the tests' loop devices and pseudo-terminals) are mounted for the chroot
# in a mount namespace of this check's own (unshare), so that they go when it ends, whatever
# way it ends, and nothing of the machine's is left mounted in the directory that is removed.
#
#   scripts/check_fresh_setup.sh [bookworm|trixie]    (scripts/check_setup.sh --fresh)
set -euo pipefail
cd "$(dirname "$0")/.."
suite=${1:-bookworm}
fail() {
  echo "check_fresh_setup ($suite): $*" >&2
  exit 1
}
case $suite in
  bookworm | trixie) ;;
  *) fail "no such suite (bookworm, trixie)" ;;
esac
[[ $(id -u) == 0 ]] || fail "needs root (debootstrap, chroot and the mounts)"

# What this machine's test command ran, to compare with.
tests_in() { ctest --test-dir "$1" -N | sed -n 's/^Total Tests: //p'; }
skipped_in() { grep -o '<testcase name="[^"]*"[^>]*status="notrun"' "$1" | sed 's/^<testcase name="\([^"]*\)".*/\1/' | sort; }
for build in build build-asan; do
  [[ -f $build/tests.xml ]] || fail "no results of scripts/test.sh in $build/: run it first"
done

scripts/deps.sh --fresh
work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-fresh-$suite-XXXXXX")
root=$work/root
cleanup() {
  # Nothing may be mounted below the directory that is removed.
  if findmnt -rn -o TARGET | grep -q "^$root/"; then
    echo "check_fresh_setup ($suite): still mounted below $root: left in place" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# The system as debootstrap leaves it, kept for a week in a cache of its own (as a tar of the
# untouched tree): a machine without it makes it.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillborrow/debootstrap-$suite.tar
start=$SECONDS
if [[ -f $cache && -n $(find "$cache" -mtime -7) ]]; then
  echo "check_fresh_setup ($suite): debootstrap's system from $cache"
  mkdir "$root"
  tar -x -f "$cache" -C "$root" --numeric-owner
else
  echo "check_fresh_setup ($suite): debootstrap"
  debootstrap "$suite" "$root" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    fail "debootstrap failed"
  }
  mkdir -p "$(dirname "$cache")"
  tar -c -f "$cache.new" -C "$root" --numeric-owner . && mv "$cache.new" "$cache"
fi
security=http://deb.debian.org/debian-security
cat >"$root/etc/apt/sources.list" <<EOF
deb http://deb.debian.org/debian $suite main
deb http://deb.debian.org/debian $suite-updates main
deb $security $suite-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
git bundle create --quiet "$root/root/quillborrow.bundle" HEAD
mkdir -p "$root/root/results"
echo "check_fresh_setup ($suite): made in $((SECONDS - start)) s"

# In the chroot, as a root shell there would: no variable of this machine's but those below.
cat >"$root/root/setup.sh" <<'EOF'
set -euo pipefail
fail() {
  echo "in the chroot: $*" >&2
  exit 1
}
apt-get update -qq
apt-get install -y -qq git >/dev/null
# Where every user can reach it (root's home is not): a test runs the program as nobody.
git -c advice.detachedHead=false -c init.defaultBranch=main clone --quiet /root/quillborrow.bundle \
  /srv/quillborrow
cd /srv/quillborrow
mapfile -t commands < <(sed -n '/^## Set-up on a fresh machine/,/^## /s/^    \(scripts\/[a-z_]*\.sh\)$/\1/p' README.md)
[[ ${#commands[@]} == 2 ]] || fail "the README's set-up commands are '${commands[*]:-}'"
echo "in the chroot: ${commands[0]} (answers piped in)"
printf 'lauseet.txt\n3\n\n' | "${commands[0]}" >/root/results/screen.txt 2>/root/results/run.log ||
  { tail -n 20 /root/results/run.log >&2; fail "${commands[0]} failed"; }
head -c 80 /root/results/screen.txt | grep -q '^ Quillborrow 2000 - ' ||
  fail "${commands[0]}'s standard output is not the program's screen: $(head -c 200 /root/results/screen.txt)"
[[ $(grep -c $'\r$' run/lauseet.txt) == 5 ]] || fail "no output file of 3 sentences in run/"
echo "in the chroot: ${commands[1]}"
if ! "${commands[1]}" >/root/results/test.log 2>&1; then
  # What failed: each failing test's output (or each compiler error), 60 lines of each.
  awk '/\*\*\*(Failed|Exception|Timeout)|error:|^CMake Error/ { shown = 0; on = 1 }
    on && (/^ +Start +[0-9]+: / || /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* Passed/) { on = 0 }
    on && shown++ < 60' /root/results/test.log | tail -n 400 >&2
  tail -n 15 /root/results/test.log >&2
  fail "${commands[1]} failed"
fi
for build in build build-asan; do
  ctest --test-dir "$build" -N | sed -n 's/^Total Tests: //p' >"/root/results/$build.count"
  cp "$build/tests.xml" "/root/results/$build.xml"
done
EOF

# Warnings are errors as in the rest of CI where the compiler is this machine's (Debian 12's
# GCC 12); a newer one may warn about more, and a user's first build there does not make them
# errors (they are counted below).
werror=${QB_WERROR:-OFF}
[[ $suite == bookworm ]] || werror=OFF
echo "check_fresh_setup ($suite): the README's set-up in the chroot"
start=$SECONDS
# shellcheck disable=SC2016 # the inner script's variables are its own
if ! unshare --mount --propagation private bash -c '
  set -e
  root=$1
  # The system its own mount, as a machine'"'"'s root is (the tests make their mounts private).
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive CI=true \
    QB_WERROR="$2" bash /root/setup.sh' check "$root" "$werror" </dev/null; then
  # The chroot goes; its logs are kept.
  logs=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-fresh-$suite-logs-XXXXXX")
  cp -r "$root/root/results/." "$logs/"
  fail "the set-up failed in the chroot (its logs are kept in $logs/)"
fi
echo "check_fresh_setup ($suite): set up and tested in $((SECONDS - start)) s" \
  "(warnings as errors: $werror; $(cat "$root/root/results/"*.log | grep -c 'warning:') warnings)"

for build in build build-asan; do
  here=$(tests_in "$build")
  there=$(cat "$root/root/results/$build.count")
  [[ $here == "$there" ]] || fail "$build/: $there tests in the fresh system, $here here"
  extra=$(comm -13 <(skipped_in "$build/tests.xml") <(skipped_in "$root/root/results/$build.xml"))
  if [[ -n $extra ]]; then
    grep -A2 -F "$(head -n 1 <<<"$extra")" "$root/root/results/$build.xml" | grep -o 'message="[^"]*"' >&2 || true
    fail "$build/: skipped in the fresh system only: $extra"
  fi
  echo "check_fresh_setup ($suite): $build/: $there tests, as here, $(skipped_in "$root/root/results/$build.xml" | wc -l) skipped as here"
done
echo "check_fresh_setup ($suite): passed"
