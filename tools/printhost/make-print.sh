#!/usr/bin/env bash
# `make print`: install the driver into a fresh machine folder and print the sample test page.
set -euo pipefail
build=$1; prn=$2
host="$build/tools/printhost/printhost"
if [ ! -x "$host" ]; then
  echo "printhost is not built yet: nothing printed." >&2
  exit 0
fi
if [ ! -f "$build/lib/KELV_UM.DLL" ] || [ ! -f "$build/lib/KELV_UI.DLL" ]; then
  echo "the driver libraries are not built yet: nothing printed." >&2
  exit 0
fi
mkdir -p "$(dirname "$prn")"
machine="$(dirname "$prn")/machine"
rm -rf "$machine"
"$host" --machine "$machine" install
"$host" --machine "$machine" print --test-page -o "$prn"
echo "test page written to $prn (machine folder: $machine)"
