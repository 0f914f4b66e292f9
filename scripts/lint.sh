#!/usr/bin/env bash
# Lint, as CI runs it: every language in the tree, every finding an error. Nothing is rewritten
# (but with --fix) and nothing is compiled. Installs the tools when they are missing
# (scripts/deps.sh --lint, and the linter of the JavaScript from tests/web/package-lock.json).
#
#   C++        clang-format (.clang-format) over every source and header git tracks; the
#              unit tests' suites named after their units; clang-tidy (.clang-tidy) over the
#              sources of three builds: the Linux build (build-tidy/, configured with
#              clang++), the Windows build (build-win/'s commands for clang++ with the
#              MinGW-w64 target and headers) and the web build's emscripten-only sources
#              (build-web/'s commands for clang++ with emscripten's target and headers)
#   CMake      cmake-format (.cmake-format.json) over every CMakeLists.txt and *.cmake
#   shell      shellcheck over every shell script (by its first line)
#   Python     flake8 (.flake8) over every *.py
#   JavaScript ESLint (tests/web/eslint.config.mjs) over every *.js and *.mjs
#
#   scripts/lint.sh          check
#   scripts/lint.sh --fix    rewrite the C++ and CMake files in their layouts, then check
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --lint

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
mapfile -t cmake_files < <(git ls-files -- 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
mapfile -t python_files < <(git ls-files -- '*.py')
mapfile -t javascript_files < <(git ls-files -- '*.js' '*.mjs')
shell_files=()
while IFS= read -r file; do
  [[ -f "$file" ]] && head -n1 "$file" | grep -qE '^#!.*\b(ba)?sh\b' && shell_files+=("$file")
done < <(git ls-files)

if [[ "${1:-}" == "--fix" ]]; then
  clang-format -i "${sources[@]}"
  cmake-format -i "${cmake_files[@]}"
fi

echo "lint: clang-format over ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"

# Every unit test's suite is named after the unit it tests, so that `ctest -R <Unit>` finds its
# tests: a suite in tests/<folder>/<unit>_test.cpp begins with <unit> in UpperCamelCase
# (text_file_test.cpp: TextFile, TextFileHoldBack). The whole program's tests (tests/process,
# tests/wine) are named after what they put the program through.
echo "lint: the unit tests' suite names"
misnamed=0
while IFS= read -r file; do
  unit=$(basename "$file" _test.cpp | sed -E 's/(^|_)([a-z0-9])/\U\2/g')
  while IFS=: read -r line suite; do
    if [[ "$suite" != "$unit"* ]]; then
      echo "$file:$line: suite $suite is not named after its unit ($unit...)" >&2
      misnamed=1
    fi
  done < <(grep -noE '^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\([A-Za-z0-9_]+' "$file" |
    sed -E 's/^([0-9]+):[A-Z_]+\(/\1:/')
done < <(git ls-files -- 'tests/*_test.cpp' ':!tests/process/' ':!tests/wine/')
((misnamed == 0))

echo "lint: cmake-format over ${#cmake_files[@]} files"
cmake-format --check "${cmake_files[@]}"

echo "lint: shellcheck over ${#shell_files[@]} scripts"
shellcheck "${shell_files[@]}"

echo "lint: flake8 over ${#python_files[@]} files"
flake8 "${python_files[@]}"

echo "lint: ESLint over ${#javascript_files[@]} files"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
tests/web/node_modules/.bin/eslint --config tests/web/eslint.config.mjs --max-warnings 0 \
  "${javascript_files[@]}"

# clang-tidy over the compile commands in `directory`, for the project's own sources whose
# path matches `files` (a regular expression); its log in `directory`/tidy.log.
tidy() {
  local directory=$1 files=$2
  run-clang-tidy -p "$directory" -quiet -j "$(nproc)" "$files" >"$directory/tidy.log" 2>&1 || {
    grep -E "(warning|error):" "$directory/tidy.log" | sort -u >&2 || cat "$directory/tidy.log" >&2
    echo "lint: clang-tidy found the above (the whole log: $directory/tidy.log)" >&2
    exit 1
  }
}

# The compile commands of a cross build (`from`/compile_commands.json) with clang++ and
# `flags` in place of the build's compiler, in `to`/compile_commands.json: clang-tidy reads
# them as that compiler would compile them, with the target's headers.
retarget() {
  local from=$1 to=$2
  shift 2
  mkdir -p "$to"
  python3 - "$from/compile_commands.json" "$to/compile_commands.json" "$@" <<'EOF'
import json
import shlex
import sys

source, target, flags = sys.argv[1], sys.argv[2], sys.argv[3:]
with open(source) as f:
    commands = json.load(f)
for command in commands:
    arguments = command.pop("arguments", None) or shlex.split(command.pop("command"))
    command["arguments"] = ["clang++", *flags, *arguments[1:]]
with open(target, "w") as f:
    json.dump(commands, f, indent=1)
EOF
}

# The Linux build's sources: everything but the Windows host and the two sources of the web
# host that need emscripten.
cmake --preset tidy >/dev/null
echo "lint: clang-tidy over the Linux build's sources"
tidy build-tidy "$PWD/(bench|console|generator|platform|runtime|tests)/"

# The Windows build's own sources (its host, its tests, the console reader of the wine tests),
# with the MinGW-w64 compiler's C++ library; warnings of GCC's that clang lacks are no finding.
cmake --preset windows >/dev/null
mingw_cxx=$(find /usr/lib/gcc/x86_64-w64-mingw32 -maxdepth 1 -name '*-posix' | sort | tail -n1)/include/c++
retarget build-win build-tidy-windows --target=x86_64-w64-mingw32 -Wno-unknown-warning-option \
  -isystem "$mingw_cxx" -isystem "$mingw_cxx/x86_64-w64-mingw32" -isystem "$mingw_cxx/backward"
echo "lint: clang-tidy over the Windows build's sources"
tidy build-tidy-windows "$PWD/(platform/windows|tests/platform/windows|tests/wine)/"

# The web build's sources that only emscripten compiles (the bridge to the page's worker and
# the host), with emscripten's target, definitions and headers (em++ --cflags, less its
# options for the code generator).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake --preset web >/dev/null
mapfile -t emscripten_flags < <(em++ --cflags | python3 -c '
import shlex, sys
flags = shlex.split(sys.stdin.read())
kept = []
while flags:
    flag = flags.pop(0)
    if flag == "-mllvm":
        flags.pop(0)
    else:
        kept.append(flag)
print("\n".join(kept))')
retarget build-web build-tidy-web "${emscripten_flags[@]}"
echo "lint: clang-tidy over the web build's emscripten-only sources"
tidy build-tidy-web "$PWD/platform/web/(page_bridge|web_host)\.cpp"

echo "lint: clean"
