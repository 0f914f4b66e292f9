#!/usr/bin/env bash
# Makes the packages: the Debian package (build-deb/quillborrow_<version>_amd64.deb, from the
# presets "deb": the program in /usr/games with Debian's hardening flags) and, with --windows,
# the Windows zip (build-win/quillborrow-<version>-win64.zip, from the Windows build, the
# preset "zip"). Installs what a fresh Debian machine lacks for them. QB_WERROR=ON in the
# environment makes every warning an error.
#
#   scripts/package.sh              the .deb
#   scripts/package.sh --windows    the zip
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--windows" ]]; then
  scripts/deps.sh --windows
  preset=windows
  package=zip
else
  scripts/deps.sh --package
  preset=deb
  package=deb
fi
cmake --preset "$preset" -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
cpack --preset "$package"
