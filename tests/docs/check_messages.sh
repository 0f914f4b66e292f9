#!/usr/bin/env bash
# Every language's catalogue covers the program's own words as the sources have them now:
# the words gathered afresh (po/gather.sh) are all in it and translated (msgcmp), and msgfmt
# finds its format strings matching the English ones (--check).
#
#   tests/docs/check_messages.sh SOURCE_DIR
set -euo pipefail
cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
po/gather.sh "$work/quillborrow.pot"
for catalogue in po/*.po; do
  msgcmp "$catalogue" "$work/quillborrow.pot" ||
    { echo "check_messages: $catalogue lacks the words above (po/update.sh)" >&2; exit 1; }
  msgfmt --check -o /dev/null "$catalogue"
  # No translation left fuzzy or empty.
  left=$(msgattrib --only-fuzzy --no-obsolete "$catalogue"; msgattrib --untranslated --no-obsolete "$catalogue")
  [[ -z $left ]] || { echo "check_messages: $catalogue has fuzzy or empty translations" >&2; exit 1; }
  echo "check_messages: $catalogue covers the sources"
done
