#!/usr/bin/env bash
# Gathers the program's own words from the sources into po/quillborrow.pot and merges them
# into every language's catalogue (po/<language>.po), for its translator to fill in: the
# texts given to translated(), translatedProgramText(), the plural forms and the texts marked
# translatable(), and every text of platform/refusal_reasons.h (the hosts' reasons of their
# own making). The test Messages.CatalogueCoversTheSources checks the same gathering.
#
#   po/update.sh
set -euo pipefail
cd "$(dirname "$0")/.."
po/gather.sh po/quillborrow.pot
for catalogue in po/*.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching "$catalogue" po/quillborrow.pot
done
