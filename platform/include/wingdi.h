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
#define LF_FULLFACESIZE 64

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
// TEXTMETRICW tmPitchAndFamily bits
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR      0x02
#define TMPF_TRUETYPE    0x04
#define TMPF_DEVICE      0x08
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

// =============================================================================================
// Drawing: colours, GDI objects (pens, brushes, fonts, bitmaps, regions, palettes), memory DCs,
// drawing and text calls, bitmaps and device-independent bitmaps, clipping and coordinates.
// Memory DCs draw for real (platform/gdi); a printer DC keeps the same state.
// =============================================================================================

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR   0xFFFFFFFFL
#define HGDI_ERROR  ((HANDLE)(LONG_PTR)-1)

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

typedef struct tagBITMAP {
  LONG   bmType;
  LONG   bmWidth;
  LONG   bmHeight;
  LONG   bmWidthBytes;
  WORD   bmPlanes;
  WORD   bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG  biWidth;
  LONG  biHeight;
  WORD  biPlanes;
  WORD  biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG  biXPelsPerMeter;
  LONG  biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD          bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD  bfType;
  DWORD bfSize;
  WORD  bfReserved1;
  WORD  bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagDIBSECTION {
  BITMAP           dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD            dsBitfields[3];
  HANDLE           dshSection;
  DWORD            dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

typedef struct tagLOGPEN {
  UINT     lopnStyle;
  POINT    lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT      lbStyle;
  COLORREF  lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagEXTLOGPEN {
  DWORD     elpPenStyle;
  DWORD     elpWidth;
  UINT      elpBrushStyle;
  COLORREF  elpColor;
  ULONG_PTR elpHatch;
  DWORD     elpNumEntries;
  DWORD     elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

typedef struct tagTEXTMETRICW {
  LONG  tmHeight;
  LONG  tmAscent;
  LONG  tmDescent;
  LONG  tmInternalLeading;
  LONG  tmExternalLeading;
  LONG  tmAveCharWidth;
  LONG  tmMaxCharWidth;
  LONG  tmWeight;
  LONG  tmOverhang;
  LONG  tmDigitizedAspectX;
  LONG  tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE  tmItalic;
  BYTE  tmUnderlined;
  BYTE  tmStruckOut;
  BYTE  tmPitchAndFamily;
  BYTE  tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
typedef TEXTMETRICW TEXTMETRIC;
typedef LPTEXTMETRICW LPTEXTMETRIC;

typedef struct tagGCP_RESULTSW {
  DWORD  lStructSize;
  LPWSTR lpOutString;
  UINT*  lpOrder;
  int*   lpDx;
  int*   lpCaretPos;
  LPSTR  lpClass;
  LPWSTR lpGlyphs;
  UINT   nGlyphs;
  int    nMaxFit;
} GCP_RESULTSW, *LPGCP_RESULTSW;
typedef GCP_RESULTSW GCP_RESULTS;

typedef struct _ABC {
  int  abcA;
  UINT abcB;
  int  abcC;
} ABC, *LPABC;

#ifdef __cplusplus
static_assert(sizeof(RGBQUAD) == 4 && sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(BITMAP) == 32 && offsetof(BITMAP, bmBits) == 24);
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPINFO) == 44);
static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(sizeof(DIBSECTION) == 104 && offsetof(DIBSECTION, dshSection) == 88);
static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 16 && offsetof(LOGBRUSH, lbHatch) == 8);
static_assert(sizeof(EXTLOGPEN) == 32 && offsetof(EXTLOGPEN, elpHatch) == 16);
static_assert(sizeof(TEXTMETRICW) == 60 && offsetof(TEXTMETRICW, tmFirstChar) == 44);
static_assert(sizeof(GCP_RESULTSW) == 64 && offsetof(GCP_RESULTSW, lpGlyphs) == 48);
#endif

// Bitmap compression and colour-table use.
#define BI_RGB       0
#define BI_RLE8      1
#define BI_RLE4      2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

// GetObjectType / object kinds.
#define OBJ_PEN       1
#define OBJ_BRUSH     2
#define OBJ_DC        3
#define OBJ_PAL       5
#define OBJ_FONT      6
#define OBJ_BITMAP    7
#define OBJ_REGION    8
#define OBJ_MEMDC     10
#define OBJ_EXTPEN    11

// Stock objects.
#define WHITE_BRUSH         0
#define LTGRAY_BRUSH        1
#define GRAY_BRUSH          2
#define DKGRAY_BRUSH        3
#define BLACK_BRUSH         4
#define NULL_BRUSH          5
#define HOLLOW_BRUSH        NULL_BRUSH
#define WHITE_PEN           6
#define BLACK_PEN           7
#define NULL_PEN            8
#define OEM_FIXED_FONT      10
#define ANSI_FIXED_FONT     11
#define ANSI_VAR_FONT       12
#define SYSTEM_FONT         13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE     15
#define SYSTEM_FIXED_FONT   16
#define DEFAULT_GUI_FONT    17
#define DC_BRUSH            18
#define DC_PEN              19

// Pen styles (CreatePen, ExtCreatePen).
#define PS_SOLID         0
#define PS_DASH          1
#define PS_DOT           2
#define PS_DASHDOT       3
#define PS_DASHDOTDOT    4
#define PS_NULL          5
#define PS_INSIDEFRAME   6
#define PS_USERSTYLE     7
#define PS_ALTERNATE     8
#define PS_STYLE_MASK    0x0000000F
#define PS_ENDCAP_ROUND  0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT   0x00000200
#define PS_ENDCAP_MASK   0x00000F00
#define PS_JOIN_ROUND    0x00000000
#define PS_JOIN_BEVEL    0x00001000
#define PS_JOIN_MITER    0x00002000
#define PS_JOIN_MASK     0x0000F000
#define PS_COSMETIC      0x00000000
#define PS_GEOMETRIC     0x00010000
#define PS_TYPE_MASK     0x000F0000

// Brush styles and hatches.
#define BS_SOLID        0
#define BS_NULL         1
#define BS_HOLLOW       BS_NULL
#define BS_HATCHED      2
#define BS_PATTERN      3
#define BS_DIBPATTERN   5
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL   1
#define HS_FDIAGONAL  2
#define HS_BDIAGONAL  3
#define HS_CROSS      4
#define HS_DIAGCROSS  5

// Background modes, polygon fill modes, stretch modes, mapping modes, graphics modes.
#define TRANSPARENT 1
#define OPAQUE      2
#define ALTERNATE   1
#define WINDING     2
#define BLACKONWHITE      1
#define WHITEONBLACK      2
#define COLORONCOLOR      3
#define HALFTONE          4
#define STRETCH_ANDSCANS  BLACKONWHITE
#define STRETCH_ORSCANS   WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE  HALFTONE
#define MM_TEXT 1
#define MM_LOMETRIC     2   // 0.1 mm, y up
#define MM_HIMETRIC     3   // 0.01 mm, y up
#define MM_LOENGLISH    4   // 0.01 inch, y up
#define MM_HIENGLISH    5   // 0.001 inch, y up
#define MM_TWIPS        6   // 1/1440 inch, y up
#define MM_ISOTROPIC    7   // window and viewport extents, equal scales in x and y
#define MM_ANISOTROPIC  8   // window and viewport extents
// ModifyWorldTransform modes
#define MWT_IDENTITY      1
#define MWT_LEFTMULTIPLY  2
#define MWT_RIGHTMULTIPLY 3
#define GM_COMPATIBLE 1
#define GM_ADVANCED   2

// Binary raster operations (SetROP2): the result from the pen P and the destination D.
#define R2_BLACK       1   // 0
#define R2_NOTMERGEPEN 2   // DPon
#define R2_MASKNOTPEN  3   // DPna
#define R2_NOTCOPYPEN  4   // Pn
#define R2_MASKPENNOT  5   // PDna
#define R2_NOT         6   // Dn
#define R2_XORPEN      7   // DPx
#define R2_NOTMASKPEN  8   // DPan
#define R2_MASKPEN     9   // DPa
#define R2_NOTXORPEN   10  // DPxn
#define R2_NOP         11  // D
#define R2_MERGENOTPEN 12  // DPno
#define R2_COPYPEN     13  // P
#define R2_MERGEPENNOT 14  // PDno
#define R2_MERGEPEN    15  // DPo
#define R2_WHITE       16  // 1

// Ternary raster operations (BitBlt, StretchBlt, PatBlt): bits 16..23 are the ROP3 index.
#define SRCCOPY     0x00CC0020
#define SRCPAINT    0x00EE0086
#define SRCAND      0x008800C6
#define SRCINVERT   0x00660046
#define SRCERASE    0x00440328
#define NOTSRCCOPY  0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY   0x00C000CA
#define MERGEPAINT  0x00BB0226
#define PATCOPY     0x00F00021
#define PATPAINT    0x00FB0A09
#define PATINVERT   0x005A0049
#define DSTINVERT   0x00550009
#define BLACKNESS   0x00000042
#define WHITENESS   0x00FF0062
#define NOMIRRORBITMAP 0x80000000
#define CAPTUREBLT     0x40000000

// Text alignment and ExtTextOutW options.
#define TA_NOUPDATECP 0
#define TA_UPDATECP   1
#define TA_LEFT       0
#define TA_RIGHT      2
#define TA_CENTER     6
#define TA_TOP        0
#define TA_BOTTOM     8
#define TA_BASELINE   24
#define TA_RTLREADING 256
#define ETO_OPAQUE      0x0002
#define ETO_CLIPPED     0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING  0x0080
#define ETO_IGNORELANGUAGE 0x1000
#define ETO_PDY         0x2000

// Logical-font fields beyond those above.
#define FW_THIN       100
#define FW_EXTRALIGHT 200
#define FW_LIGHT      300
#define FW_MEDIUM     500
#define FW_SEMIBOLD   600
#define FW_EXTRABOLD  800
#define FW_HEAVY      900
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS      4
#define OUT_STROKE_PRECIS  3
#define OUT_DEVICE_PRECIS  5
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY     0
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY   5

// Regions: CombineRgn modes and the kinds of region the calls report.
#define RGN_AND  1
#define RGN_OR   2
#define RGN_XOR  3
#define RGN_DIFF 4
#define RGN_COPY 5
#define ERROR         0
#define NULLREGION    1
#define SIMPLEREGION  2
#define COMPLEXREGION 3

// GetCharacterPlacementW flags.
#define GCP_DBCS 0x0001
#define GCP_REORDER 0x0002
#define GCP_GLYPHSHAPE 0x0010
#define GCP_LIGATE 0x0020
#define GCP_MAXEXTENT 0x00100000

#ifdef __cplusplus
extern "C" {
#endif

// ---- device contexts ----
// A memory DC like `hdc` (NULL: like the screen, 32 bits per pixel); its bitmap is a 1 x 1
// monochrome one until the application selects its own.
HDC WINAPI CreateCompatibleDC(HDC hdc);
int WINAPI SaveDC(HDC hdc);
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
int WINAPI GetObjectType(HGDIOBJ h);

// ---- objects ----
HGDIOBJ WINAPI GetStockObject(int i);
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                         const DWORD* pstyle);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCWSTR pszFaceName);
HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
UINT WINAPI RealizePalette(HDC hdc);
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);

// ---- attributes ----
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
int WINAPI SetROP2(HDC hdc, int rop2);
int WINAPI GetROP2(HDC hdc);
int WINAPI SetPolyFillMode(HDC hdc, int mode);
int WINAPI SetStretchBltMode(HDC hdc, int mode);
int WINAPI GetStretchBltMode(HDC hdc);
UINT WINAPI SetTextAlign(HDC hdc, UINT align);
UINT WINAPI GetTextAlign(HDC hdc);
int WINAPI SetMapMode(HDC hdc, int iMode);
int WINAPI GetMapMode(HDC hdc);
int WINAPI SetGraphicsMode(HDC hdc, int iMode);
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize);
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize);
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);

// ---- lines and shapes ----
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI LineTo(HDC hdc, int x, int y);
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);

// ---- bitmaps ----
HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits);
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                HANDLE hSection, DWORD offset);
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const VOID* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage);
int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                     const BITMAPINFO* lpbmi, UINT ColorUse);
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                     UINT usage);
int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi,
                         UINT iUsage, DWORD rop);
int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                             UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                             UINT ColorUse);
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                       int ySrc, int wSrc, int hSrc, DWORD rop);

// ---- regions and clipping ----
HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
BOOL WINAPI PtVisible(HDC hdc, int x, int y);

// ---- text ----
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx);
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);

// Font enumeration (EnumFontFamiliesExW): one call of the procedure per family, with its logical
// font, names and metrics; the procedure returns 0 to stop.
typedef struct tagENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR    elfFullName[LF_FULLFACESIZE];
  WCHAR    elfStyle[LF_FACESIZE];
  WCHAR    elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;
typedef struct tagNEWTEXTMETRICW {
  TEXTMETRICW tm;  // the TEXTMETRICW fields, then the four below
  DWORD ntmFlags;
  UINT  ntmSizeEM;
  UINT  ntmCellHeight;
  UINT  ntmAvgWidth;
} NEWTEXTMETRICW, *LPNEWTEXTMETRICW;
typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE;
typedef struct tagNEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE  ntmFontSig;
} NEWTEXTMETRICEXW;
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* lplf, const TEXTMETRICW* lptm, DWORD fontType, LPARAM lParam);
#ifndef RASTER_FONTTYPE
#define RASTER_FONTTYPE   0x0001
#define DEVICE_FONTTYPE   0x0002
#define TRUETYPE_FONTTYPE 0x0004
#endif
#ifdef __cplusplus
static_assert(sizeof(ENUMLOGFONTEXW) == 348 && offsetof(ENUMLOGFONTEXW, elfFullName) == 92 &&
              offsetof(ENUMLOGFONTEXW, elfScript) == 284);
static_assert(sizeof(TEXTMETRICW) == 60 && sizeof(NEWTEXTMETRICW) == 76 && offsetof(NEWTEXTMETRICW, ntmFlags) == 60);
static_assert(sizeof(NEWTEXTMETRICEXW) == 100 && offsetof(NEWTEXTMETRICEXW, ntmFontSig) == 76);
#endif
int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD dwFlags);
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz);
BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize);
BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
BOOL WINAPI GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
DWORD WINAPI GetCharacterPlacementW(HDC hdc, LPCWSTR lpString, int nCount, int nMexExtent,
                                    LPGCP_RESULTSW lpResults, DWORD dwFlags);
int WINAPI SetTextCharacterExtra(HDC hdc, int extra);

#ifdef __cplusplus
}
#endif

#define GetObject GetObjectW
#define CreateFontIndirect CreateFontIndirectW
#define CreateFont CreateFontW
#define TextOut TextOutW
#define ExtTextOut ExtTextOutW
#define GetTextMetrics GetTextMetricsW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetTextExtentPoint GetTextExtentPointW
#define GetTextExtentExPoint GetTextExtentExPointW
#define GetCharWidth32 GetCharWidth32W
#define GetCharWidth GetCharWidthW
#define GetTextFace GetTextFaceW
#define GetCharacterPlacement GetCharacterPlacementW

// ---------------------------------------------------------------------------------------------
// Drawing helpers of the window system (FillRect, DrawEdge, DrawTextW, ...). Windows declares
// them with the window calls; they are declared here beside the GDI that draws them, and reach
// every caller through windows.h all the same.
// ---------------------------------------------------------------------------------------------
// DrawTextW formats
#define DT_TOP             0x00000000
#define DT_LEFT            0x00000000
#define DT_CENTER          0x00000001
#define DT_RIGHT           0x00000002
#define DT_VCENTER         0x00000004
#define DT_BOTTOM          0x00000008
#define DT_WORDBREAK       0x00000010
#define DT_SINGLELINE      0x00000020
#define DT_EXPANDTABS      0x00000040
#define DT_TABSTOP         0x00000080
#define DT_NOCLIP          0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT        0x00000400
#define DT_NOPREFIX        0x00000800
#define DT_INTERNAL        0x00001000
#define DT_EDITCONTROL     0x00002000
#define DT_PATH_ELLIPSIS   0x00004000
#define DT_END_ELLIPSIS    0x00008000
#define DT_MODIFYSTRING    0x00010000
#define DT_RTLREADING      0x00020000
#define DT_WORD_ELLIPSIS   0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX      0x00100000
#define DT_PREFIXONLY      0x00200000

// DrawEdge edges and borders
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER       (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER       (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED      (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN      (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED     (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN     (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED     (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP       (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT         0x0001
#define BF_TOP          0x0002
#define BF_RIGHT        0x0004
#define BF_BOTTOM       0x0008
#define BF_TOPLEFT      (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT     (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT   (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT  (BF_BOTTOM | BF_RIGHT)
#define BF_RECT         (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE       0x0800
#define BF_SOFT         0x1000
#define BF_ADJUST       0x2000
#define BF_FLAT         0x4000
#define BF_MONO         0x8000

#ifdef __cplusplus
extern "C" {
#endif

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
// The height of the text drawn (or measured with DT_CALCRECT); 0 on failure. cchText -1: up to
// the terminator.
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
// One brush per system colour (COLOR_* index), owned by the system: DeleteObject leaves it.
HBRUSH WINAPI GetSysColorBrush(int nIndex);

// ---- world transforms, curves and paths ----
typedef struct tagXFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;
#ifdef __cplusplus
static_assert(sizeof(XFORM) == 24);
#endif
int WINAPI GetGraphicsMode(HDC hdc);
// Only in GM_ADVANCED: logical (world) coordinates to page coordinates.
BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf);
BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode);
BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf);
BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz);
BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt);
BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL WINAPI Pie(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL WINAPI BeginPath(HDC hdc);
BOOL WINAPI EndPath(HDC hdc);
BOOL WINAPI AbortPath(HDC hdc);
BOOL WINAPI CloseFigure(HDC hdc);
BOOL WINAPI StrokePath(HDC hdc);
BOOL WINAPI FillPath(HDC hdc);
BOOL WINAPI StrokeAndFillPath(HDC hdc);

#ifdef __cplusplus
}
#endif

#define DrawText DrawTextW
