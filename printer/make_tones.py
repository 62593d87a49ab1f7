#!/usr/bin/env python3
"""Writes tones.rc: the three halftone tone tables of the KELV printers.

Each table is a 516-byte record stored as a resource of type 263:
  WORD  cell width w
  WORD  cell height h
  BYTE  tone curve[256]     input level -> level comparable with the thresholds
  BYTE  thresholds[256]     the first w x h hold the cell, row by row; rest 0

Threshold t of a cell: the cell becomes a printed dot for the grey levels
that the curve maps to t or above, so high thresholds print first. Ranks
0..n-1 are spread evenly over 0..254 as (2 rank + 1) x 255 / (2 n).

Run it from this folder after changing a table; tones.rc is checked in.
"""
import math

def bayer(n):
    m = [[0]]
    while len(m) < n:
        k = len(m)
        m = [[4 * m[i % k][j % k] + (0, 2, 3, 1)[(i // k) * 2 + (j // k)]
              for j in range(2 * k)] for i in range(2 * k)]
    return m

def clustered(n):
    # A round dot growing from the centre of the cell: the centre cells get the
    # highest ranks (they print first), the corners the lowest.
    c = (n - 1) / 2.0
    cells = [(i, j) for i in range(n) for j in range(n)]
    cells.sort(key=lambda p: (-((p[0] - c) ** 2 + (p[1] - c) ** 2),
                              math.atan2(p[0] - c, p[1] - c), p[0], p[1]))
    rank = [[0] * n for _ in range(n)]
    for r, (i, j) in enumerate(cells):
        rank[i][j] = r
    return rank

def thresholds(rank, n):
    count = n * n
    flat = [((2 * rank[i][j] + 1) * 255) // (2 * count) for i in range(n) for j in range(n)]
    return flat + [0] * (256 - count)

def curve(gamma):
    return [int(round(255.0 * (v / 255.0) ** gamma)) for v in range(256)]

TABLES = [
    (1, "16 x 16 dispersed dot, linear curve: text and graphics at every resolution",
     16, bayer(16), 1.0),
    (2, "12 x 12 clustered dot, 100 lines at 1200 dpi, curve 0.80 for dot gain",
     12, clustered(12), 0.80),
    (3, "8 x 8 clustered dot, 75 lines at 600 dpi, curve 0.87 for dot gain",
     8, clustered(8), 0.87),
]

def words(data):
    return ["0x%02X%02X" % (data[i + 1], data[i]) for i in range(0, len(data), 2)]

out = []
w = out.append
w("// Tone tables of the KELV colour page printers (InitDataFile1 of KELV.DAT).")
w("// Written by make_tones.py - change that script and run it again rather than")
w("// editing the numbers here.")
w("//")
w("// Each table is a resource of type 263 with 516 bytes: the cell width and")
w("// height (WORD each), 256 bytes of tone curve and 256 bytes of thresholds")
w("// (the first width x height of them, row by row). Numbers below are WORDs,")
w("// so each one carries two bytes, the first byte in its low half.")
w("")
w("LANGUAGE 9, 1")
w("")
for ident, text, n, rank, gamma in TABLES:
    cv = curve(gamma)
    th = thresholds(rank, n)
    assert cv[0] == 0 and cv[255] == 255 and all(a <= b for a, b in zip(cv, cv[1:]))
    assert len(cv) == 256 and len(th) == 256
    w("// Tone table %d: %s" % (ident, text))
    w("%d 263" % ident)
    w("BEGIN")
    w("    %d, %d," % (n, n))
    w("    // tone curve")
    cw = words(cv)
    for k in range(0, len(cw), 8):
        w("    " + ", ".join(cw[k:k + 8]) + ",")
    w("    // thresholds")
    tw = words(th)
    for k in range(0, len(tw), 8):
        last = k + 8 >= len(tw)
        w("    " + ", ".join(tw[k:k + 8]) + ("" if last else ","))
    w("END")
    w("")

w("1 VERSIONINFO")
w("FILEVERSION 1, 0, 7, 0")
w("PRODUCTVERSION 1, 0, 7, 0")
w("FILEOS 0x40004")
w("FILETYPE 2")
w("BEGIN")
w("    BLOCK \"StringFileInfo\"")
w("    BEGIN")
w("        BLOCK \"040904B0\"")
w("        BEGIN")
w("            VALUE \"FileDescription\", \"KELV printer tone tables\"")
w("            VALUE \"FileVersion\", \"1.0.7.0\"")
w("            VALUE \"OriginalFilename\", \"KVTONE.DLL\"")
w("        END")
w("    END")
w("    BLOCK \"VarFileInfo\"")
w("    BEGIN")
w("        VALUE \"Translation\", 0x409, 1200")
w("    END")
w("END")

with open("tones.rc", "w", newline="\r\n") as f:
    f.write("\n".join(out) + "\n")
