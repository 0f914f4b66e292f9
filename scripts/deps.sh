#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building (and, with --test, for testing; with
# --package, for making and checking the Debian package; with --windows, for the Windows build
# and its tests under wine; with --web, for the web build and its tests in a browser; with
# --lint, for scripts/lint.sh).
set -euo pipefail

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
updated=0
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  if ((updated == 0)); then
    $SUDO apt-get -o DPkg::Lock::Timeout=300 update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
    "${missing[@]}" >/dev/null
}

# gettext: msgfmt compiles the Finnish messages (po/) that every build installs.
install_missing cmake ninja-build g++ make gettext
if [[ "${1:-}" == "--test" ]]; then
  # locales: the tests make a Latin-1 locale of their own with localedef.
  # python3: the check of the word lists (scripts/check_kamat.py) is one of the tests.
  install_missing libgtest-dev libbenchmark-dev tmux libvterm-dev clang locales python3
  # The man page's check reads it with both formatters; the README's picture is drawn with
  # Debian's Python imaging library and a font that has every code page 437 glyph.
  install_missing mandoc groff-base python3-pil fonts-dejavu-core fontconfig
  # The write-behind tests make ext4 images on loop devices (mkfs.ext4, e2fsck, losetup, mount):
  # of priority required on Debian, but not essential, so a slim image may lack them.
  install_missing e2fsprogs mount
  # The installed program's tests: man finds the Finnish page, each shell completes the options
  # (bash with bash-completion), localedef makes the Finnish locales.
  install_missing man-db bash-completion zsh fish
  # The sanitizer and fuzzer runtime of the clang installed (14 on Debian 12, 19 on Debian 13).
  clang_major=$(clang -dumpversion | cut -d. -f1)
  install_missing "libclang-rt-${clang_major}-dev"
elif [[ "${1:-}" == "--package" ]]; then
  # cpack's Debian generator finds the dependencies with dpkg-shlibdeps (dpkg-dev), telling the
  # program's files by file(1); lintian checks the package.
  install_missing dpkg-dev file lintian
elif [[ "${1:-}" == "--lint" ]]; then
  # clang-format and clang-tidy (with run-clang-tidy); clang++ and the headers of the tests'
  # and benchmarks' libraries for the compile commands that clang-tidy reads, also the
  # Windows build's (MinGW-w64's headers, GoogleTest's sources) and the web build's
  # (emscripten's); cmake-format, shellcheck and flake8 for the CMake files, the shell scripts
  # and the Python; Node and npm for ESLint (tests/web/package-lock.json).
  install_missing clang-format clang-tidy clang libgtest-dev libbenchmark-dev libvterm-dev \
    g++-mingw-w64-x86-64-posix googletest emscripten cmake-format shellcheck flake8
  command -v node >/dev/null || install_missing nodejs
  command -v npm >/dev/null || install_missing npm
elif [[ "${1:-}" == "--windows" ]]; then
  install_missing libgtest-dev googletest tmux python3 g++-mingw-w64-x86-64-posix wine wine64
elif [[ "${1:-}" == "--web" ]]; then
  # emscripten builds the program; chromium and firefox-esr run the page's tests, and WebKitGTK
  # (webkit2gtk-driver, under a virtual X server) runs its WebKit set; xfonts-terminus has the font
  # the page's is made from; faketime holds the clock still for the runs compared with the
  # native program's; python3 serves the page without the isolation headers in a test;
  # googletest's sources build the unit tests that run under Node. Node (with npm) may come from
  # elsewhere than Debian: only a missing node or npm command is installed.
  install_missing emscripten chromium firefox-esr webkit2gtk-driver xvfb xfonts-terminus faketime \
    gzip python3 googletest
  command -v node >/dev/null || install_missing nodejs
  command -v npm >/dev/null || install_missing npm
fi
