#!/usr/bin/env bash
# Windows compile check of the driver's code: every .cpp of UI/ and GDIUM/ is compiled (syntax
# only) with mingw-w64's own Windows headers in place of platform/include, so the driver sources
# stay buildable for Windows. windows_standins/ holds the two DirectDraw headers that Debian's
# winddi.h includes but the mingw-w64 packages do not ship.
#
# Usage: check_windows_compile.sh <source root> [compiler]
set -uo pipefail
root=${1:-.}
cxx=${2:-x86_64-w64-mingw32-g++}
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "windows compile check: $cxx is missing (scripts/deps installs it)" >&2
  exit 1
fi
cd "$root" || exit 1
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
flags=(-std=c++20 -DUNICODE -D_UNICODE -I"$here/windows_standins" -IGDIUM -IUI)
# The Windows headers every source starts with are parsed once, into a precompiled header that
# each compile takes in first; a source's own includes of them then cost nothing.
printf '#include <windows.h>\n#include <winddi.h>\n#include <winspool.h>\n' >"$log/windows_all.h"
if ! "$cxx" "${flags[@]}" -x c++-header "$log/windows_all.h" -o "$log/windows_all.h.gch" 2>"$log/pch.log"; then
  cat "$log/pch.log"
  echo "windows compile check: the Windows headers themselves do not compile"
  exit 1
fi
export cxx log
export flags_text="${flags[*]}"
# Four sources per shell, as many shells at once as there are processors; each source writes its
# own log.
find UI GDIUM -name '*.cpp' -print0 | sort -z |
  xargs -0 -P "$(nproc)" -n 4 sh -c '
    for f in "$@"; do
      out="$log/$(echo "$f" | tr / _).log"
      $cxx $flags_text -fsyntax-only -Winvalid-pch -include "$log/windows_all.h" "$f" >"$out" 2>&1 ||
        echo "$f" >>"$log/failed"
    done' sh
if [ -s "$log/failed" ]; then
  sort "$log/failed" | while read -r f; do
    echo "---- $f"
    grep -E "error|fatal" "$log/$(echo "$f" | tr / _).log" | head -n 5
  done
  echo "windows compile check: $(wc -l <"$log/failed") source(s) do not compile with the Windows headers"
  exit 1
fi
echo "windows compile check: $(find UI GDIUM -name '*.cpp' | wc -l) sources compile with the Windows headers"
