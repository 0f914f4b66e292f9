#!/usr/bin/env bash
# The man page is clean for both formatters (nothing from mandoc's lint at warning level, nothing
# from groff's warnings), and its header names the project's version.
#
#   tests/docs/check_man_page.sh docs/quillborrow.6 1.0.0
set -euo pipefail
page=$1
version=$2
fail() {
  echo "check_man_page: $*" >&2
  exit 1
}
messages=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc -Tlint: ${messages:-failed}"
[[ -z $messages ]] || fail "mandoc -Tlint: $messages"
messages=$(groff -man -ww -z "$page" 2>&1) || fail "groff: ${messages:-failed}"
[[ -z $messages ]] || fail "groff: $messages"
header=$(grep -m1 '^\.TH ' "$page")
[[ $header == ".TH QUILLBORROW 6 "*" \"Quillborrow 2000 $version\" "* ]] ||
  fail "the header '$header' does not name version $version"
echo "check_man_page: $page is clean"
