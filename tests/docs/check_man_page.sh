#!/usr/bin/env bash
# The man page is clean for both formatters (nothing from mandoc's lint at warning level, nothing
# from groff's warnings), and its header names the project's version. A translation, given the
# page it translates, also names the same options and has as many sections and entries.
#
#   tests/docs/check_man_page.sh docs/quillborrow.6 1.0.0
#   tests/docs/check_man_page.sh docs/quillborrow.fi.6 1.0.0 docs/quillborrow.6
set -euo pipefail
page=$1
version=$2
original=${3:-}
fail() {
  echo "check_man_page: $*" >&2
  exit 1
}
messages=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc -Tlint: ${messages:-failed}"
[[ -z $messages ]] || fail "mandoc -Tlint: $messages"
messages=$(groff -k -man -ww -z "$page" 2>&1) || fail "groff: ${messages:-failed}"
[[ -z $messages ]] || fail "groff: $messages"
header=$(grep -m1 '^\.TH ' "$page")
[[ $header == ".TH QUILLBORROW 6 "*" \"Quillborrow 2000 $version\" "* ]] ||
  fail "the header '$header' does not name version $version"
if [[ -n $original ]]; then
  options() { grep -o '\\-\\-[a-z\\-]*[a-z]' "$1" | sort -u; }
  [[ $(options "$page") == "$(options "$original")" ]] ||
    fail "the options differ from $original's: $(diff <(options "$original") <(options "$page") | tr '\n' ' ')"
  for request in .SH .TP .TQ .EX; do
    [[ $(grep -c "^\\$request" "$page") == $(grep -c "^\\$request" "$original") ]] ||
      fail "a number of $request other than $original's"
  done
fi
echo "check_man_page: $page is clean"
