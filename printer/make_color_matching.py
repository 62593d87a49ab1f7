#!/usr/bin/env python3
"""Writes the colour-matching data of the KELV colour printers.

The printer corrects colour jobs with two small tables that travel in the job
header: block 1 (the tone curves, keys ending in _NT and CCMNT) and block 2
(the colour mixing, keys ending in _NV and CCMNV). The driver adds one check
byte to each block; the files here hold the data alone.

1. The colour-matching files, one per keyword of [COLORMATCHING_FILE] in the
   model files (KV5400.DAT, KV2200.DAT). Each is 64 bytes:
     0   'K' 'C'   table tag
     2   1         table format
     3   n         keyword number (1 DigitalCamera, 2 Light, 3 Natural,
                   4 sRGB, 5 Vivid)
     4   17 x 3    tone curves of red, green and blue: output level at the
                   input levels 0, 16, 32, ..., 240, 255
     55  9         colour mixing matrix, row by row, signed, 1/64 units
                   (64 on the diagonal and 0 elsewhere changes nothing)
   A mode whose two keys name one keyword sends the same table twice; the
   printer takes the curves from block 1 and the matrix from block 2.

2. KELVCCM.CCM, the colour-matching information file the capability file
   names: the settings of the Image page's "Color" and "Gamma" lists, with
   their tables as hexadecimal text (two digits per byte):
     CCMNT<n>  'T' n, then 8 curve points (input levels 0, 36, ..., 252) of
               red, green and blue: 26 bytes
     CCMNV<n>  'V' n, then the 3 x 3 mixing matrix in 1/64 units: 11 bytes

Run it from this folder after changing a table; its output is checked in.
"""

KEYWORDS = [
    # keyword, file, number, gamma (r, g, b), saturation, description
    ("DigitalCamera", "KVDIGCAM.CMF", 1, (0.90, 0.90, 0.92), 1.10,
     "photographs from digital cameras: lifted shadows, a little more colour"),
    ("Light", "KVLIGHT.CMF", 2, (0.80, 0.80, 0.80), 0.95,
     "bright, light print for drafts and high-brightness output"),
    ("Natural", "KVNATUR.CMF", 3, (1.00, 1.00, 1.00), 1.00,
     "natural colour as on a standard monitor"),
    ("sRGB", "KVSRGB.CMF", 4, (1.00, 1.00, 1.00), 1.00,
     "sRGB data printed as it stands"),
    ("Vivid", "KVVIVID.CMF", 5, (1.05, 1.05, 1.08), 1.25,
     "saturated colour for business graphics"),
]

# Settings of the Image page: list, position order of (setting number, name,
# gamma, saturation). Setting numbers are not positions: the printer firmware
# knows them by number, and number 3 of "Color" was withdrawn.
SETTINGS = {
    "Color": [
        (0, "Standard", 1.00, 1.00),
        (1, "Presentation", 0.95, 1.20),
        (2, "Photo", 0.90, 1.05),
        (4, "Text and graphics", 1.00, 1.10),
    ],
    "Gamma": [
        (0, "Gamma 1.0", 1.00, 1.00),
        (1, "Gamma 1.8", 0.85, 1.00),
        (7, "Gamma 2.2", 0.75, 1.00),
    ],
}

LUMA = (0.299, 0.587, 0.114)


def level(x, gamma):
    return int(round(255.0 * (x / 255.0) ** gamma))


def curve(points, gamma):
    return [level(x, gamma) for x in points]


def matrix(saturation):
    # Mixing towards the luminance of each pixel: s on the diagonal, 1 - s
    # shared by the luminance weights, in 1/64 units as signed bytes.
    rows = []
    for i in range(3):
        for j in range(3):
            v = (1.0 - saturation) * LUMA[j] + (saturation if i == j else 0.0)
            rows.append(int(round(v * 64)) & 0xFF)
    return rows


def color_matching_file(number, gammas, saturation):
    points = list(range(0, 256, 16)) + [255]
    data = [ord("K"), ord("C"), 1, number]
    for g in gammas:
        data += curve(points, g)
    data += matrix(saturation)
    assert len(data) == 64
    return bytes(data)


def ccm_tables(number, gamma, saturation):
    points = list(range(0, 256, 36))
    nt = [ord("T"), number] + curve(points, gamma) * 3
    nv = [ord("V"), number] + matrix(saturation)
    assert len(nt) == 26 and len(nv) == 11
    return "".join("%02X" % b for b in nt), "".join("%02X" % b for b in nv)


def write_text(name, lines):
    with open(name, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def main():
    for keyword, name, number, gammas, saturation, _ in KEYWORDS:
        with open(name, "wb") as f:
            f.write(color_matching_file(number, gammas, saturation))

    lines = [
        "; ---------------------------------------------------------------------------",
        "; KELVCCM.CCM - colour-matching information of the KELV colour printers",
        "; Written by make_color_matching.py - change that script and run it again",
        "; rather than editing the tables here.",
        ";",
        "; The Image page lists the settings of [Color] and [Gamma]: SettingNum",
        "; settings, SettingID<position> the setting number at each position (from",
        "; 0), SettingName<number> its name. CCMNT<number> and CCMNV<number> are the",
        "; setting's two correction tables as hexadecimal bytes: the tone curves",
        "; ('T', number, 8 points of red, green and blue) and the colour mixing",
        "; ('V', number, 3 x 3 matrix in 1/64 units).",
        ";",
        "; The driver makes this file writable by every user when a printer is set",
        "; up, so that the Image page can record in [Config] that it read the lists.",
        "; Comments stand on lines of their own; never put a ';' behind a value.",
        "; ---------------------------------------------------------------------------",
        "",
        "[Config]",
        "; 1: the lists changed since the Image page last read them.",
        "Update=1",
    ]
    for list_name in ("Color", "Gamma"):
        settings = SETTINGS[list_name]
        lines += ["", "[%s]" % list_name, "SettingNum=%d" % len(settings)]
        for position, (number, _, _, _) in enumerate(settings):
            lines.append("SettingID%d=%d" % (position, number))
        for number, title, gamma, saturation in settings:
            nt, nv = ccm_tables(number, gamma, saturation)
            lines += ["; %s: curve %.2f, saturation %.2f" % (title, gamma, saturation),
                      "SettingName%d=%s" % (number, title),
                      "CCMNT%d=%s" % (number, nt),
                      "CCMNV%d=%s" % (number, nv)]
    write_text("KELVCCM.CCM", lines)


if __name__ == "__main__":
    main()
