#!/usr/bin/env bash
# Installs the Debian packages a fresh machine lacks, with apt-get (as root, or through sudo):
# always those for building; with --test, those for testing; with --package, for making and
# checking the Debian package; with --cross, for the builds for arm64, armhf and i386; with
# --fresh, for the check of the set-up on a fresh Debian; with --windows, for the Windows build
# and its tests under wine; with --web, for the web build and its tests in a browser; with
# --lint, for scripts/lint.sh. Several may be given.
#
# What it says goes to standard error: the scripts that call it put the program's own output on
# standard output. Without root and without sudo it installs nothing: it names the packages and
# the command to run as root, and exits with 1.
set -euo pipefail

# gettext: msgfmt compiles the Finnish messages (po/) that every build installs.
# --list prints the packages the groups want, one a line, and installs nothing.
list=0
if [[ ${1:-} == --list ]]; then
  list=1
  shift
fi

wanted=(cmake ninja-build g++ make gettext)
want() { wanted+=("$@"); }

for group in "$@"; do
  case $group in
    --test)
      # locales: the tests make a Latin-1 locale of their own with localedef.
      # python3: the check of the word lists (scripts/check_kamat.py) is one of the tests.
      # pkg-config finds libvterm, the terminal tests' terminal emulator.
      want libgtest-dev libbenchmark-dev tmux libvterm-dev pkg-config clang locales python3
      # The man page's check reads it with both formatters; the README's picture is drawn with
      # Debian's Python imaging library and a font that has every code page 437 glyph.
      want mandoc groff-base python3-pil fonts-dejavu-core fontconfig
      # The write-behind tests make ext4 images on loop devices (mkfs.ext4, e2fsck, losetup,
      # mount): of priority required on Debian, but not essential, so a slim image may lack them.
      want e2fsprogs mount
      # The installed program's tests: man finds the Finnish page, each shell completes the
      # options (bash with bash-completion), localedef makes the Finnish locales.
      want man-db bash-completion zsh fish
      # The sanitizer and fuzzer runtime of the clang installed (14 on Debian 12, 19 on 13).
      want libclang-rt-dev
      ;;
    --package)
      # cpack's Debian generator finds the dependencies with dpkg-shlibdeps (dpkg-dev), telling
      # the program's files by file(1); lintian checks the package; the packages of another
      # architecture's libraries come with apt-get download (scripts/target_root.sh).
      want dpkg-dev file lintian
      ;;
    --cross)
      # Debian's cross compilers, GoogleTest's sources to build for each, and qemu-user for the
      # programs of arm64 and armhf (an amd64 kernel runs i386 programs itself).
      want g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu qemu-user-static
      want googletest dpkg-dev
      ;;
    --fresh)
      # The check of the set-up on a fresh Debian makes one with debootstrap.
      want debootstrap
      ;;
    --lint)
      # clang-format and clang-tidy (with run-clang-tidy); clang++ and the headers of the tests'
      # and benchmarks' libraries for the compile commands that clang-tidy reads, also the
      # Windows build's (MinGW-w64's headers, GoogleTest's sources) and the web build's
      # (emscripten's); cmake-format, shellcheck and flake8 for the CMake files, the shell
      # scripts and the Python; Node and npm for ESLint (tests/web/package-lock.json).
      want clang-format clang-tidy clang libgtest-dev libbenchmark-dev libvterm-dev pkg-config
      want g++-mingw-w64-x86-64-posix googletest emscripten cmake-format shellcheck flake8
      command -v node >/dev/null || want nodejs
      command -v npm >/dev/null || want npm
      ;;
    --windows)
      want libgtest-dev googletest tmux python3 g++-mingw-w64-x86-64-posix wine wine64
      ;;
    --web)
      # emscripten builds the program; chromium and firefox-esr run the page's tests, and
      # WebKitGTK (webkit2gtk-driver, under a virtual X server) runs its WebKit set;
      # xfonts-terminus has the font the page's is made from; faketime holds the clock still
      # for the runs compared with the native program's; python3 serves the page without the
      # isolation headers in a test; googletest's sources build the unit tests that run under
      # Node. Node (with npm) may come from elsewhere than Debian: only a missing node or npm
      # command is installed.
      want emscripten chromium firefox-esr webkit2gtk-driver xvfb xfonts-terminus faketime gzip \
        python3 googletest
      command -v node >/dev/null || want nodejs
      command -v npm >/dev/null || want npm
      ;;
    *)
      echo "deps: unknown group $group (--test, --package, --cross, --fresh, --windows, --web," \
        "--lint)" >&2
      exit 2
      ;;
  esac
done

if ((list)); then
  printf '%s\n' "${wanted[@]}" | sort -u
  exit 0
fi

missing=()
for p in "${wanted[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "scripts/deps.sh: missing Debian packages ${missing[*]}; install them as root:" \
      "apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "installing with apt-get: ${missing[*]}" >&2
# One install of the project's at a time (CI runs some steps side by side, each asking for its
# packages): apt-get update does not wait for another's lock on the package lists as install
# waits for dpkg's.
lock=${TMPDIR:-/tmp}/quillborrow-deps.lock
if (: >>"$lock") 2>/dev/null; then
  exec 9>>"$lock"
  flock -w 1200 9 || echo "scripts/deps.sh: another install of the project's still runs" >&2
fi
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq >&2
# What the install prints on standard output is dpkg's progress; its errors come on standard
# error.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install \
  -y -qq "${missing[@]}" >/dev/null
