#!/usr/bin/env bash
# `make print`: install the driver into a fresh machine folder and print the sample test page.
# Fails (non-zero, saying what is missing) when the build tree lacks the host or a library the
# print needs, or when the print writes no job: "nothing printed" is never a success.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: make-print.sh BUILD-TREE OUTPUT-FILE" >&2
  exit 2
fi
build=$1; prn=$2

fail() {
  echo "make print: $*; nothing printed." >&2
  exit 1
}

host="$build/tools/printhost/printhost"
[ -x "$host" ] || fail "printhost is not built ($host is missing): build the tree first"
# The platform printhost runs on, and the driver's two libraries it installs.
for lib in lib/libplatform.so lib/KELV_UI.DLL lib/KELV_UM.DLL; do
  [ -f "$build/$lib" ] || fail "the library $lib is not built ($build/$lib is missing): build the tree first"
done

mkdir -p "$(dirname "$prn")"
machine="$(dirname "$prn")/machine"
rm -rf "$machine"
# An old job file must not pass for the new one.
rm -f "$prn"
"$host" --machine "$machine" install || fail "printhost could not install the driver"
"$host" --machine "$machine" print --test-page -o "$prn" || fail "printhost could not print the test page"
[ -s "$prn" ] || fail "printhost wrote no job to $prn"
echo "test page written to $prn (machine folder: $machine)"
