// GDI records the driver shares with the system: the public device mode and its fields, and the
// standard printer escapes.
#pragma once

#include "windef.h"

// ---------------------------------------------------------------------------------------------
// Device mode
// ---------------------------------------------------------------------------------------------

#define CCHDEVICENAME 32
#define CCHFORMNAME   32

// The device-mode version of Windows 2000 and later (220-byte DEVMODEW).
#define DM_SPECVERSION 0x0401

// The public device mode. The printer fields at 76..91 share their bytes with the display
// fields (position, orientation, fixed output), and dmDisplayFlags shares its DWORD with dmNup,
// exactly as on x64 Windows; the layout is asserted below.
typedef struct _devicemodeA {
  BYTE  dmDeviceName[CCHDEVICENAME];
  WORD  dmSpecVersion;
  WORD  dmDriverVersion;
  WORD  dmSize;
  WORD  dmDriverExtra;
  DWORD dmFields;
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD  dmDisplayOrientation;
      DWORD  dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  BYTE  dmFormName[CCHFORMNAME];
  WORD  dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEA, *PDEVMODEA, *NPDEVMODEA, *LPDEVMODEA;

typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD  dmSpecVersion;
  WORD  dmDriverVersion;
  WORD  dmSize;
  WORD  dmDriverExtra;
  DWORD dmFields;
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD  dmDisplayOrientation;
      DWORD  dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD  dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *NPDEVMODEW, *LPDEVMODEW;

// The driver is a Unicode build.
typedef DEVMODEW   DEVMODE;
typedef PDEVMODEW  PDEVMODE;
typedef NPDEVMODEW NPDEVMODE;
typedef LPDEVMODEW LPDEVMODE;

#ifdef __cplusplus
static_assert(sizeof(DEVMODEW) == 220, "DEVMODEW is 220 bytes on x64 Windows");
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == 66);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmPosition) == 76);
static_assert(offsetof(DEVMODEW, dmDisplayOrientation) == 84);
static_assert(offsetof(DEVMODEW, dmDisplayFixedOutput) == 88);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172);
static_assert(offsetof(DEVMODEW, dmPelsHeight) == 176);
static_assert(offsetof(DEVMODEW, dmDisplayFlags) == 180);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmICMIntent) == 192);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmDitherType) == 200);
static_assert(offsetof(DEVMODEW, dmReserved1) == 204);
static_assert(offsetof(DEVMODEW, dmReserved2) == 208);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA is 156 bytes on x64 Windows");
static_assert(offsetof(DEVMODEA, dmSpecVersion) == 32);
static_assert(offsetof(DEVMODEA, dmSize) == 36);
static_assert(offsetof(DEVMODEA, dmDriverExtra) == 38);
static_assert(offsetof(DEVMODEA, dmFields) == 40);
static_assert(offsetof(DEVMODEA, dmOrientation) == 44);
static_assert(offsetof(DEVMODEA, dmPrintQuality) == 58);
static_assert(offsetof(DEVMODEA, dmColor) == 60);
static_assert(offsetof(DEVMODEA, dmCollate) == 68);
static_assert(offsetof(DEVMODEA, dmFormName) == 70);
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102);
static_assert(offsetof(DEVMODEA, dmBitsPerPel) == 104);
static_assert(offsetof(DEVMODEA, dmNup) == 116);
static_assert(offsetof(DEVMODEA, dmICMMethod) == 124);
static_assert(offsetof(DEVMODEA, dmPanningHeight) == 152);
#endif

// dmFields: which members of the device mode are set.
#define DM_ORIENTATION        0x00000001L
#define DM_PAPERSIZE          0x00000002L
#define DM_PAPERLENGTH        0x00000004L
#define DM_PAPERWIDTH         0x00000008L
#define DM_SCALE              0x00000010L
#define DM_POSITION           0x00000020L
#define DM_NUP                0x00000040L
#define DM_DISPLAYORIENTATION 0x00000080L
#define DM_COPIES             0x00000100L
#define DM_DEFAULTSOURCE      0x00000200L
#define DM_PRINTQUALITY       0x00000400L
#define DM_COLOR              0x00000800L
#define DM_DUPLEX             0x00001000L
#define DM_YRESOLUTION        0x00002000L
#define DM_TTOPTION           0x00004000L
#define DM_COLLATE            0x00008000L
#define DM_FORMNAME           0x00010000L
#define DM_LOGPIXELS          0x00020000L
#define DM_BITSPERPEL         0x00040000L
#define DM_PELSWIDTH          0x00080000L
#define DM_PELSHEIGHT         0x00100000L
#define DM_DISPLAYFLAGS       0x00200000L
#define DM_DISPLAYFREQUENCY   0x00400000L
#define DM_ICMMETHOD          0x00800000L
#define DM_ICMINTENT          0x01000000L
#define DM_MEDIATYPE          0x02000000L
#define DM_DITHERTYPE         0x04000000L
#define DM_PANNINGWIDTH       0x08000000L
#define DM_PANNINGHEIGHT      0x10000000L
#define DM_DISPLAYFIXEDOUTPUT 0x20000000L

// dmOrientation
#define DMORIENT_PORTRAIT  1
#define DMORIENT_LANDSCAPE 2

// dmPaperSize: the standard paper numbers.
#define DMPAPER_LETTER                        1   // Letter 8 1/2 x 11 in
#define DMPAPER_FIRST                         DMPAPER_LETTER
#define DMPAPER_LETTERSMALL                   2   // Letter Small 8 1/2 x 11 in
#define DMPAPER_TABLOID                       3   // Tabloid 11 x 17 in
#define DMPAPER_LEDGER                        4   // Ledger 17 x 11 in
#define DMPAPER_LEGAL                         5   // Legal 8 1/2 x 14 in
#define DMPAPER_STATEMENT                     6   // Statement 5 1/2 x 8 1/2 in
#define DMPAPER_EXECUTIVE                     7   // Executive 7 1/4 x 10 1/2 in
#define DMPAPER_A3                            8   // A3 297 x 420 mm
#define DMPAPER_A4                            9   // A4 210 x 297 mm
#define DMPAPER_A4SMALL                       10  // A4 Small 210 x 297 mm
#define DMPAPER_A5                            11  // A5 148 x 210 mm
#define DMPAPER_B4                            12  // B4 (JIS) 257 x 364 mm
#define DMPAPER_B5                            13  // B5 (JIS) 182 x 257 mm
#define DMPAPER_FOLIO                         14  // Folio 8 1/2 x 13 in
#define DMPAPER_QUARTO                        15  // Quarto 215 x 275 mm
#define DMPAPER_10X14                         16  // 10 x 14 in
#define DMPAPER_11X17                         17  // 11 x 17 in
#define DMPAPER_NOTE                          18  // Note 8 1/2 x 11 in
#define DMPAPER_ENV_9                         19  // Envelope #9 3 7/8 x 8 7/8 in
#define DMPAPER_ENV_10                        20  // Envelope #10 4 1/8 x 9 1/2 in
#define DMPAPER_ENV_11                        21  // Envelope #11 4 1/2 x 10 3/8 in
#define DMPAPER_ENV_12                        22  // Envelope #12 4 3/4 x 11 in
#define DMPAPER_ENV_14                        23  // Envelope #14 5 x 11 1/2 in
#define DMPAPER_CSHEET                        24  // C size sheet
#define DMPAPER_DSHEET                        25  // D size sheet
#define DMPAPER_ESHEET                        26  // E size sheet
#define DMPAPER_ENV_DL                        27  // Envelope DL 110 x 220 mm
#define DMPAPER_ENV_C5                        28  // Envelope C5 162 x 229 mm
#define DMPAPER_ENV_C3                        29  // Envelope C3 324 x 458 mm
#define DMPAPER_ENV_C4                        30  // Envelope C4 229 x 324 mm
#define DMPAPER_ENV_C6                        31  // Envelope C6 114 x 162 mm
#define DMPAPER_ENV_C65                       32  // Envelope C65 114 x 229 mm
#define DMPAPER_ENV_B4                        33  // Envelope B4 250 x 353 mm
#define DMPAPER_ENV_B5                        34  // Envelope B5 176 x 250 mm
#define DMPAPER_ENV_B6                        35  // Envelope B6 176 x 125 mm
#define DMPAPER_ENV_ITALY                     36  // Envelope 110 x 230 mm
#define DMPAPER_ENV_MONARCH                   37  // Envelope Monarch 3 7/8 x 7 1/2 in
#define DMPAPER_ENV_PERSONAL                  38  // 6 3/4 Envelope 3 5/8 x 6 1/2 in
#define DMPAPER_FANFOLD_US                    39  // US Std Fanfold 14 7/8 x 11 in
#define DMPAPER_FANFOLD_STD_GERMAN            40  // German Std Fanfold 8 1/2 x 12 in
#define DMPAPER_FANFOLD_LGL_GERMAN            41  // German Legal Fanfold 8 1/2 x 13 in
#define DMPAPER_ISO_B4                        42  // B4 (ISO) 250 x 353 mm
#define DMPAPER_JAPANESE_POSTCARD             43  // Japanese Postcard 100 x 148 mm
#define DMPAPER_9X11                          44  // 9 x 11 in
#define DMPAPER_10X11                         45  // 10 x 11 in
#define DMPAPER_15X11                         46  // 15 x 11 in
#define DMPAPER_ENV_INVITE                    47  // Envelope Invite 220 x 220 mm
#define DMPAPER_RESERVED_48                   48  // reserved, not to be used
#define DMPAPER_RESERVED_49                   49  // reserved, not to be used
#define DMPAPER_LETTER_EXTRA                  50  // Letter Extra 9 1/2 x 12 in
#define DMPAPER_LEGAL_EXTRA                   51  // Legal Extra 9 1/2 x 15 in
#define DMPAPER_TABLOID_EXTRA                 52  // Tabloid Extra 11.69 x 18 in
#define DMPAPER_A4_EXTRA                      53  // A4 Extra 9.27 x 12.69 in
#define DMPAPER_LETTER_TRANSVERSE             54  // Letter Transverse 8 1/2 x 11 in
#define DMPAPER_A4_TRANSVERSE                 55  // A4 Transverse 210 x 297 mm
#define DMPAPER_LETTER_EXTRA_TRANSVERSE       56  // Letter Extra Transverse 9 1/2 x 12 in
#define DMPAPER_A_PLUS                        57  // Super A (A4 plus) 227 x 356 mm
#define DMPAPER_B_PLUS                        58  // Super B (A3 plus) 305 x 487 mm
#define DMPAPER_LETTER_PLUS                   59  // Letter Plus 8.5 x 12.69 in
#define DMPAPER_A4_PLUS                       60  // A4 Plus 210 x 330 mm
#define DMPAPER_A5_TRANSVERSE                 61  // A5 Transverse 148 x 210 mm
#define DMPAPER_B5_TRANSVERSE                 62  // B5 (JIS) Transverse 182 x 257 mm
#define DMPAPER_A3_EXTRA                      63  // A3 Extra 322 x 445 mm
#define DMPAPER_A5_EXTRA                      64  // A5 Extra 174 x 235 mm
#define DMPAPER_B5_EXTRA                      65  // B5 (ISO) Extra 201 x 276 mm
#define DMPAPER_A2                            66  // A2 420 x 594 mm
#define DMPAPER_A3_TRANSVERSE                 67  // A3 Transverse 297 x 420 mm
#define DMPAPER_A3_EXTRA_TRANSVERSE           68  // A3 Extra Transverse 322 x 445 mm
#define DMPAPER_DBL_JAPANESE_POSTCARD         69  // Japanese Double Postcard 200 x 148 mm
#define DMPAPER_A6                            70  // A6 105 x 148 mm
#define DMPAPER_JENV_KAKU2                    71  // Japanese Envelope Kaku #2
#define DMPAPER_JENV_KAKU3                    72  // Japanese Envelope Kaku #3
#define DMPAPER_JENV_CHOU3                    73  // Japanese Envelope Chou #3
#define DMPAPER_JENV_CHOU4                    74  // Japanese Envelope Chou #4
#define DMPAPER_LETTER_ROTATED                75  // Letter Rotated 11 x 8 1/2 in
#define DMPAPER_A3_ROTATED                    76  // A3 Rotated 420 x 297 mm
#define DMPAPER_A4_ROTATED                    77  // A4 Rotated 297 x 210 mm
#define DMPAPER_A5_ROTATED                    78  // A5 Rotated 210 x 148 mm
#define DMPAPER_B4_JIS_ROTATED                79  // B4 (JIS) Rotated 364 x 257 mm
#define DMPAPER_B5_JIS_ROTATED                80  // B5 (JIS) Rotated 257 x 182 mm
#define DMPAPER_JAPANESE_POSTCARD_ROTATED     81  // Japanese Postcard Rotated 148 x 100 mm
#define DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED 82  // Double Japanese Postcard Rotated 148 x 200 mm
#define DMPAPER_A6_ROTATED                    83  // A6 Rotated 148 x 105 mm
#define DMPAPER_JENV_KAKU2_ROTATED            84  // Japanese Envelope Kaku #2 Rotated
#define DMPAPER_JENV_KAKU3_ROTATED            85  // Japanese Envelope Kaku #3 Rotated
#define DMPAPER_JENV_CHOU3_ROTATED            86  // Japanese Envelope Chou #3 Rotated
#define DMPAPER_JENV_CHOU4_ROTATED            87  // Japanese Envelope Chou #4 Rotated
#define DMPAPER_B6_JIS                        88  // B6 (JIS) 128 x 182 mm
#define DMPAPER_B6_JIS_ROTATED                89  // B6 (JIS) Rotated 182 x 128 mm
#define DMPAPER_12X11                         90  // 12 x 11 in
#define DMPAPER_JENV_YOU4                     91  // Japanese Envelope You #4
#define DMPAPER_JENV_YOU4_ROTATED             92  // Japanese Envelope You #4 Rotated
#define DMPAPER_P16K                          93  // PRC 16K 146 x 215 mm
#define DMPAPER_P32K                          94  // PRC 32K 97 x 151 mm
#define DMPAPER_P32KBIG                       95  // PRC 32K (Big) 97 x 151 mm
#define DMPAPER_PENV_1                        96  // PRC Envelope #1 102 x 165 mm
#define DMPAPER_PENV_2                        97  // PRC Envelope #2 102 x 176 mm
#define DMPAPER_PENV_3                        98  // PRC Envelope #3 125 x 176 mm
#define DMPAPER_PENV_4                        99  // PRC Envelope #4 110 x 208 mm
#define DMPAPER_PENV_5                        100 // PRC Envelope #5 110 x 220 mm
#define DMPAPER_PENV_6                        101 // PRC Envelope #6 120 x 230 mm
#define DMPAPER_PENV_7                        102 // PRC Envelope #7 160 x 230 mm
#define DMPAPER_PENV_8                        103 // PRC Envelope #8 120 x 309 mm
#define DMPAPER_PENV_9                        104 // PRC Envelope #9 229 x 324 mm
#define DMPAPER_PENV_10                       105 // PRC Envelope #10 324 x 458 mm
#define DMPAPER_P16K_ROTATED                  106 // PRC 16K Rotated
#define DMPAPER_P32K_ROTATED                  107 // PRC 32K Rotated
#define DMPAPER_P32KBIG_ROTATED               108 // PRC 32K (Big) Rotated
#define DMPAPER_PENV_1_ROTATED                109 // PRC Envelope #1 Rotated 165 x 102 mm
#define DMPAPER_PENV_2_ROTATED                110 // PRC Envelope #2 Rotated 176 x 102 mm
#define DMPAPER_PENV_3_ROTATED                111 // PRC Envelope #3 Rotated 176 x 125 mm
#define DMPAPER_PENV_4_ROTATED                112 // PRC Envelope #4 Rotated 208 x 110 mm
#define DMPAPER_PENV_5_ROTATED                113 // PRC Envelope #5 Rotated 220 x 110 mm
#define DMPAPER_PENV_6_ROTATED                114 // PRC Envelope #6 Rotated 230 x 120 mm
#define DMPAPER_PENV_7_ROTATED                115 // PRC Envelope #7 Rotated 230 x 160 mm
#define DMPAPER_PENV_8_ROTATED                116 // PRC Envelope #8 Rotated 309 x 120 mm
#define DMPAPER_PENV_9_ROTATED                117 // PRC Envelope #9 Rotated 324 x 229 mm
#define DMPAPER_PENV_10_ROTATED               118 // PRC Envelope #10 Rotated 458 x 324 mm
#define DMPAPER_LAST                          DMPAPER_PENV_10_ROTATED
#define DMPAPER_USER                          256 // first driver-defined paper number

// dmDefaultSource: the standard bin numbers.
#define DMBIN_UPPER         1
#define DMBIN_FIRST         DMBIN_UPPER
#define DMBIN_ONLYONE       1
#define DMBIN_LOWER         2
#define DMBIN_MIDDLE        3
#define DMBIN_MANUAL        4
#define DMBIN_ENVELOPE      5
#define DMBIN_ENVMANUAL     6
#define DMBIN_AUTO          7
#define DMBIN_TRACTOR       8
#define DMBIN_SMALLFMT      9
#define DMBIN_LARGEFMT      10
#define DMBIN_LARGECAPACITY 11
#define DMBIN_CASSETTE      14
#define DMBIN_FORMSOURCE    15
#define DMBIN_LAST          DMBIN_FORMSOURCE
#define DMBIN_USER          256 // first driver-defined bin number

// dmPrintQuality: negative values are device-independent quality codes.
#define DMRES_DRAFT  (-1)
#define DMRES_LOW    (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH   (-4)

// dmColor
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR      2

// dmDuplex
#define DMDUP_SIMPLEX    1
#define DMDUP_VERTICAL   2
#define DMDUP_HORIZONTAL 3

// dmTTOption
#define DMTT_BITMAP           1 // print TrueType fonts as graphics
#define DMTT_DOWNLOAD         2 // download TrueType fonts as soft fonts
#define DMTT_SUBDEV           3 // substitute device fonts for TrueType
#define DMTT_DOWNLOAD_OUTLINE 4 // download TrueType fonts as outline soft fonts

// dmCollate
#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE  1

// dmMediaType
#define DMMEDIA_STANDARD     1
#define DMMEDIA_TRANSPARENCY 2
#define DMMEDIA_GLOSSY       3
#define DMMEDIA_USER         256

// dmDitherType
#define DMDITHER_NONE           1
#define DMDITHER_COARSE         2
#define DMDITHER_FINE           3
#define DMDITHER_LINEART        4
#define DMDITHER_ERRORDIFFUSION 5
#define DMDITHER_RESERVED6      6
#define DMDITHER_RESERVED7      7
#define DMDITHER_RESERVED8      8
#define DMDITHER_RESERVED9      9
#define DMDITHER_GRAYSCALE      10
#define DMDITHER_USER           256

// dmICMMethod
#define DMICMMETHOD_NONE   1
#define DMICMMETHOD_SYSTEM 2
#define DMICMMETHOD_DRIVER 3
#define DMICMMETHOD_DEVICE 4
#define DMICMMETHOD_USER   256

// dmICMIntent
#define DMICM_SATURATE         1
#define DMICM_CONTRAST         2
#define DMICM_COLORIMETRIC     3
#define DMICM_ABS_COLORIMETRIC 4
#define DMICM_USER             256

// dmNup
#define DMNUP_SYSTEM 1
#define DMNUP_ONEUP  2

// Modes of the device-mode exchange (DocumentProperties, DrvDocumentPropertySheets).
#define DM_UPDATE      1
#define DM_COPY        2
#define DM_PROMPT      4
#define DM_MODIFY      8
#define DM_IN_BUFFER   DM_MODIFY
#define DM_IN_PROMPT   DM_PROMPT
#define DM_OUT_BUFFER  DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

// ---------------------------------------------------------------------------------------------
// Standard printer escapes (ExtEscape / Escape / DrvEscape)
// ---------------------------------------------------------------------------------------------

#define QUERYESCSUPPORT 8  // input: the escape number asked about in its first 16-bit word
#define SETCOPYCOUNT    17 // input DWORD copy count, optional DWORD output: the count in effect
#define PASSTHROUGH     19 // input: a WORD byte count followed by that many bytes for the printer

// ---------------------------------------------------------------------------------------------
// Logical fonts and device technology (shared with the DDI records of winddi.h)
// ---------------------------------------------------------------------------------------------

#define LF_FACESIZE 32

typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *NPLOGFONTA, *LPLOGFONTA;

typedef struct tagLOGFONTW {
  LONG  lfHeight;
  LONG  lfWidth;
  LONG  lfEscapement;
  LONG  lfOrientation;
  LONG  lfWeight;
  BYTE  lfItalic;
  BYTE  lfUnderline;
  BYTE  lfStrikeOut;
  BYTE  lfCharSet;
  BYTE  lfOutPrecision;
  BYTE  lfClipPrecision;
  BYTE  lfQuality;
  BYTE  lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *NPLOGFONTW, *LPLOGFONTW;

typedef LOGFONTW   LOGFONT;
typedef PLOGFONTW  PLOGFONT;
typedef LPLOGFONTW LPLOGFONT;

#ifdef __cplusplus
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is 92 bytes");
static_assert(offsetof(LOGFONTW, lfWeight) == 16);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfCharSet) == 23);
static_assert(offsetof(LOGFONTW, lfPitchAndFamily) == 27);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);
static_assert(offsetof(LOGFONTA, lfFaceName) == 28);
#endif

// lfWeight
#define FW_DONTCARE 0
#define FW_NORMAL   400
#define FW_BOLD     700

// lfCharSet
#define ANSI_CHARSET        0
#define DEFAULT_CHARSET     1
#define SYMBOL_CHARSET      2
#define SHIFTJIS_CHARSET    128
#define HANGEUL_CHARSET     129
#define HANGUL_CHARSET      129
#define GB2312_CHARSET      134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET         255

// lfPitchAndFamily: pitch in the low two bits, family in the high nibble.
#define DEFAULT_PITCH  0
#define FIXED_PITCH    1
#define VARIABLE_PITCH 2
#define FF_DONTCARE    0x00
#define FF_ROMAN       0x10
#define FF_SWISS       0x20
#define FF_MODERN      0x30
#define FF_SCRIPT      0x40
#define FF_DECORATIVE  0x50

// Device technology (GetDeviceCaps TECHNOLOGY, GDIINFO ulTechnology).
#define DT_PLOTTER    0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA  3
#define DT_CHARSTREAM 4
#define DT_METAFILE   5
#define DT_DISPFILE   6

// Text capabilities (GetDeviceCaps TEXTCAPS, GDIINFO flTextCaps).
#define TC_OP_CHARACTER 0x00000001
#define TC_OP_STROKE    0x00000002
#define TC_CP_STROKE    0x00000004
#define TC_CR_90        0x00000008
#define TC_CR_ANY       0x00000010
#define TC_SF_X_YINDEP  0x00000020
#define TC_SA_DOUBLE    0x00000040
#define TC_SA_INTEGER   0x00000080
#define TC_SA_CONTIN    0x00000100
#define TC_EA_DOUBLE    0x00000200
#define TC_IA_ABLE      0x00000400
#define TC_UA_ABLE      0x00000800
#define TC_SO_ABLE      0x00001000
#define TC_RA_ABLE      0x00002000
#define TC_VA_ABLE      0x00004000
#define TC_RESERVED     0x00008000
#define TC_SCROLLBLT    0x00010000

// =============================================================================================
// Device contexts (the GDI calls): printer DCs, documents and pages, escapes, capabilities.
// Everything above this line is records shared with the driver; everything below belongs to the
// GDI calls of platform/gdi.
// =============================================================================================

// A document as StartDocW receives it. lpszOutput names a file the job is written to instead of
// the printer's port (NULL: the port); lpszDatatype NULL means the printer's default datatype.
typedef struct _DOCINFOW {
  int     cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD   fwType;
} DOCINFOW, *LPDOCINFOW;

typedef DOCINFOW   DOCINFO;
typedef LPDOCINFOW LPDOCINFO;

#ifdef __cplusplus
static_assert(sizeof(DOCINFOW) == 40, "DOCINFOW is 40 bytes on x64 Windows");
static_assert(offsetof(DOCINFOW, lpszDocName) == 8);
static_assert(offsetof(DOCINFOW, lpszOutput) == 16);
static_assert(offsetof(DOCINFOW, lpszDatatype) == 24);
static_assert(offsetof(DOCINFOW, fwType) == 32);
#endif

// DOCINFOW fwType
#define DI_APPBANDING            0x00000001
#define DI_ROPS_READ_DESTINATION 0x00000002

// Failure results of StartDocW, StartPage, EndPage, EndDoc and AbortDoc (success is above 0).
#define SP_NOTREPORTED 0x4000
#define SP_ERROR       (-1)
#define SP_APPABORT    (-2)
#define SP_USERABORT   (-3)
#define SP_OUTOFDISK   (-4)
#define SP_OUTOFMEMORY (-5)

// GetDeviceCaps indexes.
#define DRIVERVERSION   0
#define TECHNOLOGY      2
#define HORZSIZE        4   // millimetres
#define VERTSIZE        6
#define HORZRES         8   // pixels of the printable area
#define VERTRES         10
#define BITSPIXEL       12
#define PLANES          14
#define NUMBRUSHES      16
#define NUMPENS         18
#define NUMMARKERS      20
#define NUMFONTS        22
#define NUMCOLORS       24
#define PDEVICESIZE     26
#define CURVECAPS       28
#define LINECAPS        30
#define POLYGONALCAPS   32
#define TEXTCAPS        34
#define CLIPCAPS        36
#define RASTERCAPS      38
#define ASPECTX         40
#define ASPECTY         42
#define ASPECTXY        44
#define LOGPIXELSX      88
#define LOGPIXELSY      90
#define SIZEPALETTE     104
#define NUMRESERVED     106
#define COLORRES        108
#define PHYSICALWIDTH   110  // pixels of the whole page
#define PHYSICALHEIGHT  111
#define PHYSICALOFFSETX 112  // pixels from the page's edge to the printable area
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX  114
#define SCALINGFACTORY  115
#define VREFRESH        116
#define DESKTOPVERTRES  117
#define DESKTOPHORZRES  118
#define BLTALIGNMENT    119
#define SHADEBLENDCAPS  120
#define COLORMGMTCAPS   121

// RASTERCAPS (GDIINFO flRaster)
#define RC_NONE         0x0000
#define RC_BITBLT       0x0001
#define RC_BANDING      0x0002
#define RC_SCALING      0x0004
#define RC_BITMAP64     0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_GDI20_STATE  0x0020
#define RC_SAVEBITMAP   0x0040
#define RC_DI_BITMAP    0x0080
#define RC_PALETTE      0x0100
#define RC_DIBTODEV     0x0200
#define RC_BIGFONT      0x0400
#define RC_STRETCHBLT   0x0800
#define RC_FLOODFILL    0x1000
#define RC_STRETCHDIB   0x2000
#define RC_OP_DX_OUTPUT 0x4000
#define RC_DEVBITS      0x8000

// CLIPCAPS
#define CP_NONE      0
#define CP_RECTANGLE 1
#define CP_REGION    2

// Escapes that Escape itself answers from the device capabilities (output: a POINT).
#define NEWFRAME          1
#define ABORTDOC          2
#define NEXTBAND          3
#define SETABORTPROC      9
#define STARTDOC          10
#define ENDDOC            11
#define GETPHYSPAGESIZE   12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR  14

#ifdef __cplusplus
extern "C" {
#endif

// A printer DC: lpszDriver is "WINSPOOL", NULL or the printer's driver name, lpszDevice the
// printer's name, lpszPort is not used, pdm the application's device mode or NULL. NULL on failure.
HDC WINAPI CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszPort, const DEVMODEW* pdm);
BOOL WINAPI DeleteDC(HDC hdc);
// A new device mode for the DC between pages (also inside a document). hdc, or NULL on failure.
HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm);

// The spooler job id (above 0), or SP_ERROR.
int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
int WINAPI EndDoc(HDC hdc);
int WINAPI AbortDoc(HDC hdc);
int WINAPI StartPage(HDC hdc);
int WINAPI EndPage(HDC hdc);

// The driver's answer (0: not supported; negative: failed).
int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);

int WINAPI GetDeviceCaps(HDC hdc, int index);

#ifdef __cplusplus
}
#endif

#define CreateDC CreateDCW
#define ResetDC  ResetDCW
#define StartDoc StartDocW
