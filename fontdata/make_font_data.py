#!/usr/bin/env python3
"""Builds the resources of the resident-font data files KELV_F00 and TRAX_F00.

The printer's 85 resident fonts are described by the metrics of real fonts: the URW base-35 AFM
files for the PostScript-class faces and Liberation and DejaVu TrueType files for the others
(their horizontal metrics, bounding box, heights and line metrics, read here from the files'
own tables). Typeface numbers and symbol sets are those of the PCL typeface list.

Writes into OUT_DIR:
  font_directory.bin        resource type 272 id 1 (the font directory)
  alt_font_directory.bin    resource type 373 id 2 (the alternate directory)
  metrics_<id>.bin          resource type 258, one per font (DeviceFontMetrics)
  font_resources.rc         the script that names them, included by the libraries' scripts

usage: make_font_data.py FONT_ROOT OUT_DIR
"""
import math
import os
import struct
import sys

# ---------------------------------------------------------------------------------------------
# The fonts, in directory order: name, source file (under FONT_ROOT), weight flag, style flags,
# PCL typeface number, symbol set, family name, pitch-and-family byte.

URW = "type1/urw-base35/"
LIB = "truetype/liberation2/"
LIBN = "truetype/liberation/"
DJV = "truetype/dejavu/"

# DeviceFontEntry flags
PROPORTIONAL = 0x80
FIXED_SIZE = 0x200
LISTED = 0x800
LOOK_ALIKE = 0x4000
LIGHT, DEMI, BOLD, EXTRA_BOLD = 0x10, 0x20, 0x400, 0x1000
# DeviceFontEntry style flags
ITALIC = 0x200
CONDENSED = 0x4000
CONDENSED_ITALIC = 0x8000
FIXED_16_67_PITCH = 0x40

# jWinPitchAndFamily
FIXED, VARIABLE = 1, 2
ROMAN, SWISS, MODERN, SCRIPT, DECORATIVE = 0x10, 0x20, 0x30, 0x40, 0x50


FONTS = [
    # name, source, weight, style, typeface, symbol set, family, pitch and family
    ("AvantGarde Demi", URW + "URWGothic-Demi.afm", DEMI, 0, 24607, "19U", "AvantGarde", SWISS),
    ("AvantGarde", URW + "URWGothic-Book.afm", 0, 0, 24607, "19U", "AvantGarde", SWISS),
    ("Bookman", URW + "URWBookman-Light.afm", LIGHT, 0, 24623, "19U", "Bookman", ROMAN),
    ("Bookman Italic", URW + "URWBookman-LightItalic.afm", LIGHT, ITALIC, 24623, "19U", "Bookman", ROMAN),
    ("Bookman Demi", URW + "URWBookman-Demi.afm", DEMI, 0, 24623, "19U", "Bookman", ROMAN),
    ("Bookman Demi Italic", URW + "URWBookman-DemiItalic.afm", DEMI, ITALIC, 24623, "19U", "Bookman", ROMAN),
    ("AvantGarde Oblique", URW + "URWGothic-BookOblique.afm", 0, ITALIC, 24607, "19U", "AvantGarde", SWISS),
    ("AvantGarde Demi Oblique", URW + "URWGothic-DemiOblique.afm", DEMI, ITALIC, 24607, "19U", "AvantGarde", SWISS),
    ("Helvetica-Narrow", URW + "NimbusSansNarrow-Regular.afm", 0, CONDENSED, 24580, "19U", "Helvetica-Narrow", SWISS),
    ("Helvetica-Narrow Oblique", URW + "NimbusSansNarrow-Oblique.afm", 0, CONDENSED_ITALIC, 24580, "19U", "Helvetica-Narrow", SWISS),
    ("Helvetica-Narrow Bold", URW + "NimbusSansNarrow-Bold.afm", BOLD, CONDENSED, 24580, "19U", "Helvetica-Narrow", SWISS),
    ("Helvetica-Narrow Bold Oblique", URW + "NimbusSansNarrow-BoldOblique.afm", BOLD, CONDENSED_ITALIC, 24580, "19U", "Helvetica-Narrow", SWISS),
    ("NewCenturySchlbk", URW + "C059-Roman.afm", 0, 0, 24703, "19U", "NewCenturySchlbk", ROMAN),
    ("NewCenturySchlbk Italic", URW + "C059-Italic.afm", 0, ITALIC, 24703, "19U", "NewCenturySchlbk", ROMAN),
    ("NewCenturySchlbk Bold", URW + "C059-Bold.afm", BOLD, 0, 24703, "19U", "NewCenturySchlbk", ROMAN),
    ("NewCenturySchlbk Bold Italic", URW + "C059-BdIta.afm", BOLD, ITALIC, 24703, "19U", "NewCenturySchlbk", ROMAN),
    ("Palatino", URW + "P052-Roman.afm", 0, 0, 24591, "19U", "Palatino", ROMAN),
    ("Palatino Italic", URW + "P052-Italic.afm", 0, ITALIC, 24591, "19U", "Palatino", ROMAN),
    ("Palatino Bold", URW + "P052-Bold.afm", BOLD, 0, 24591, "19U", "Palatino", ROMAN),
    ("Palatino Bold Italic", URW + "P052-BoldItalic.afm", BOLD, ITALIC, 24591, "19U", "Palatino", ROMAN),
    ("ZapfChancery", URW + "Z003-MediumItalic.afm", 0, ITALIC, 45099, "19U", "ZapfChancery", SCRIPT),
    ("CourierPS", URW + "NimbusMonoPS-Regular.afm", 0, 0, 24579, "19U", "CourierPS", MODERN),
    ("CourierPS Oblique", URW + "NimbusMonoPS-Italic.afm", 0, ITALIC, 24579, "19U", "CourierPS", MODERN),
    ("CourierPS Bold", URW + "NimbusMonoPS-Bold.afm", BOLD, 0, 24579, "19U", "CourierPS", MODERN),
    ("CourierPS Bold Oblique", URW + "NimbusMonoPS-BoldItalic.afm", BOLD, ITALIC, 24579, "19U", "CourierPS", MODERN),
    ("Helvetica", URW + "NimbusSans-Regular.afm", 0, 0, 24580, "19U", "Helvetica", SWISS),
    ("Helvetica Oblique", URW + "NimbusSans-Italic.afm", 0, ITALIC, 24580, "19U", "Helvetica", SWISS),
    ("Helvetica Bold", URW + "NimbusSans-Bold.afm", BOLD, 0, 24580, "19U", "Helvetica", SWISS),
    ("Helvetica Bold Oblique", URW + "NimbusSans-BoldItalic.afm", BOLD, ITALIC, 24580, "19U", "Helvetica", SWISS),
    ("Times", URW + "NimbusRoman-Regular.afm", 0, 0, 25093, "19U", "Times", ROMAN),
    ("Times Italic", URW + "NimbusRoman-Italic.afm", 0, ITALIC, 25093, "19U", "Times", ROMAN),
    ("Times Bold", URW + "NimbusRoman-Bold.afm", BOLD, 0, 25093, "19U", "Times", ROMAN),
    ("Times Bold Italic", URW + "NimbusRoman-BoldItalic.afm", BOLD, ITALIC, 25093, "19U", "Times", ROMAN),
    ("Coronet", DJV + "DejaVuSerif-Italic.ttf", 0, ITALIC, 4116, "19U", "Coronet", SCRIPT),
    ("Clarendon Condensed", DJV + "DejaVuSerifCondensed-Bold.ttf", BOLD, CONDENSED, 4140, "19U", "Clarendon Condensed", ROMAN),
    ("Antique Olive", DJV + "DejaVuSans.ttf", 0, 0, 4168, "19U", "Antique Olive", SWISS),
    ("Antique Olive Italic", DJV + "DejaVuSans-Oblique.ttf", 0, ITALIC, 4168, "19U", "Antique Olive", SWISS),
    ("Antique Olive Bold", DJV + "DejaVuSans-Bold.ttf", BOLD, 0, 4168, "19U", "Antique Olive", SWISS),
    ("Antiqe Olvive Bold Italic", DJV + "DejaVuSans-BoldOblique.ttf", BOLD, ITALIC, 4168, "19U", "Antique Olive", SWISS),
    ("Garamond", DJV + "DejaVuSerif.ttf", 0, 0, 4197, "19U", "Garamond", ROMAN),
    ("Garamond Kursiv", DJV + "DejaVuSerif-Italic.ttf", 0, ITALIC, 4197, "19U", "Garamond", ROMAN),
    ("Garamond Halbfett", DJV + "DejaVuSerif-Bold.ttf", BOLD, 0, 4197, "19U", "Garamond", ROMAN),
    ("Garamond Kursiv Halbfett", DJV + "DejaVuSerif-BoldItalic.ttf", BOLD, ITALIC, 4197, "19U", "Garamond", ROMAN),
    ("CG Times", LIB + "LiberationSerif-Regular.ttf", 0, 0, 4101, "19U", "CG Times", ROMAN),
    ("CG Times Italic", LIB + "LiberationSerif-Italic.ttf", 0, ITALIC, 4101, "19U", "CG Times", ROMAN),
    ("CG Times Bold", LIB + "LiberationSerif-Bold.ttf", BOLD, 0, 4101, "19U", "CG Times", ROMAN),
    ("CG Times Bold Italic", LIB + "LiberationSerif-BoldItalic.ttf", BOLD, ITALIC, 4101, "19U", "CG Times", ROMAN),
    ("CG Omega", DJV + "DejaVuSansCondensed.ttf", 0, 0, 4113, "19U", "CG Omega", SWISS),
    ("CG Omega Italic", DJV + "DejaVuSansCondensed-Oblique.ttf", 0, ITALIC, 4113, "19U", "CG Omega", SWISS),
    ("CG Omega Bold", DJV + "DejaVuSansCondensed-Bold.ttf", BOLD, 0, 4113, "19U", "CG Omega", SWISS),
    ("CG Omega Bold Italic", DJV + "DejaVuSansCondensed-BoldOblique.ttf", BOLD, ITALIC, 4113, "19U", "CG Omega", SWISS),
    ("Albertus Medium", DJV + "DejaVuSerifCondensed.ttf", DEMI, 0, 4362, "19U", "Albertus", ROMAN),
    ("Albertus Extra Bold", DJV + "DejaVuSerifCondensed-Bold.ttf", EXTRA_BOLD, 0, 4362, "19U", "Albertus", ROMAN),
    ("Letter Gothic", DJV + "DejaVuSansMono.ttf", 0, 0, 4102, "19U", "Letter Gothic", MODERN),
    ("Letter Gothic Italic", DJV + "DejaVuSansMono-Oblique.ttf", 0, ITALIC, 4102, "19U", "Letter Gothic", MODERN),
    ("Letter Gothic Bold", DJV + "DejaVuSansMono-Bold.ttf", BOLD, 0, 4102, "19U", "Letter Gothic", MODERN),
    ("Letter Gothic Bold Italic", DJV + "DejaVuSansMono-BoldOblique.ttf", BOLD, ITALIC, 4102, "19U", "Letter Gothic", MODERN),
    ("Courier", LIB + "LiberationMono-Regular.ttf", 0, 0, 4099, "19U", "Courier", MODERN),
    ("Courier Italic", LIB + "LiberationMono-Italic.ttf", 0, ITALIC, 4099, "19U", "Courier", MODERN),
    ("Courier Bold", LIB + "LiberationMono-Bold.ttf", BOLD, 0, 4099, "19U", "Courier", MODERN),
    ("Courier Bold Italic", LIB + "LiberationMono-BoldItalic.ttf", BOLD, ITALIC, 4099, "19U", "Courier", MODERN),
    ("Univers", LIB + "LiberationSans-Regular.ttf", 0, 0, 4148, "19U", "Univers", SWISS),
    ("Univers Italic", LIB + "LiberationSans-Italic.ttf", 0, ITALIC, 4148, "19U", "Univers", SWISS),
    ("Univers Bold", LIB + "LiberationSans-Bold.ttf", BOLD, 0, 4148, "19U", "Univers", SWISS),
    ("Univers Bold Italic", LIB + "LiberationSans-BoldItalic.ttf", BOLD, ITALIC, 4148, "19U", "Univers", SWISS),
    ("Univers Condensed", LIBN + "LiberationSansNarrow-Regular.ttf", 0, CONDENSED, 4148, "19U", "Univers Condensed", SWISS),
    ("Univers Condensed Bold", LIBN + "LiberationSansNarrow-Bold.ttf", BOLD, CONDENSED, 4148, "19U", "Univers Condensed", SWISS),
    ("Univers Condensed Italic", LIBN + "LiberationSansNarrow-Italic.ttf", 0, CONDENSED_ITALIC, 4148, "19U", "Univers Condensed", SWISS),
    ("Univers Condensed Bold Italic", LIBN + "LiberationSansNarrow-BoldItalic.ttf", BOLD, CONDENSED_ITALIC, 4148, "19U", "Univers Condensed", SWISS),
    ("Marigold", DJV + "DejaVuSerifCondensed-Italic.ttf", 0, ITALIC, 4297, "19U", "Marigold", SCRIPT),
    ("OCR-A", DJV + "DejaVuSansMono.ttf", 0, 0, 4104, "0O", "OCR-A", MODERN),
    ("OCR-B", DJV + "DejaVuSansMono.ttf", 0, 0, 4105, "1O", "OCR-B", MODERN),
    ("Line Printer", DJV + "DejaVuSansMono.ttf", 0, FIXED_16_67_PITCH, 0, "19U", "Line Printer", MODERN),
    ("ZapfDingbats", URW + "D050000L.afm", 0, 0, 45101, "14L", "ZapfDingbats", DECORATIVE),
    ("SymbolPS", URW + "StandardSymbolsPS.afm", 0, 0, 45358, "19M", "SymbolPS", DECORATIVE),
    ("Wingdings", URW + "D050000L.afm", 0, 0, 31402, "579L", "Wingdings", DECORATIVE),
    ("Symbol", URW + "StandardSymbolsPS.afm", 0, 0, 16686, "19M", "Symbol", DECORATIVE),
    ("Times New", LIB + "LiberationSerif-Regular.ttf", 0, 0, 16901, "19U", "Times New", ROMAN),
    ("Times New Italic", LIB + "LiberationSerif-Italic.ttf", 0, ITALIC, 16901, "19U", "Times New", ROMAN),
    ("Times New Bold", LIB + "LiberationSerif-Bold.ttf", BOLD, 0, 16901, "19U", "Times New", ROMAN),
    ("Times New Bold Italic", LIB + "LiberationSerif-BoldItalic.ttf", BOLD, ITALIC, 16901, "19U", "Times New", ROMAN),
    ("Arial", LIB + "LiberationSans-Regular.ttf", 0, 0, 16602, "19U", "Arial", SWISS),
    ("Arial Italic", LIB + "LiberationSans-Italic.ttf", 0, ITALIC, 16602, "19U", "Arial", SWISS),
    ("Arial Bold", LIB + "LiberationSans-Bold.ttf", BOLD, 0, 16602, "19U", "Arial", SWISS),
    ("Arial Bold Italic", LIB + "LiberationSans-BoldItalic.ttf", BOLD, ITALIC, 16602, "19U", "Arial", SWISS),
]

# Fixed-pitch faces (no proportional flag, constant width).
FIXED_PITCH = {"CourierPS", "Letter Gothic", "Courier", "OCR-A", "OCR-B", "Line Printer"}
# Faces whose codes are the font's own encoding rather than code page 1252.
SYMBOL_ENCODED = {"ZapfDingbats", "SymbolPS", "Wingdings", "Symbol"}
# The look-alikes of Windows TrueType fonts: the last ten fonts.
LOOK_ALIKE_FROM = 75

# Metrics resource ids: 2..74 for the first 73 fonts, 83..94 for the last 12.
def metrics_id(index):
    return 2 + index if index < 73 else 83 + (index - 73)


# ---------------------------------------------------------------------------------------------
# Code page 1252: its codes 0x80..0x9F (the others are Latin-1), and PostScript glyph names of
# the codes 0x20..0xFF for the AFM files.

CP1252_HIGH = {
    0x80: 0x20AC, 0x82: 0x201A, 0x83: 0x0192, 0x84: 0x201E, 0x85: 0x2026, 0x86: 0x2020,
    0x87: 0x2021, 0x88: 0x02C6, 0x89: 0x2030, 0x8A: 0x0160, 0x8B: 0x2039, 0x8C: 0x0152,
    0x8E: 0x017D, 0x91: 0x2018, 0x92: 0x2019, 0x93: 0x201C, 0x94: 0x201D, 0x95: 0x2022,
    0x96: 0x2013, 0x97: 0x2014, 0x98: 0x02DC, 0x99: 0x2122, 0x9A: 0x0161, 0x9B: 0x203A,
    0x9C: 0x0153, 0x9E: 0x017E, 0x9F: 0x0178,
}


def cp1252_to_unicode(code):
    if 0x80 <= code <= 0x9F:
        return CP1252_HIGH.get(code)
    return code


GLYPH_NAMES_1252 = (
    # 0x20
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright "
    "asterisk plus comma hyphen period slash zero one two three four five six seven eight nine "
    "colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W "
    "X Y Z bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k l "
    "m n o p q r s t u v w x y z braceleft bar braceright asciitilde - "
    # 0x80
    "Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand "
    "Scaron guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft quotedblright bullet "
    "endash emdash tilde trademark scaron guilsinglright oe - zcaron Ydieresis "
    # 0xA0
    "space exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine "
    "guillemotleft logicalnot hyphen registered macron degree plusminus twosuperior threesuperior "
    "acute mu paragraph periodcentered cedilla onesuperior ordmasculine guillemotright onequarter "
    "onehalf threequarters questiondown "
    # 0xC0
    "Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex "
    "Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde "
    "Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls "
    # 0xE0
    "agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave eacute ecircumflex "
    "edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute ocircumflex otilde "
    "odieresis divide oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis"
).split()
assert len(GLYPH_NAMES_1252) == 224


# ---------------------------------------------------------------------------------------------
# Sources read into one common form (all values in 1000 units to the em).

class Metrics:
    widths = None        # 256 advance widths by code
    bbox = None          # (xMin, yMin, xMax, yMax)
    ascender = descender = line_gap = 0
    win_ascent = win_descent = 0
    cap_height = x_height = 0
    underline_position = underline_thickness = 0
    strikeout_position = strikeout_size = 0
    italic_angle = 0.0   # degrees, negative leans right
    average_width = 0
    vendor = b"    "
    panose = bytes(10)
    subscript = (650, 600, 0, 75)     # x size, y size, x offset, y offset
    superscript = (650, 600, 0, 350)


def read_afm(path, symbol_encoded):
    m = Metrics()
    by_name, by_code = {}, {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            key = words[0]
            if key == "FontBBox":
                m.bbox = tuple(int(round(float(v))) for v in words[1:5])
            elif key == "CapHeight":
                m.cap_height = int(round(float(words[1])))
            elif key == "XHeight":
                m.x_height = int(round(float(words[1])))
            elif key == "Ascender":
                m.ascender = int(round(float(words[1])))
            elif key == "Descender":
                m.descender = int(round(float(words[1])))
            elif key == "UnderlinePosition":
                m.underline_position = int(round(float(words[1])))
            elif key == "UnderlineThickness":
                m.underline_thickness = int(round(float(words[1])))
            elif key == "ItalicAngle":
                m.italic_angle = float(words[1])
            elif key == "C":
                fields = {}
                for part in line.split(";"):
                    p = part.split()
                    if p:
                        fields[p[0]] = p[1:]
                code = int(fields["C"][0])
                width = int(round(float(fields["WX"][0])))
                name = fields["N"][0]
                box = tuple(int(round(float(v))) for v in fields.get("B", ["0"] * 4))
                by_name[name] = (width, box)
                if code >= 0:
                    by_code[code] = (width, box)
    widths = [0] * 256
    for code in range(32, 256):
        if symbol_encoded:
            found = by_code.get(code)
        else:
            name = GLYPH_NAMES_1252[code - 32]
            found = by_name.get(name) if name != "-" else None
        if found:
            widths[code] = found[0]
    m.widths = widths
    # The URW files leave Ascender and Descender 0: take them from the letters that reach them.
    if m.ascender == 0:
        m.ascender = by_name.get("d", (0, (0, 0, 0, m.bbox[3])))[1][3]
    if m.descender == 0:
        m.descender = by_name.get("p", (0, (0, m.bbox[1], 0, 0)))[1][1]
    if m.cap_height == 0:
        m.cap_height = by_name.get("H", (0, (0, 0, 0, m.ascender)))[1][3]
    if m.x_height == 0:
        m.x_height = by_name.get("x", (0, (0, 0, 0, m.cap_height * 2 // 3)))[1][3]
    m.win_ascent = m.bbox[3]
    m.win_descent = -m.bbox[1]
    m.line_gap = max(0, (m.bbox[3] - m.bbox[1]) - (m.ascender - m.descender))
    m.strikeout_size = m.underline_thickness
    m.strikeout_position = m.x_height // 2
    used = [w for w in widths[32:] if w]
    m.average_width = (sum(used) + len(used) // 2) // len(used) if used else 0
    m.vendor = b"URW "
    return m


def read_ttf(path):
    with open(path, "rb") as f:
        data = f.read()
    num_tables = struct.unpack_from(">H", data, 4)[0]
    tables = {}
    for i in range(num_tables):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        tables[tag.decode("latin-1")] = (offset, length)

    def table(tag):
        return tables[tag][0]

    head = table("head")
    units = struct.unpack_from(">H", data, head + 18)[0]
    x_min, y_min, x_max, y_max = struct.unpack_from(">hhhh", data, head + 36)
    hhea = table("hhea")
    ascender, descender, line_gap = struct.unpack_from(">hhh", data, hhea + 4)
    metric_count = struct.unpack_from(">H", data, hhea + 34)[0]
    hmtx = table("hmtx")

    def advance(glyph):
        glyph = min(glyph, metric_count - 1)
        return struct.unpack_from(">H", data, hmtx + 4 * glyph)[0]

    # cmap: the Windows Unicode subtable (3,1), format 4.
    cmap = table("cmap")
    count = struct.unpack_from(">H", data, cmap + 2)[0]
    sub = None
    for i in range(count):
        platform, encoding, offset = struct.unpack_from(">HHI", data, cmap + 4 + 8 * i)
        if platform == 3 and encoding == 1:
            sub = cmap + offset
    if sub is None or struct.unpack_from(">H", data, sub)[0] != 4:
        raise SystemExit("%s: no Unicode format-4 character map" % path)
    seg_count = struct.unpack_from(">H", data, sub + 6)[0] // 2
    ends = sub + 14
    starts = ends + 2 * seg_count + 2
    deltas = starts + 2 * seg_count
    ranges = deltas + 2 * seg_count

    def glyph_of(ch):
        for s in range(seg_count):
            end = struct.unpack_from(">H", data, ends + 2 * s)[0]
            if ch > end:
                continue
            start = struct.unpack_from(">H", data, starts + 2 * s)[0]
            if ch < start:
                return 0
            delta = struct.unpack_from(">h", data, deltas + 2 * s)[0]
            range_offset = struct.unpack_from(">H", data, ranges + 2 * s)[0]
            if range_offset == 0:
                return (ch + delta) & 0xFFFF
            at = ranges + 2 * s + range_offset + 2 * (ch - start)
            g = struct.unpack_from(">H", data, at)[0]
            return (g + delta) & 0xFFFF if g else 0
        return 0

    def scale(v):
        # Rounded to the nearest unit of 1000 to the em, halves away from zero.
        n = abs(v) * 1000 + units // 2
        return (n // units) * (1 if v >= 0 else -1)

    m = Metrics()
    widths = [0] * 256
    for code in range(32, 256):
        ch = cp1252_to_unicode(code)
        if ch is None:
            continue
        g = glyph_of(ch)
        if g:
            widths[code] = scale(advance(g))
    m.widths = widths
    m.bbox = (scale(x_min), scale(y_min), scale(x_max), scale(y_max))
    m.ascender, m.descender, m.line_gap = scale(ascender), scale(descender), scale(line_gap)
    post = table("post")
    angle = struct.unpack_from(">i", data, post + 4)[0] / 65536.0
    m.italic_angle = angle
    m.underline_position, m.underline_thickness = (scale(v) for v in struct.unpack_from(">hh", data, post + 8))
    os2 = table("OS/2")
    version = struct.unpack_from(">H", data, os2)[0]
    m.average_width = scale(struct.unpack_from(">h", data, os2 + 2)[0])
    sub_sup = struct.unpack_from(">8h", data, os2 + 10)
    m.subscript = tuple(scale(v) for v in sub_sup[0:4])
    m.superscript = tuple(scale(v) for v in sub_sup[4:8])
    m.strikeout_size, m.strikeout_position = (scale(v) for v in struct.unpack_from(">hh", data, os2 + 26))
    m.panose = data[os2 + 32:os2 + 42]
    m.vendor = data[os2 + 58:os2 + 62]
    win_ascent, win_descent = struct.unpack_from(">HH", data, os2 + 74)
    m.win_ascent, m.win_descent = scale(win_ascent), scale(win_descent)
    if version >= 2:
        x_height, cap_height = struct.unpack_from(">hh", data, os2 + 86)
        m.x_height, m.cap_height = scale(x_height), scale(cap_height)
    return m


# ---------------------------------------------------------------------------------------------
# The records.

IFIMETRICS_SIZE = 192  # the x64 layout: offsets are 32-bit, a pointer-sized pad ends it
METRICS_HEADER = 80
WIDTHS_AT = 80
NAME_AT = 592

# IFIMETRICS flInfo
FM_INFO_TECH_OUTLINE_NOT_TRUETYPE = 0x00000008
FM_INFO_ARB_XFORMS = 0x00000010
FM_INFO_1BPP = 0x00000020
FM_INFO_INTEGER_WIDTH = 0x00000800
FM_INFO_CONSTANT_WIDTH = 0x00001000
FM_INFO_RIGHT_HANDED = 0x00080000
FM_INFO_FAMILY_EQUIV = 0x08000000
# fsSelection
FM_SEL_ITALIC, FM_SEL_BOLD, FM_SEL_REGULAR = 0x01, 0x20, 0x40
ANSI_CHARSET, SYMBOL_CHARSET = 0, 2


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def align(data, n):
    return data + bytes((-len(data)) % n)


def weight_of(flag):
    return {0: 400, LIGHT: 300, DEMI: 600, BOLD: 700, EXTRA_BOLD: 800}[flag]


def style_name(weight, style):
    words = {0: [], LIGHT: ["Light"], DEMI: ["Demi"], BOLD: ["Bold"], EXTRA_BOLD: ["Extra Bold"]}[weight]
    if style & (ITALIC | CONDENSED_ITALIC):
        words = words + ["Italic"]
    return " ".join(words) or "Regular"


def ifimetrics(font, m):
    name, _, weight, style, _, symbol_set, family_name, pitch_family = font
    fixed = family_name in FIXED_PITCH
    symbol = family_name in SYMBOL_ENCODED
    look_alike = FONTS.index(font) >= LOOK_ALIKE_FROM
    family_bytes = utf16z(family_name)
    style_bytes = utf16z(style_name(weight, style))
    face_bytes = utf16z(family_name)
    unique_bytes = utf16z(name)
    names = family_bytes + style_bytes + face_bytes + unique_bytes
    fl_info = (FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP |
               FM_INFO_INTEGER_WIDTH | FM_INFO_RIGHT_HANDED)
    if fixed:
        fl_info |= FM_INFO_CONSTANT_WIDTH
    if look_alike:
        fl_info |= FM_INFO_FAMILY_EQUIV
    italic = bool(style & (ITALIC | CONDENSED_ITALIC))
    fs_selection = (FM_SEL_ITALIC if italic else 0) | (FM_SEL_BOLD if weight in (BOLD, EXTRA_BOLD) else 0)
    if fs_selection == 0:
        fs_selection = FM_SEL_REGULAR
    present = [c for c in range(32, 256) if m.widths[c]]
    first, last = present[0], present[-1]
    if symbol:
        wc_first, wc_last = first, last
    else:
        wc = [cp1252_to_unicode(c) for c in present]
        wc_first, wc_last = min(wc), max(wc)
    default_char = 0x20
    angle = math.radians(m.italic_angle)
    caret = (int(round(-math.sin(angle) * 1000)), int(round(math.cos(angle) * 1000)))
    x_min, y_min, x_max, y_max = m.bbox

    offset = IFIMETRICS_SIZE
    fields = struct.pack(
        "<II5iiiiiBBHI",
        IFIMETRICS_SIZE + len(names), 0,
        offset, offset + len(family_bytes), offset + len(family_bytes) + len(style_bytes),
        offset + len(family_bytes) + len(style_bytes) + len(face_bytes), 0,
        0, int(round(m.italic_angle * 10)), 0,
        0,
        SYMBOL_CHARSET if symbol else ANSI_CHARSET,
        (FIXED if fixed else VARIABLE) | pitch_family,
        weight_of(weight), fl_info)
    fields += struct.pack(
        "<HH26h",
        fs_selection, 0,
        1000, 1,
        m.win_ascent, m.win_descent, m.ascender, m.descender, m.line_gap,
        m.ascender, m.descender, m.line_gap,
        m.average_width, max(m.widths), m.cap_height, m.x_height,
        *m.subscript, *m.superscript,
        m.underline_thickness, m.underline_position, m.strikeout_size, m.strikeout_position)
    fields += struct.pack("<BBBBHHHH", first, last, default_char, 0x20, wc_first, wc_last,
                          default_char, 0x20)
    fields += struct.pack("<6i", 1, 0, 300, 300, caret[0], caret[1])
    fields += struct.pack("<4i", x_min, y_max, x_max, y_min)
    fields += m.vendor[:4].ljust(4, b" ")
    fields += struct.pack("<II", 0, 0) + bytes(m.panose[:10]).ljust(10, b"\0")
    fields = align(fields, 4) + bytes(8)
    assert len(fields) == IFIMETRICS_SIZE, len(fields)
    return fields + names


def metrics_resource(font, m):
    ansi = align(font[0].encode("latin-1") + b"\0", 8)
    ifi_at = NAME_AT + len(ansi)
    ifi = ifimetrics(font, m)
    total = ifi_at + len(ifi)
    further = [0] * 28
    header = struct.pack("<IIIIII28h", 0x00010000, total, NAME_AT, ifi_at, 0, 0, *further)
    widths = struct.pack("<256H", *m.widths)
    data = header + widths + ansi + ifi
    assert len(header) == METRICS_HEADER and len(data) == total
    return data


def entry(name_offset, metrics, flags, style, typeface, symbol_set, width_offset=0, width_count=0):
    return struct.pack("<qHHHHIIqqqIIII8s", name_offset, 0, 0, metrics, 0, 0, flags, 0, 0, width_offset,
                       width_count, style, 0, typeface, symbol_set.encode("ascii"))


def directory(entries_and_names):
    """Entries, then their width tables (records of {code, advance, second}), then their names.

    Each row of entries_and_names is (name, metrics id, flags, style, typeface, symbol set) and may
    end with a list of width records."""
    n = len(entries_and_names)
    tables = b""
    width_at = []
    for fields in entries_and_names:
        widths = fields[6] if len(fields) > 6 else []
        width_at.append((72 * n + len(tables), len(widths)) if widths else (0, 0))
        tables += b"".join(struct.pack("<Hhh", *w) for w in sorted(widths))
    entries, names = b"", b""
    for fields, (at, count) in zip(entries_and_names, width_at):
        entries += entry(72 * n + len(tables) + len(names), *fields[1:6], at, count)
        names += utf16z(fields[0])
    assert len(entries) == 72 * n
    body = entries + tables + names
    return struct.pack("<II", n, len(body)) + body


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    root, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    assert len(FONTS) == 85
    rows, rc = [], []
    for index, font in enumerate(FONTS):
        name, source, weight, style, typeface, symbol_set, family_name, _ = font
        path = os.path.join(root, source)
        symbol = family_name in SYMBOL_ENCODED
        m = read_afm(path, symbol) if source.endswith(".afm") else read_ttf(path)
        mid = metrics_id(index)
        with open(os.path.join(out, "metrics_%d.bin" % mid), "wb") as f:
            f.write(metrics_resource(font, m))
        flags = LISTED | weight
        if family_name not in FIXED_PITCH:
            flags |= PROPORTIONAL
        if family_name == "Line Printer":
            flags |= FIXED_SIZE
        if index >= LOOK_ALIKE_FROM:
            flags |= LOOK_ALIKE
        # A fixed-pitch font's blank tells the printer the pitch to select it at: its width table
        # holds that one record, the advance in the metrics' units (1000 an em).
        widths = [(0x20, m.widths[0x20], 0)] if family_name in FIXED_PITCH else []
        rows.append((name, mid, flags, style, typeface, symbol_set, widths))
        rc.append('%d 258 "metrics_%d.bin"' % (mid, mid))
    with open(os.path.join(out, "font_directory.bin"), "wb") as f:
        f.write(directory(rows))
    # The alternate directory: one placeholder that no text is printed with (metrics id 255 does
    # not exist).
    with open(os.path.join(out, "alt_font_directory.bin"), "wb") as f:
        f.write(directory([("Dummy", 255, 0x1FF, 0, 99999, "FFF")]))
    with open(os.path.join(out, "font_resources.rc"), "w") as f:
        f.write("// Generated by make_font_data.py: the resident fonts' directory and metrics.\n")
        f.write("LANGUAGE 9, 1\n\n")
        f.write('1 272 "font_directory.bin"\n')
        f.write('2 373 "alt_font_directory.bin"\n')
        f.write("\n".join(rc) + "\n")


if __name__ == "__main__":
    main()
