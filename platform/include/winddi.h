// The display and printer driver interface (DDI): the records the graphics engine and a printer
// graphics library exchange, the DDI function numbers, and the engine services (Eng*) the driver
// calls. Every record has the x64 Windows layout, asserted at the end of each section.
#pragma once

#include "windows.h"

// ---------------------------------------------------------------------------------------------
// Base types
// ---------------------------------------------------------------------------------------------

#ifndef ENGAPI
#define ENGAPI
#endif

DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(HDEV);
DECLARE_HANDLE(HDRVOBJ);
DECLARE_HANDLE(HSEMAPHORE);

typedef LONG  FIX;           // 28.4 fixed point
typedef FIX*  PFIX;
typedef ULONG FLONG;         // a word of flag bits
typedef ULONG ROP4;          // background ROP3 in bits 8..15, foreground ROP3 in bits 0..7
typedef ULONG MIX;           // background mix in bits 8..15, foreground mix in bits 0..7
typedef ULONG HGLYPH;
typedef HGLYPH* PHGLYPH;
typedef ULONG IDENT;
typedef LONG  LDECI4;        // a fixed-point value times 10000
typedef LONG  PTRDIFF;
typedef PTRDIFF* PPTRDIFF;
typedef FLOAT FLOATL;        // user-mode drivers see real floats
typedef FLOATL* PFLOATL;

typedef union _FLOAT_LONG {
  FLOATL e;
  LONG   l;
} FLOAT_LONG, *PFLOAT_LONG;

// A driver function as the DDI table holds it.
typedef LONG_PTR (APIENTRY* PFN)();

typedef struct _POINTFIX { FIX x; FIX y; } POINTFIX, *PPOINTFIX;
typedef struct _RECTFX { FIX xLeft; FIX yTop; FIX xRight; FIX yBottom; } RECTFX, *PRECTFX;
typedef struct _POINTE { FLOATL x; FLOATL y; } POINTE, *PPOINTE;
typedef struct _POINTQF { LARGE_INTEGER x; LARGE_INTEGER y; } POINTQF, *PPOINTQF;
typedef struct _FD_XFORM { FLOATL eXX; FLOATL eXY; FLOATL eYX; FLOATL eYY; } FD_XFORM, *PFD_XFORM;
typedef struct _XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
} XFORML, *PXFORML;

#ifdef __cplusplus
static_assert(sizeof(HSURF) == 8 && sizeof(DHPDEV) == 8 && sizeof(HDEV) == 8);
static_assert(sizeof(FIX) == 4 && sizeof(FLONG) == 4 && sizeof(ROP4) == 4 && sizeof(MIX) == 4);
static_assert(sizeof(FLOAT_LONG) == 4);
static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16 && sizeof(POINTQF) == 16);
static_assert(sizeof(FD_XFORM) == 16 && sizeof(XFORML) == 24);
#endif

// ---------------------------------------------------------------------------------------------
// Driver enable data and the DDI function numbers
// ---------------------------------------------------------------------------------------------

typedef struct _DRVFN {
  ULONG iFunc;
  PFN   pfn;
} DRVFN, *PDRVFN;

typedef struct tagDRVENABLEDATA {
  ULONG  iDriverVersion;
  ULONG  c;
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;

#ifdef __cplusplus
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, c) == 4 &&
              offsetof(DRVENABLEDATA, pdrvfn) == 8);
#endif

#define DDI_DRIVER_VERSION_NT4      0x00020000
#define DDI_DRIVER_VERSION_SP3      0x00020003
#define DDI_DRIVER_VERSION_NT5      0x00030000
#define DDI_DRIVER_VERSION_NT5_01   0x00030100
#define DDI_DRIVER_VERSION_NT5_01_SP1 0x00030101

// DrvQueryDriverInfo modes.
#define DRVQUERY_USERMODE 1

#define INDEX_DrvEnablePDEV             0L
#define INDEX_DrvCompletePDEV           1L
#define INDEX_DrvDisablePDEV            2L
#define INDEX_DrvEnableSurface          3L
#define INDEX_DrvDisableSurface         4L
#define INDEX_DrvAssertMode             5L
#define INDEX_DrvOffset                 6L
#define INDEX_DrvResetPDEV              7L
#define INDEX_DrvDisableDriver          8L
#define INDEX_DrvCreateDeviceBitmap     10L
#define INDEX_DrvDeleteDeviceBitmap     11L
#define INDEX_DrvRealizeBrush           12L
#define INDEX_DrvDitherColor            13L
#define INDEX_DrvStrokePath             14L
#define INDEX_DrvFillPath               15L
#define INDEX_DrvStrokeAndFillPath      16L
#define INDEX_DrvPaint                  17L
#define INDEX_DrvBitBlt                 18L
#define INDEX_DrvCopyBits               19L
#define INDEX_DrvStretchBlt             20L
#define INDEX_DrvSetPalette             22L
#define INDEX_DrvTextOut                23L
#define INDEX_DrvEscape                 24L
#define INDEX_DrvDrawEscape             25L
#define INDEX_DrvQueryFont              26L
#define INDEX_DrvQueryFontTree          27L
#define INDEX_DrvQueryFontData          28L
#define INDEX_DrvSetPointerShape        29L
#define INDEX_DrvMovePointer            30L
#define INDEX_DrvLineTo                 31L
#define INDEX_DrvSendPage               32L
#define INDEX_DrvStartPage              33L
#define INDEX_DrvEndDoc                 34L
#define INDEX_DrvStartDoc               35L
#define INDEX_DrvGetGlyphMode           37L
#define INDEX_DrvSynchronize            38L
#define INDEX_DrvSaveScreenBits         40L
#define INDEX_DrvGetModes               41L
#define INDEX_DrvFree                   42L
#define INDEX_DrvDestroyFont            43L
#define INDEX_DrvQueryFontCaps          44L
#define INDEX_DrvLoadFontFile           45L
#define INDEX_DrvUnloadFontFile         46L
#define INDEX_DrvFontManagement         47L
#define INDEX_DrvQueryTrueTypeTable     48L
#define INDEX_DrvQueryTrueTypeOutline   49L
#define INDEX_DrvGetTrueTypeFile        50L
#define INDEX_DrvQueryFontFile          51L
#define INDEX_DrvMovePanning            52L
#define INDEX_DrvQueryAdvanceWidths     53L
#define INDEX_DrvSetPixelFormat         54L
#define INDEX_DrvDescribePixelFormat    55L
#define INDEX_DrvSwapBuffers            56L
#define INDEX_DrvStartBanding           57L
#define INDEX_DrvNextBand               58L
#define INDEX_DrvGetDirectDrawInfo      59L
#define INDEX_DrvEnableDirectDraw       60L
#define INDEX_DrvDisableDirectDraw      61L
#define INDEX_DrvQuerySpoolType         62L
#define INDEX_DrvIcmCreateColorTransform 64L
#define INDEX_DrvIcmDeleteColorTransform 65L
#define INDEX_DrvIcmCheckBitmapBits     66L
#define INDEX_DrvIcmSetDeviceGammaRamp  67L
#define INDEX_DrvGradientFill           68L
#define INDEX_DrvStretchBltROP          69L
#define INDEX_DrvPlgBlt                 70L
#define INDEX_DrvAlphaBlend             71L
#define INDEX_DrvSynthesizeFont         72L
#define INDEX_DrvGetSynthesizedFontFiles 73L
#define INDEX_DrvTransparentBlt         74L
#define INDEX_DrvQueryPerBandInfo       75L
#define INDEX_DrvQueryDeviceSupport     76L

// ---------------------------------------------------------------------------------------------
// Device capabilities: GDIINFO and DEVINFO, filled by DrvEnablePDEV
// ---------------------------------------------------------------------------------------------

typedef struct _CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
} CIECHROMA;

typedef struct _COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;

typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;       // millimetres (or micrometres when negative)
  ULONG ulVertSize;
  ULONG ulHorzRes;        // pixels
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG  xStyleStep;
  LONG  yStyleStep;
  LONG  denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL  szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;

typedef struct tagDEVINFO {
  FLONG    flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG    cFonts;
  ULONG    iDitherFormat;
  USHORT   cxDither;
  USHORT   cyDither;
  HPALETTE hpalDefault;
  FLONG    flGraphicsCaps2;
} DEVINFO, *PDEVINFO;

#ifdef __cplusplus
static_assert(sizeof(CIECHROMA) == 12);
static_assert(sizeof(COLORINFO) == 120 && offsetof(COLORINFO, RedGamma) == 84);
static_assert(sizeof(GDIINFO) == 320, "GDIINFO is 320 bytes on x64 Windows");
static_assert(offsetof(GDIINFO, ulTechnology) == 4);
static_assert(offsetof(GDIINFO, ulHorzRes) == 16);
static_assert(offsetof(GDIINFO, cBitsPixel) == 24);
static_assert(offsetof(GDIINFO, flRaster) == 36);
static_assert(offsetof(GDIINFO, ulLogPixelsX) == 40);
static_assert(offsetof(GDIINFO, flTextCaps) == 48);
static_assert(offsetof(GDIINFO, ulAspectX) == 64);
static_assert(offsetof(GDIINFO, ulAspectXY) == 72);
static_assert(offsetof(GDIINFO, xStyleStep) == 76);
static_assert(offsetof(GDIINFO, denStyleStep) == 84);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228);
static_assert(offsetof(GDIINFO, ulPrimaryOrder) == 232);
static_assert(offsetof(GDIINFO, ulHTPatternSize) == 236);
static_assert(offsetof(GDIINFO, ulHTOutputFormat) == 240);
static_assert(offsetof(GDIINFO, flHTFlags) == 244);
static_assert(offsetof(GDIINFO, ulVRefresh) == 248);
static_assert(offsetof(GDIINFO, ulBltAlignment) == 252);
static_assert(offsetof(GDIINFO, ulPanningHorzRes) == 256);
static_assert(offsetof(GDIINFO, yPanningAlignment) == 268);
static_assert(offsetof(GDIINFO, cxHTPat) == 272);
static_assert(offsetof(GDIINFO, cyHTPat) == 276);
static_assert(offsetof(GDIINFO, pHTPatA) == 280);
static_assert(offsetof(GDIINFO, pHTPatB) == 288);
static_assert(offsetof(GDIINFO, pHTPatC) == 296);
static_assert(offsetof(GDIINFO, flShadeBlend) == 304);
static_assert(offsetof(GDIINFO, ulPhysicalPixelCharacteristics) == 308);
static_assert(offsetof(GDIINFO, ulPhysicalPixelGamma) == 312);

static_assert(sizeof(DEVINFO) == 312, "DEVINFO is 312 bytes on x64 Windows");
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4);
static_assert(offsetof(DEVINFO, lfAnsiVarFont) == 96);
static_assert(offsetof(DEVINFO, lfAnsiFixFont) == 188);
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, iDitherFormat) == 284);
static_assert(offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(DEVINFO, cyDither) == 290);
static_assert(offsetof(DEVINFO, hpalDefault) == 296);
static_assert(offsetof(DEVINFO, flGraphicsCaps2) == 304);
#endif

// GDIINFO ulPrimaryOrder
#define PRIMARY_ORDER_ABC 0
#define PRIMARY_ORDER_ACB 1
#define PRIMARY_ORDER_BAC 2
#define PRIMARY_ORDER_BCA 3
#define PRIMARY_ORDER_CBA 4
#define PRIMARY_ORDER_CAB 5

// GDIINFO ulHTPatternSize
#define HT_PATSIZE_2x2         0
#define HT_PATSIZE_2x2_M       1
#define HT_PATSIZE_4x4         2
#define HT_PATSIZE_4x4_M       3
#define HT_PATSIZE_6x6         4
#define HT_PATSIZE_6x6_M       5
#define HT_PATSIZE_8x8         6
#define HT_PATSIZE_8x8_M       7
#define HT_PATSIZE_10x10       8
#define HT_PATSIZE_10x10_M     9
#define HT_PATSIZE_12x12       10
#define HT_PATSIZE_12x12_M     11
#define HT_PATSIZE_14x14       12
#define HT_PATSIZE_14x14_M     13
#define HT_PATSIZE_16x16       14
#define HT_PATSIZE_16x16_M     15
#define HT_PATSIZE_SUPERCELL   16
#define HT_PATSIZE_SUPERCELL_M 17
#define HT_PATSIZE_USER        18
#define HT_PATSIZE_MAX_INDEX   HT_PATSIZE_USER
#define HT_PATSIZE_DEFAULT     HT_PATSIZE_SUPERCELL_M

// GDIINFO ulHTOutputFormat
#define HT_FORMAT_1BPP      0
#define HT_FORMAT_4BPP      2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP      4
#define HT_FORMAT_16BPP     5
#define HT_FORMAT_24BPP     6
#define HT_FORMAT_32BPP     7

// GDIINFO flHTFlags
#define HT_FLAG_SQUARE_DEVICE_PEL      0x00000001
#define HT_FLAG_HAS_BLACK_DYE          0x00000002
#define HT_FLAG_ADDITIVE_PRIMS         0x00000004
#define HT_FLAG_USE_8BPP_BITMASK       0x00000008
#define HT_FLAG_INK_HIGH_ABSORPTION    0x00000010
#define HT_FLAG_INK_ABSORPTION_INDICES 0x00000060
#define HT_FLAG_DO_DEVCLR_XFORM        0x00000080
#define HT_FLAG_OUTPUT_CMY             0x00000100
#define HT_FLAG_PRINT_DRAFT_MODE       0x00000200
#define HT_FLAG_INVERT_8BPP_BITMASK_IDX 0x00000400

// DEVINFO flGraphicsCaps
#define GCAPS_BEZIERS          0x00000001
#define GCAPS_GEOMETRICWIDE    0x00000002
#define GCAPS_ALTERNATEFILL    0x00000004
#define GCAPS_WINDINGFILL      0x00000008
#define GCAPS_HALFTONE         0x00000010
#define GCAPS_COLOR_DITHER     0x00000020
#define GCAPS_HORIZSTRIKE      0x00000040
#define GCAPS_VERTSTRIKE       0x00000080
#define GCAPS_OPAQUERECT       0x00000100
#define GCAPS_VECTORFONT       0x00000200
#define GCAPS_MONO_DITHER      0x00000400
#define GCAPS_ASYNCCHANGE      0x00000800
#define GCAPS_ASYNCMOVE        0x00001000
#define GCAPS_DONTJOURNAL      0x00002000
#define GCAPS_DIRECTDRAW       0x00004000
#define GCAPS_ARBRUSHOPAQUE    0x00008000
#define GCAPS_PANNING          0x00010000
#define GCAPS_HIGHRESTEXT      0x00040000
#define GCAPS_PALMANAGED       0x00080000
#define GCAPS_DITHERONREALIZE  0x00200000
#define GCAPS_NO64BITMEMACCESS 0x00400000
#define GCAPS_FORCEDITHER      0x00800000
#define GCAPS_GRAY16           0x01000000
#define GCAPS_ICM              0x02000000
#define GCAPS_CMYKCOLOR        0x04000000
#define GCAPS_LAYERED          0x08000000
#define GCAPS_ARBRUSHTEXT      0x10000000
#define GCAPS_SCREENPRECISION  0x20000000
#define GCAPS_FONT_RASTERIZER  0x40000000
#define GCAPS_NUKEMEM          0x80000000

// DEVINFO flGraphicsCaps2
#define GCAPS2_JPEGSRC         0x00000001
#define GCAPS2_PNGSRC          0x00000008
#define GCAPS2_CHANGEGAMMARAMP 0x00000010
#define GCAPS2_ALPHACURSOR     0x00000020
#define GCAPS2_SYNCFLUSH       0x00000040
#define GCAPS2_SYNCTIMER       0x00000080
#define GCAPS2_ICD_MULTIMON    0x00000100
#define GCAPS2_MOUSETRAILS     0x00000200

// ---------------------------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------------------------

// Bitmap formats (SURFOBJ iBitmapFormat, DEVINFO iDitherFormat).
#define BMF_1BPP  1L
#define BMF_4BPP  2L
#define BMF_8BPP  3L
#define BMF_16BPP 4L
#define BMF_24BPP 5L
#define BMF_32BPP 6L
#define BMF_4RLE  7L
#define BMF_8RLE  8L
#define BMF_JPEG  9L
#define BMF_PNG   10L

// Bitmap flags (EngCreateBitmap fl, SURFOBJ fjBitmap).
#define BMF_TOPDOWN    0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE  0x0004
#define BMF_USERMEM    0x0008
#define BMF_KMSECTION  0x0010
#define BMF_NOTSYSMEM  0x0020
#define BMF_WINDOW_BLT 0x0040
#define BMF_UMPDMEM    0x0080

// SURFOBJ iType
#define STYPE_BITMAP    0L
#define STYPE_DEVICE    1L
#define STYPE_DEVBITMAP 3L

// EngAssociateSurface: the drawing calls the driver takes over for the surface.
#define HOOK_BITBLT           0x00000001
#define HOOK_STRETCHBLT       0x00000002
#define HOOK_PLGBLT           0x00000004
#define HOOK_TEXTOUT          0x00000008
#define HOOK_PAINT            0x00000010
#define HOOK_STROKEPATH       0x00000020
#define HOOK_FILLPATH         0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO           0x00000100
#define HOOK_COPYBITS         0x00000400
#define HOOK_MOVEPANNING      0x00000800
#define HOOK_SYNCHRONIZE      0x00001000
#define HOOK_STRETCHBLTROP    0x00002000
#define HOOK_TRANSPARENTBLT   0x00008000
#define HOOK_ALPHABLEND       0x00010000
#define HOOK_GRADIENTFILL     0x00020000

typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF  hsurf;
  DHPDEV dhpdev;
  HDEV   hdev;
  SIZEL  sizlBitmap;
  ULONG  cjBits;
  PVOID  pvBits;
  PVOID  pvScan0;
  LONG   lDelta;
  ULONG  iUniq;
  ULONG  iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;

#ifdef __cplusplus
static_assert(sizeof(SURFOBJ) == 80, "SURFOBJ is 80 bytes on x64 Windows");
static_assert(offsetof(SURFOBJ, hsurf) == 8);
static_assert(offsetof(SURFOBJ, dhpdev) == 16);
static_assert(offsetof(SURFOBJ, hdev) == 24);
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32);
static_assert(offsetof(SURFOBJ, cjBits) == 40);
static_assert(offsetof(SURFOBJ, pvBits) == 48);
static_assert(offsetof(SURFOBJ, pvScan0) == 56);
static_assert(offsetof(SURFOBJ, lDelta) == 64);
static_assert(offsetof(SURFOBJ, iUniq) == 68);
static_assert(offsetof(SURFOBJ, iBitmapFormat) == 72);
static_assert(offsetof(SURFOBJ, iType) == 76);
static_assert(offsetof(SURFOBJ, fjBitmap) == 78);
#endif

// ---------------------------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------------------------

#define PAL_INDEXED   0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB       0x00000004
#define PAL_BGR       0x00000008
#define PAL_CMYK      0x00000010

// ---------------------------------------------------------------------------------------------
// Drawing objects handed to the drawing calls
// ---------------------------------------------------------------------------------------------

typedef struct _CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE  iDComplexity;
  BYTE  iFComplexity;
  BYTE  iMode;
  BYTE  fjOptions;
} CLIPOBJ, *PCLIPOBJ;

// CLIPOBJ iDComplexity
#define DC_TRIVIAL 0
#define DC_RECT    1
#define DC_COMPLEX 3
// CLIPOBJ iFComplexity
#define FC_RECT    1
#define FC_RECT4   2
#define FC_COMPLEX 3
// CLIPOBJ iMode
#define TC_RECTANGLES 4
#define TC_PATHOBJ    2
// CLIPOBJ fjOptions
#define OC_BANK_CLIP 1

// CLIPOBJ_cEnumStart
#define CT_RECTANGLES 0L
#define CD_RIGHTDOWN  0x00000000
#define CD_LEFTDOWN   0x00000001
#define CD_RIGHTUP    0x00000002
#define CD_LEFTUP     0x00000003
#define CD_ANY        0x00000004

typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;

typedef struct _BRUSHOBJ {
  ULONG iSolidColor;   // 0xFFFFFFFF when the brush is not solid
  PVOID pvRbrush;
  FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;

// BRUSHOBJ flColorType
#define BR_DEVICE_ICM 0x00000001
#define BR_HOST_ICM   0x00000002
#define BR_CMYKCOLOR  0x00000004
#define BR_ORIGCOLOR  0x00000008

typedef struct _XLATEOBJ {
  ULONG  iUniq;
  FLONG  flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG  cEntries;
  ULONG* pulXlate;
} XLATEOBJ, *PXLATEOBJ;

// XLATEOBJ flXlate
#define XO_TRIVIAL    0x00000001
#define XO_TABLE      0x00000002
#define XO_TO_MONO    0x00000004
#define XO_FROM_CMYK  0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM   0x00000020
// XLATEOBJ_cGetPalette
#define XO_SRCPALETTE     1
#define XO_DESTPALETTE    2
#define XO_DESTDCPALETTE  3
#define XO_SRCBITFIELDS   4
#define XO_DESTBITFIELDS  5

typedef struct _PATHOBJ {
  FLONG fl;
  ULONG cCurves;
} PATHOBJ, *PPATHOBJ;

// PATHOBJ fl
#define PO_BEZIERS          0x00000001
#define PO_ELLIPSE          0x00000002
#define PO_ALL_INTEGERS     0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008

typedef struct _PATHDATA {
  FLONG     flags;
  ULONG     count;
  POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;

// PATHDATA flags
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH   0x00000002
#define PD_RESETSTYLE   0x00000004
#define PD_CLOSEFIGURE  0x00000008
#define PD_BEZIERS      0x00000010

// DrvFillPath flOptions
#define FP_ALTERNATEMODE 1L
#define FP_WINDINGMODE   2L

typedef struct _LINEATTRS {
  FLONG       fl;
  ULONG       iJoin;
  ULONG       iEndCap;
  FLOAT_LONG  elWidth;
  FLOATL      eMiterLimit;
  ULONG       cstyle;
  PFLOAT_LONG pstyle;
  FLOAT_LONG  elStyleState;
} LINEATTRS, *PLINEATTRS;

// LINEATTRS fl
#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP  0x00000004
#define LA_STYLED    0x00000008
// LINEATTRS iJoin
#define JOIN_ROUND 0L
#define JOIN_BEVEL 1L
#define JOIN_MITER 2L
// LINEATTRS iEndCap
#define ENDCAP_ROUND  0L
#define ENDCAP_SQUARE 1L
#define ENDCAP_BUTT   2L

typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ, *PXFORMOBJ;

typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL  sizlBitmap;
  BYTE   aj[1];
} GLYPHBITS;

typedef union _GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ*   ppo;
} GLYPHDEF;

typedef struct _GLYPHPOS {
  HGLYPH    hg;
  GLYPHDEF* pgdf;
  POINTL    ptl;
} GLYPHPOS, *PGLYPHPOS;

typedef struct _STROBJ {
  ULONG     cGlyphs;
  FLONG     flAccel;
  ULONG     ulCharInc;
  RECTL     rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR    pwszOrg;
} STROBJ, *PSTROBJ;

// STROBJ flAccel
#define SO_FLAG_DEFAULT_PLACEMENT        0x00000001
#define SO_HORIZONTAL                    0x00000002
#define SO_VERTICAL                      0x00000004
#define SO_REVERSED                      0x00000008
#define SO_ZERO_BEARINGS                 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE        0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE          0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT            0x00000100
#define SO_ESC_NOT_ORIENT                0x00000200
#define SO_DXDY                          0x00000400
#define SO_CHARACTER_EXTRA               0x00000800
#define SO_BREAK_EXTRA                   0x00001000

typedef struct _FONTOBJ {
  ULONG     iUniq;
  ULONG     iFace;
  ULONG     cxMax;
  FLONG     flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE      sizLogResPpi;
  ULONG     ulStyleSize;
  PVOID     pvConsumer;
  PVOID     pvProducer;
} FONTOBJ, *PFONTOBJ;

// FONTOBJ flFontType
#define FO_TYPE_RASTER   0x00000001
#define FO_TYPE_DEVICE   0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_TYPE_OPENTYPE 0x00000008
#define FO_SIM_BOLD      0x00002000
#define FO_SIM_ITALIC    0x00004000
#define FO_EM_HEIGHT     0x00008000
#define FO_GRAY16        0x00010000
#define FO_NOGRAY16      0x00020000
#define FO_NOHINTS       0x00040000
#define FO_NO_CHOICE     0x00080000
// FONTOBJ_cGetGlyphs iMode
#define FO_GLYPHBITS 1L
#define FO_PATHOBJ   2L

#ifdef __cplusplus
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, rclBounds) == 4 &&
              offsetof(CLIPOBJ, iDComplexity) == 20 && offsetof(CLIPOBJ, fjOptions) == 23);
static_assert(sizeof(ENUMRECTS) == 20);
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8 &&
              offsetof(BRUSHOBJ, flColorType) == 16);
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, iSrcType) == 8 &&
              offsetof(XLATEOBJ, iDstType) == 10 && offsetof(XLATEOBJ, cEntries) == 12 &&
              offsetof(XLATEOBJ, pulXlate) == 16);
static_assert(sizeof(PATHOBJ) == 8);
static_assert(sizeof(PATHDATA) == 16 && offsetof(PATHDATA, pptfx) == 8);
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, elWidth) == 12 &&
              offsetof(LINEATTRS, cstyle) == 20 && offsetof(LINEATTRS, pstyle) == 24 &&
              offsetof(LINEATTRS, elStyleState) == 32);
static_assert(sizeof(XFORMOBJ) == 4);
static_assert(sizeof(GLYPHBITS) == 20 && offsetof(GLYPHBITS, aj) == 16);
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, pgdf) == 8 && offsetof(GLYPHPOS, ptl) == 16);
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, rclBkGround) == 12 &&
              offsetof(STROBJ, pgp) == 32 && offsetof(STROBJ, pwszOrg) == 40);
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, iTTUniq) == 16 &&
              offsetof(FONTOBJ, iFile) == 24 && offsetof(FONTOBJ, sizLogResPpi) == 32 &&
              offsetof(FONTOBJ, ulStyleSize) == 40 && offsetof(FONTOBJ, pvConsumer) == 48 &&
              offsetof(FONTOBJ, pvProducer) == 56);
#endif

// ---------------------------------------------------------------------------------------------
// Fonts: metrics, glyph data and the font queries (IFIMETRICS, FD_DEVICEMETRICS, GLYPHDATA)
// ---------------------------------------------------------------------------------------------

typedef SHORT FWORD;

typedef struct tagPANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
} PANOSE;

// A font's metrics in font units; the dpwsz* names are byte offsets from the record's start. On
// x64 the record ends with a pointer-sized pad.
typedef struct _IFIMETRICS {
  ULONG   cjThis;
  ULONG   cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG    lEmbedId;
  LONG    lItalicAngle;   // tenths of a degree
  LONG    lCharBias;
  PTRDIFF dpCharSets;
  BYTE    jWinCharSet;
  BYTE    jWinPitchAndFamily;
  USHORT  usWinWeight;
  ULONG   flInfo;         // FM_INFO_*
  USHORT  fsSelection;    // FM_SEL_*
  USHORT  fsType;
  FWORD   fwdUnitsPerEm;
  FWORD   fwdLowestPPEm;
  FWORD   fwdWinAscender;
  FWORD   fwdWinDescender;
  FWORD   fwdMacAscender;
  FWORD   fwdMacDescender;
  FWORD   fwdMacLineGap;
  FWORD   fwdTypoAscender;
  FWORD   fwdTypoDescender;
  FWORD   fwdTypoLineGap;
  FWORD   fwdAveCharWidth;
  FWORD   fwdMaxCharInc;
  FWORD   fwdCapHeight;
  FWORD   fwdXHeight;
  FWORD   fwdSubscriptXSize;
  FWORD   fwdSubscriptYSize;
  FWORD   fwdSubscriptXOffset;
  FWORD   fwdSubscriptYOffset;
  FWORD   fwdSuperscriptXSize;
  FWORD   fwdSuperscriptYSize;
  FWORD   fwdSuperscriptXOffset;
  FWORD   fwdSuperscriptYOffset;
  FWORD   fwdUnderscoreSize;
  FWORD   fwdUnderscorePosition;
  FWORD   fwdStrikeoutSize;
  FWORD   fwdStrikeoutPosition;
  BYTE    chFirstChar;
  BYTE    chLastChar;
  BYTE    chDefaultChar;
  BYTE    chBreakChar;
  WCHAR   wcFirstChar;
  WCHAR   wcLastChar;
  WCHAR   wcDefaultChar;
  WCHAR   wcBreakChar;
  POINTL  ptlBaseline;
  POINTL  ptlAspect;
  POINTL  ptlCaret;
  RECTL   rclFontBox;     // y grows upwards: top above bottom
  BYTE    achVendId[4];
  ULONG   cKerningPairs;
  ULONG   ulPanoseCulture;
  PANOSE  panose;
  PVOID   Align;
} IFIMETRICS, *PIFIMETRICS;

// IFIMETRICS flInfo
#define FM_INFO_TECH_TRUETYPE             0x00000001
#define FM_INFO_TECH_BITMAP               0x00000002
#define FM_INFO_TECH_STROKE               0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS                0x00000010
#define FM_INFO_1BPP                      0x00000020
#define FM_INFO_INTEGER_WIDTH             0x00000800
#define FM_INFO_CONSTANT_WIDTH            0x00001000
#define FM_INFO_RIGHT_HANDED              0x00080000
#define FM_INFO_FAMILY_EQUIV              0x08000000
#define FM_INFO_DBCS_FIXED_PITCH          0x10000000
// IFIMETRICS fsSelection
#define FM_SEL_ITALIC  0x0001
#define FM_SEL_BOLD    0x0020
#define FM_SEL_REGULAR 0x0040

// One kerning pair: the adjustment between two characters, in font units.
typedef struct _FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
} FD_KERNINGPAIR;

// What the engine tells a driver about a realised font (FONTOBJ_vGetInfo).
typedef struct _FONTINFO {
  ULONG cjThis;
  FLONG flCaps;
  ULONG cGlyphsSupported;
  ULONG cjMaxGlyph1;
  ULONG cjMaxGlyph4;
  ULONG cjMaxGlyph8;
  ULONG cjMaxGlyph32;
} FONTINFO, *PFONTINFO;

// The metrics of one glyph in a realisation (DrvQueryFontData QFD_GLYPHANDBITMAP).
typedef struct _GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH   hg;
  FIX      fxD;          // advance along the baseline
  FIX      fxA;          // leading bearing
  FIX      fxAB;         // bearing plus ink
  FIX      fxInkTop;
  FIX      fxInkBottom;
  RECTL    rclInk;
  POINTQF  ptqD;         // the advance as a vector (32.32 in each part)
} GLYPHDATA, *PGLYPHDATA;

// The extents of a realised font (DrvQueryFontData QFD_MAXEXTENTS).
typedef struct _FD_DEVICEMETRICS {
  FLONG    flRealizedType;
  POINTE   pteBase;      // unit vector of the baseline
  POINTE   pteSide;      // unit vector upwards
  LONG     lD;           // advance of a constant-width font
  FIX      fxMaxAscender;
  FIX      fxMaxDescender;
  POINTL   ptlUnderline1;
  POINTL   ptlStrikeout;
  POINTL   ptlULThickness;
  POINTL   ptlSOThickness;
  ULONG    cxMax;
  ULONG    cyMax;
  ULONG    cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG     lNonLinearExtLeading;
  LONG     lNonLinearIntLeading;
  LONG     lNonLinearMaxCharWidth;
  LONG     lNonLinearAvgCharWidth;
  LONG     lMinA;
  LONG     lMinC;
  LONG     lMinD;
  LONG     alReserved[1];
} FD_DEVICEMETRICS, *PFD_DEVICEMETRICS;

// DrvQueryFontData iMode, and its failure value
#define QFD_GLYPHANDBITMAP  1L
#define QFD_GLYPHANDOUTLINE 2L
#define QFD_MAXEXTENTS      3L
#define FD_ERROR            0xFFFFFFFF
// DrvQueryFontTree iMode
#define QFT_LIGATURES 100L
#define QFT_KERNPAIRS 101L
#define QFT_GLYPHSET  102L
// DrvGetGlyphMode answer besides FO_GLYPHBITS and FO_PATHOBJ: glyph handles only
#define FO_HGLYPHS 0L
// DrvQueryAdvanceWidths iMode
#define QAW_GETWIDTHS      0
#define QAW_GETEASYWIDTHS  1

#ifdef __cplusplus
static_assert(sizeof(PANOSE) == 10);
static_assert(sizeof(IFIMETRICS) == 192 && offsetof(IFIMETRICS, dpwszFamilyName) == 8 &&
              offsetof(IFIMETRICS, dpwszFaceName) == 16 && offsetof(IFIMETRICS, dpCharSets) == 40 &&
              offsetof(IFIMETRICS, jWinCharSet) == 44 && offsetof(IFIMETRICS, flInfo) == 48 &&
              offsetof(IFIMETRICS, fsSelection) == 52 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 &&
              offsetof(IFIMETRICS, fwdAveCharWidth) == 76 && offsetof(IFIMETRICS, fwdUnderscoreSize) == 100 &&
              offsetof(IFIMETRICS, chFirstChar) == 108 && offsetof(IFIMETRICS, wcFirstChar) == 112 &&
              offsetof(IFIMETRICS, ptlBaseline) == 120 && offsetof(IFIMETRICS, rclFontBox) == 144 &&
              offsetof(IFIMETRICS, achVendId) == 160 && offsetof(IFIMETRICS, cKerningPairs) == 164 &&
              offsetof(IFIMETRICS, panose) == 172 && offsetof(IFIMETRICS, Align) == 184);
static_assert(sizeof(FD_KERNINGPAIR) == 6);
static_assert(sizeof(FONTINFO) == 28);
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, hg) == 8 && offsetof(GLYPHDATA, fxD) == 12 &&
              offsetof(GLYPHDATA, fxInkTop) == 24 && offsetof(GLYPHDATA, rclInk) == 32 &&
              offsetof(GLYPHDATA, ptqD) == 48);
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && offsetof(FD_DEVICEMETRICS, pteBase) == 4 &&
              offsetof(FD_DEVICEMETRICS, lD) == 20 && offsetof(FD_DEVICEMETRICS, ptlUnderline1) == 32 &&
              offsetof(FD_DEVICEMETRICS, cxMax) == 64 && offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76 &&
              offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92 && offsetof(FD_DEVICEMETRICS, lMinD) == 116);
#endif

// ---------------------------------------------------------------------------------------------
// Blits: colour adjustment, stretch modes, brush realisation
// ---------------------------------------------------------------------------------------------

// The colour adjustment GDI hands to the stretch calls (the DC's, from SetColorAdjustment).
typedef struct tagCOLORADJUSTMENT {
  WORD  caSize;              // 24
  WORD  caFlags;             // CA_*
  WORD  caIlluminantIndex;
  WORD  caRedGamma;          // 2500..65000, 10000 is none
  WORD  caGreenGamma;
  WORD  caBlueGamma;
  WORD  caReferenceBlack;    // 0..4000
  WORD  caReferenceWhite;    // 6000..10000
  SHORT caContrast;          // -100..100
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT, *LPCOLORADJUSTMENT;

#ifdef __cplusplus
static_assert(sizeof(COLORADJUSTMENT) == 24 && offsetof(COLORADJUSTMENT, caRedGamma) == 6 &&
              offsetof(COLORADJUSTMENT, caReferenceBlack) == 12 &&
              offsetof(COLORADJUSTMENT, caContrast) == 16 &&
              offsetof(COLORADJUSTMENT, caRedGreenTint) == 22);
#endif

// COLORADJUSTMENT caFlags
#define CA_NEGATIVE   0x0001
#define CA_LOG_FILTER 0x0002

// Stretch modes of EngStretchBlt (the values of SetStretchBltMode).
#ifndef BLACKONWHITE
#define BLACKONWHITE 1   // shrinking ANDs the pixels that merge: black survives on white
#define WHITEONBLACK 2   // shrinking ORs them: white survives on black
#define COLORONCOLOR 3   // shrinking drops them
#define HALFTONE     4   // shrinking averages them
#endif

// DrvRealizeBrush iHatch: set when GDI asks the driver to dither the solid colour in the low 24 bits
// (red in the low byte) instead of realising a pattern.
#define RB_DITHERCOLOR 0x80000000L

// DrvDitherColor: iMode (the colour mode GDI asks for) and the answer.
#define DM_DEFAULT    0x00000001
#define DM_MONOCHROME 0x00000002
#define DCR_SOLID     0   // GDI uses the nearest solid colour
#define DCR_DRIVER    1   // the driver filled the dither pattern
#define DCR_HALFTONE  2   // GDI halftones the colour itself

// ---------------------------------------------------------------------------------------------
// Engine services
// ---------------------------------------------------------------------------------------------

// A font's glyph set: which Unicode characters it has, in runs of consecutive characters, and the
// glyph handle of each (FD_GLYPHSET, WCRUN).
typedef struct _WCRUN {
  WCHAR   wcLow;     // first character of the run
  USHORT  cGlyphs;   // characters in the run
  HGLYPH* phg;       // their glyph handles, NULL when the handles are the characters themselves
} WCRUN, *PWCRUN;

typedef struct _FD_GLYPHSET {
  ULONG cjThis;            // bytes of the whole block, handle arrays included
  FLONG flAccel;           // GS_*
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
} FD_GLYPHSET, *PFD_GLYPHSET;

// FD_GLYPHSET flAccel
#define GS_UNICODE_HANDLES 0x00000001
#define GS_8BIT_HANDLES    0x00000002
#define GS_16BIT_HANDLES   0x00000004

#ifdef __cplusplus
static_assert(sizeof(WCRUN) == 16 && offsetof(WCRUN, cGlyphs) == 2 && offsetof(WCRUN, phg) == 8);
static_assert(sizeof(FD_GLYPHSET) == 32 && offsetof(FD_GLYPHSET, cRuns) == 12 &&
              offsetof(FD_GLYPHSET, awcrun) == 16);
#endif

// EngAllocMem flags
#define FL_ZERO_MEMORY      0x00000001
#define FL_NONPAGED_MEMORY  0x00000002

typedef struct _ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;  // 0 is Sunday
} ENG_TIME_FIELDS, *PENG_TIME_FIELDS;

#ifdef __cplusplus
static_assert(sizeof(ENG_TIME_FIELDS) == 16);
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- surfaces ----
// A device surface: the driver draws it itself; the engine keeps no pixels for it.
ENGAPI HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// An engine bitmap. With pvBits NULL the engine allocates the pixels (rows DWORD-aligned, zeroed
// unless BMF_NOZEROINIT) and lWidth is not used; with pvBits the caller's buffer is used with
// lWidth bytes per row. Without BMF_TOPDOWN the first row in memory is the bottom of the bitmap.
ENGAPI HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
ENGAPI BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
ENGAPI BOOL APIENTRY EngDeleteSurface(HSURF hsurf);
ENGAPI SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf);
ENGAPI VOID APIENTRY EngUnlockSurface(SURFOBJ* pso);
ENGAPI BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf);
ENGAPI BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
ENGAPI BOOL APIENTRY EngCheckAbort(SURFOBJ* pso);

// ---- palettes ----
ENGAPI HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                          FLONG flGreen, FLONG flBlue);
ENGAPI BOOL APIENTRY EngDeletePalette(HPALETTE hpal);

// ---- fonts ----
// The glyph set of the cChars characters nFirstChar.. of a code page (0: the ANSI code page). Each
// glyph handle is the character's byte value; characters the code page does not map are left out.
// The caller frees the block with EngFreeMem. NULL when the code page is unknown or the range is
// empty or leaves 0..255.
ENGAPI FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
// The transform from the font's notional space to the device, and the font's metrics; NULL for a
// font object the engine does not know.
ENGAPI XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo);
ENGAPI IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo);
// Strings and glyphs of a text call: the glyph positions in batches, the string's code page, a
// font's glyphs (FO_GLYPHBITS: GLYPHDATA with 1-bit glyph images, rows padded to whole bytes) and
// its TrueType file; EngTextOut draws a string with the engine's own glyphs.
ENGAPI VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro);
ENGAPI BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
ENGAPI DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro);
ENGAPI ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
ENGAPI PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// Every glyph handle of the font: the count, and the handles into phg when it is not NULL (room
// for the count). 0 for a font object the engine does not know.
ENGAPI ULONG APIENTRY FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);
ENGAPI BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// ---- memory ----
ENGAPI PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag);
ENGAPI VOID APIENTRY EngFreeMem(PVOID Mem);
ENGAPI PVOID APIENTRY EngAllocUserMem(SIZE_T cj, ULONG tag);
ENGAPI VOID APIENTRY EngFreeUserMem(PVOID pv);

// ---- errors and time ----
ENGAPI ULONG APIENTRY EngGetLastError(VOID);
ENGAPI VOID APIENTRY EngSetLastError(ULONG iError);
ENGAPI VOID APIENTRY EngQueryLocalTime(PENG_TIME_FIELDS ptf);

// ---- clip objects ----
// Starts an enumeration of the clip's rectangles (CT_RECTANGLES) in the order CD_* asks; the count
// of rectangles, or 0xFFFFFFFF when cLimit is not 0 and there are more than cLimit. A DC_RECT clip
// enumerates its bounds; a DC_TRIVIAL clip nothing.
ENGAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                         ULONG cLimit);
// Fills the ENUMRECTS at pul (cj bytes) with the next rectangles; TRUE while more follow.
ENGAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);

// ---- brush objects ----
// The driver's realisation of the brush: DrvRealizeBrush of the target's driver runs the first time.
// NULL when the driver cannot realise it (or the brush is solid and needs no realisation).
ENGAPI PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// cj bytes (zeroed) for the realisation, owned by the brush and stored in pvRbrush; NULL on failure.
ENGAPI PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The brush's colour as RGB (red in the low byte); 0xFFFFFFFF for a pattern brush.
ENGAPI ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// ---- colour translation ----
// The destination pixel value of source pixel value iColor. A NULL or trivial object keeps it.
ENGAPI ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// The translation table of an XO_TABLE object, else NULL.
ENGAPI ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo);
// The source or destination palette (XO_SRCPALETTE, XO_DESTPALETTE: the entries, red in the low byte;
// XO_SRCBITFIELDS, XO_DESTBITFIELDS: the red, green and blue masks). With pPal NULL the count of
// entries; else the entries copied (at most cPal). 0 when the palette has no such form.
ENGAPI ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// ---- blits into engine bitmaps ----
// The engine draws what a driver refuses: every ROP4 of source, pattern and destination (the mask
// chooses the foreground ROP3 where its bit is 1), colour translation by pxlo, clipping by pco.
ENGAPI BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                               BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
ENGAPI BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclDest, POINTL* pptlSrc);
// The source rectangle drawn into the destination rectangle (either may be inverted to mirror) in
// stretch mode iMode.
ENGAPI BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                   RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
ENGAPI BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                      RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                                      BRUSHOBJ* pbo, DWORD rop4);

// ---- paths, transforms and the engine's path drawing ----
// XFORMOBJ_iGetXform answers
#define GX_IDENTITY 0L
#define GX_OFFSET   1L
#define GX_SCALE    2L
#define GX_GENERAL  3L
// XFORMOBJ_bApplyXform iMode
#define XF_LTOL     0L
#define XF_INV_LTOL 1L
#define XF_LTOFX    2L
#define XF_INV_FXTOL 3L

// Starts an enumeration of the path's records from its first subpath.
ENGAPI VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The next record (points of one subpath, all lines or all curves); TRUE while more follow.
ENGAPI BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The bounds of every point of the path, in 28.4 device units.
ENGAPI VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// An empty path of the engine, and its deletion (also of the path CLIPOBJ_ppoGetPath made).
ENGAPI PATHOBJ* APIENTRY EngCreatePath(VOID);
ENGAPI VOID APIENTRY EngDeletePath(PATHOBJ* ppo);
// The clip region as a path of closed rectangles (freed with EngDeletePath); NULL for a trivial clip.
ENGAPI PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// The transform as a matrix (eM11 .. eDy); GX_* says what kind it is.
ENGAPI ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
// Applies the transform (or its inverse) to cPoints POINTLs (XF_LTOL, XF_INV_LTOL, XF_LTOFX gives
// POINTFIX) or POINTFIXs (XF_INV_FXTOL gives POINTL).
ENGAPI BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// The engine draws paths the driver refuses: into engine bitmaps directly, into device surfaces
// through their pixels (DrvCopyBits), clipped by pco, with the brush and the mix's foreground.
ENGAPI BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
ENGAPI BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                 MIX mix, FLONG flOptions);
ENGAPI BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
ENGAPI BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);

#ifdef __cplusplus
}
#endif
