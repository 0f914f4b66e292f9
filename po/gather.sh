#!/usr/bin/env bash
# The program's own words, gathered from the sources into the template OUT (see po/update.sh).
#
#   po/gather.sh OUT
set -euo pipefail
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
common=(--from-code=UTF-8 --package-name=quillborrow --package-version=1.0.0
  --msgid-bugs-address=authors@quillborrow.example
  --copyright-holder="the Quillborrow 2000 authors" --add-comments=TRANSLATORS: --sort-by-file)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sources=()
for source in generator/*.cpp runtime/*.cpp console/*.cpp platform/*.cpp platform/linux/*.cpp \
  platform/posix/*.cpp; do
  [[ -e $source ]] && sources+=("$source")
done
xgettext --language=C++ "${common[@]}" --keyword=translated --keyword=translatedProgramText \
  --keyword=translatable --keyword=translatedPlural:1,2 --keyword=translatedProgramPlural:1,2 \
  -o "$work/called.pot" "${sources[@]}"
xgettext --language=C++ "${common[@]}" --extract-all -o "$work/reasons.pot" \
  platform/refusal_reasons.h
msgcat --sort-by-file -o "$out" "$work/called.pot" "$work/reasons.pot"
