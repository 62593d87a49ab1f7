// The device mode of this driver: the public DEVMODEW followed by the driver's private block.
//
// The spooler stores this record (printer and per-user defaults, the device mode of each job),
// applications keep and hand it back, and the printer graphics library receives it at device
// creation. It crosses process and version boundaries, so its byte layout is a fixed, exchanged
// format: every private field below sits at the offset, width and signedness given beside it
// (offsets count from the start of the private block, that is the public offset minus 220), the
// record has natural alignment and no padding, and each offset is asserted at the end of this
// file. All values are little-endian; texts are UTF-16 with a terminating zero unless declared
// CHAR (ASCII bytes).
//
// Field names are the ones the whole driver uses; reserved areas carry no setting and hold zero
// (or the value noted). Where other code reads a field at a different width or signedness, it
// reads and writes it at the width declared here.
#pragma once

#include <windows.h>

// Identity of a device mode made by this driver.
constexpr WORD kDevmodeSpecVersion = 0x0401;    // dmSpecVersion (DM_SPECVERSION)
constexpr WORD kDevmodeDriverVersion = 0x0500;  // dmDriverVersion
constexpr WORD kDevmodePublicSize = 220;        // dmSize
constexpr WORD kDevmodePrivateSize = 4136;      // dmDriverExtra
constexpr DWORD kDriverDevmodeSize = 4356;      // dmSize + dmDriverExtra

// Private bytes up to the end of ModelName: the merge takes over a shorter private part of a
// device mode of this driver only when it reaches at least this far.
constexpr WORD kDevmodeModelNameEnd = 660;

// DataFileVersionStamp: six words at private offset 852. The first four are the [VERSION] "Ver"
// values of the printer description files the device mode was built with; the last two are zero.
// Only the first four words are compared when deciding whether a stored device mode still fits
// the current printer description.
enum DataFileStampWord {
  kStampInitDataFile2 = 0,  // InitDataFile2
  kStampInitDataFile3 = 1,  // InitDataFile3
  kStampDefaultFile = 2,    // the model's DefaultFile
  kStampCustomFile = 3,     // the model's CustomFile
};
constexpr int kStampWordCount = 6;
constexpr int kStampComparedWords = 4;

// Bits of the private flag words, by field and offset. Code tests these names, never the raw
// bits; the meaning of each bit is the one the field's comment in PrivateDevmode gives.
// +16 NupOrder: the portrait order bits (0-3) and the landscape order bits (16-19).
constexpr DWORD kNupOrderPortraitBits = 0x0000000F;
constexpr DWORD kNupOrderLandscapeBits = 0x000F0000;
constexpr DWORD kNupOrderValidBits = kNupOrderPortraitBits | kNupOrderLandscapeBits;
constexpr DWORD kNupOrderDefault = 0x00020001;      // portrait bit 0, landscape bit 17
// +28 LongPaperFlags.
constexpr DWORD kLongPaperSelected = 0x1;
// +36 BookletFlags.
constexpr DWORD kBookletScaledSize = 0x1;           // the page size in mm shrinks to the cell
constexpr DWORD kBookletRightToLeft = 0x2;          // right-to-left binding
constexpr DWORD kBookletTwoPerHalf = 0x20;          // two pages on each booklet page (2-up)
constexpr DWORD kBookletSyncOrder = 0x40;           // synchronised page order
constexpr DWORD kBookletReverse = 0x80;             // reverse booklet
constexpr DWORD kBookletShiftTurned = 0x40000000;   // print offsets turn with portrait pages
constexpr DWORD kBookletValidBits = 0xC00000F7;     // the bits a booklet word may hold: 0-2, 4-7, 30, 31
// +52 FitFlags.
constexpr DWORD kFitToPage = 0x1;                   // print scaled onto FitOutputPaper
constexpr DWORD kFitCustomAs264 = 0x10;             // a custom output size is sent as 264
constexpr DWORD kFitKeptBit = 0x2;                  // kept, no meaning to the driver
constexpr DWORD kFitValidBits = kFitToPage | kFitKeptBit | kFitCustomAs264;
// +80 PosterFlags.
constexpr DWORD kPosterAutoDirection = 0x1;         // tiling direction chosen automatically
constexpr DWORD kPosterPortrait = 0x2;              // portrait tiling direction
constexpr DWORD kPosterMarks = 0x4;                 // registration marks
constexpr DWORD kPosterOverlap = 0x8;               // tiles overlap by OverlapWidth
constexpr DWORD kPosterValidBits = kPosterAutoDirection | kPosterPortrait | kPosterMarks | kPosterOverlap;
// +204 RenderFlags.
constexpr WORD kRenderBottomUp = 0x1;               // bands run from the bottom up
constexpr WORD kRenderRightToLeft = 0x2;            // bands run from the right edge
constexpr WORD kRenderMirrorTone = 0x4;             // the tone curve is mirrored
constexpr WORD kRenderValidBits = kRenderBottomUp | kRenderRightToLeft | kRenderMirrorTone;
// +210 ToneFlags.
constexpr WORD kToneFixed = 0x2;                    // contrast 255, darkness 0
constexpr WORD kToneKeptBit = 0x1;                  // kept, no meaning to the driver
constexpr WORD kToneValidBits = kToneKeptBit | kToneFixed;
// +252 WatermarkFlags.
constexpr WORD kWatermarkOn = 0x1;
constexpr WORD kWatermarkFirstPageOnly = 0x2;
// +664 PageSetupWord.
constexpr WORD kPageSetupBackFirst = 0x1;           // the first page is a back side
constexpr WORD kPageSetupSideByte = 0xFF;           // the low byte, which the booklet placement adds to the side
// +666 BindingEdge: the edge 0..5 in the low nibble (odd edges bind along the width).
constexpr WORD kBindingEdgeBits = 0xF;
constexpr WORD kBindingAlongWidth = 0x1;
constexpr WORD kBindingOn = 0x10;
// +710 InstalledOptions.
constexpr WORD kInstalledFinisher = 0x1;
constexpr WORD kInstalledHardDisk = 0x2;
constexpr WORD kInstalledEncryptedOnly = 0x4;
constexpr WORD kInstalledDuplexUnit = 0x8;
constexpr WORD kInstalledOptionMask = 0xF;
// +714 SourceOption.
constexpr WORD kSourceOptionNumberBits = 0x7;       // a number 0..7 the page shows plus one
constexpr WORD kSourceOptionFlag = 0x100;
constexpr WORD kSourceOptionValidBits = kSourceOptionNumberBits | kSourceOptionFlag;
// +804 JobTypeOption.
constexpr DWORD kJobAskEveryJob = 0x1;              // ask for job name and PIN at every job
constexpr DWORD kJobPinRemembered = 0x2;
constexpr DWORD kJobPermanent = 0x4;                // the stored job stays on the printer
constexpr DWORD kJobOptionByDefault = 0x8;
constexpr DWORD kJobTypeOptionValidBits = kJobAskEveryJob | kJobPinRemembered | kJobPermanent | kJobOptionByDefault;
// +840 DetailFlags.
constexpr WORD kDetailPageZoom = 0x1;               // driver expansion: the page is fitted by zoom
constexpr WORD kDetailDitherPatterns = 0x2;         // vector pattern brushes are dithered too
constexpr WORD kDetailPenAdjust = 0x8;              // pen-width (line) adjustment
constexpr WORD kDetailPrinterCollate = 0x10;        // the printer collates
constexpr WORD kDetailDrumCleaning = 0x20;          // drum-cleaning (maintenance) cycle
constexpr WORD kDetailJobSpool = 0x40;              // job spool on the printer's disk
constexpr WORD kDetailPixelRows = 0x80;             // TIFF-style raster packing
constexpr WORD kDetailAcceptedBit11 = 0x800;        // accepted, no meaning to the driver
constexpr WORD kDetailEmfSpool = 0x8000;            // EMF spooling
constexpr WORD kDetailValidBits = kDetailPageZoom | kDetailDitherPatterns | kDetailPenAdjust | kDetailPrinterCollate |
                                  kDetailDrumCleaning | kDetailJobSpool | kDetailPixelRows | kDetailAcceptedBit11 |
                                  kDetailEmfSpool;
// What a word with other bits becomes: pen adjustment, printer collation and EMF spooling.
constexpr WORD kDetailDefaults = kDetailPenAdjust | kDetailPrinterCollate | kDetailEmfSpool;
// +842 ColorOptionFlags.
constexpr WORD kColorBlackChoice1 = 0x1;            // black choice 1: composite black
constexpr WORD kColorBlackChoice2 = 0x2;            // black choice 2
constexpr WORD kColorBlackChoice4 = 0x4;            // black choice 4: true black
constexpr WORD kColorBlackChoiceBits = 0x7;         // black choice 1, 2 or 4
constexpr WORD kColorKeptBit3 = 0x8;                // kept beside the black choice, no meaning to the driver
constexpr WORD kColorTonerReduction = 0x4;          // on models with flag ShortMenu
constexpr WORD kColorBlackFinish2 = 0x10;           // forces BlackFinish 2
constexpr WORD kColorBlackFinish0 = 0x20;           // forces BlackFinish 0
constexpr WORD kColorFineScreen = 0x100;
constexpr WORD kColorTextBlackMode2 = 0x1000;
constexpr WORD kColorValidBits =
    kColorBlackChoiceBits | kColorBlackFinish2 | kColorBlackFinish0 | kColorFineScreen | kColorTextBlackMode2;
// +846 OverPrint.
constexpr WORD kOverPrintText = 0x1;   // black text is merged onto what lies below it
constexpr WORD kOverPrintBlack = 0x2;  // solid black fills are merged onto the page
constexpr WORD kOverPrintBits = kOverPrintText | kOverPrintBlack;
// The print quality code (dmPrintQuality -4) under which black text is overprinted as with
// kOverPrintText.
constexpr SHORT kOverPrintTextQuality = -4;
// +848 FinishingFlags.
constexpr DWORD kFinishingOn = 0x1;
constexpr DWORD kFinishingStapleBits = 0x17F0;      // staple or saddle-stitch position
constexpr DWORD kPunchTwoHoles = 0x10000;          // punch option: two holes
constexpr DWORD kPunchThreeHoles = 0x20000;
constexpr DWORD kPunchFourHoles = 0x40000;
constexpr DWORD kPunchShortEdge = 0x100000;         // punch edge bits 20-22
constexpr DWORD kPunchLongEdge = 0x200000;
constexpr DWORD kPunchThirdEdge = 0x400000;
constexpr DWORD kPunchOptionBits = 0x70000;         // punch options, bits 16-18
constexpr DWORD kPunchEdgeBits = kPunchShortEdge | kPunchLongEdge | kPunchThirdEdge;
constexpr DWORD kFinishingValidBits = kFinishingOn | kFinishingStapleBits | kPunchOptionBits | kPunchEdgeBits;
constexpr DWORD kFinishingPunchHalf = 0xFFFF0000;  // the punch settings (private 850)
// +1530 PunchUnit: the punch units offered, in its low five bits.
constexpr BYTE kPunchUnitBits = 0x1F;
constexpr BYTE kPunchUnitTwoHoles = 0x1;            // a two-hole unit
constexpr BYTE kPunchUnitTwoOrThreeHoles = 0x6;     // units of two or three holes
// +1484 NoticeFlags.
constexpr DWORD kNoticeAnsweredBits = 0x3;          // print-time notices already answered
// +1480 PaperCheckFlags.
constexpr WORD kPaperCheckSize = 0x1;               // paper-size check
constexpr WORD kPaperCheckLongEdgeManual = 0x2;     // manual feed of long-edge paper
// +1492 PaperFeedFlags.
constexpr SHORT kPaperFeedLongEdge = 0x2;           // manual-feed paper is fed long edge first

// The driver's private block, 4136 bytes.
struct PrivateDevmode {
  // --- Page layout: N-up, booklet, fit to page, poster ---
  // +0: Page layout: 0 N-up (also one page per sheet), 1 booklet, 2 poster.
  LONG FinishingMode;
  // +4: Logical pages on one sheet side.
  LONG PagesPerSheet;
  // +8: Columns of the N-up grid.
  LONG NupColumns;
  // +12: Rows of the N-up grid.
  LONG NupRows;
  // +16: Page order in the grid: one of bits 0-3 for portrait pages, one of bits 16-19 for
  // landscape pages.
  DWORD NupOrder;
  // +20: Frame drawn around each N-up page: 0 none, 1 solid line, 2-5 dash patterns.
  LONG PageBorder;
  // +24: N-up choice: 0..6 stand for 1, 2, 4, 6, 8, 9, 16 pages per sheet side.
  LONG MultiPage;
  // +28: Bit 0: a long (banner) paper is selected, that is dmPaperSize 278 or 617..655.
  DWORD LongPaperFlags;
  // +32: Booklet signature choice; -1 means the whole document forms one booklet.
  LONG Signature;
  // +36: Bit 1 right-to-left binding, bit 5 two pages on each booklet page (2-up), bit 6
  // synchronised page order, bit 7 reverse booklet.
  DWORD BookletFlags;
  // +40: Reserved.
  LONG Reserved40;
  // +44: Booklet word read by the renderer: in booklet layout a nonzero value adds a graphics
  // capability, and its low 16 bits serve as the document page count when the cover pages of a
  // reverse booklet are found. The settings code only ever writes 0.
  LONG BookletCapsFlag;
  // +48: Paper id (a dmPaperSize value) on which the document is printed when fit-to-page is on.
  LONG FitOutputPaper;
  // +52: Bit 0 fit to page (print the document size scaled onto FitOutputPaper); bit 4: a custom
  // output size is sent as paper 264 instead of 263; bit 1 kept.
  DWORD FitFlags;
  // +56: Width of a custom fit-to-page output paper, 0.1 mm.
  SHORT FitOutputWidth;
  // +58: Length of a custom fit-to-page output paper, 0.1 mm.
  SHORT FitOutputLength;
  // +60: Reserved.
  BYTE Reserved60[8];
  // +68: Poster enlargement: 2, 4 or 9 sheets, -1 custom (PosterColumns x PosterRows).
  LONG PosterSheets;
  // +72: Columns of a custom poster.
  LONG PosterColumns;
  // +76: Rows of a custom poster.
  LONG PosterRows;
  // +80: Bit 0 choose the tiling direction automatically, bit 1 portrait tiling direction, bit 2
  // registration marks, bit 3 overlap.
  DWORD PosterFlags;
  // +84: Colour of the registration marks, 0x00BBGGRR.
  DWORD RegistMarkColor;
  // +88: Poster overlap, 0.1 mm.
  LONG OverlapWidth;
  // +92: Poster choice: 0 two sheets, 1 four, 2 nine, 3 custom.
  LONG Enlarge;
  // +96: Reserved.
  LONG Reserved96;
  // +100: Reserved.
  BYTE Reserved100[80];

  // --- Words kept by the renderer and raster options ---
  // +180: Nonzero: the renderer reports the reduced graphics capabilities, as for booklet, poster,
  // long paper, watermark and manual duplex jobs.
  LONG ReducedCaps;
  // +184: Bit 0: job-information watermark on. Set only in the renderer's copy, from a job-data
  // escape.
  WORD JobInfoWatermarkFlags;
  // +186: Copy count taken from the model default; the PJL header writes copy commands only when it
  // or the application copy count is above 1.
  SHORT DefaultCopies;
  // +188: Renderer state of a manual-duplex job (values above 1 with ManualDuplex set); carried
  // across a device reset.
  LONG ManualDuplexState;
  // +192: 1: two-sided printing without a duplex unit is allowed (the caller's dmDuplex stays).
  SHORT ManualDuplex;
  // +194: Copy of OutputBin made by the defaults; nothing else reads it.
  SHORT DefaultOutputBin;
  // +196: Reserved; not set by the settings code, carried across a device reset by the renderer.
  DWORD Reserved196;
  // +200: Monochrome dither pattern: low byte the pattern family 0..3 (3 selects the second set),
  // high byte the level 0..5, or 0xFD, 0xFE, 0xFF for a level chosen by the resolution.
  WORD DitherPattern;
  // +202: Monochrome darkness adjustment.
  SHORT Darkness;
  // +204: Raster band options: bit 0 bands run from the bottom of the page up, bit 1 from the right
  // edge leftwards, bit 2 handed to the dither threshold builder.
  WORD RenderFlags;
  // +206: The renderer copies its low byte into its device record at each raster StartPage; no
  // output depends on it.
  SHORT StartPageMode;
  // +208: Dither orientation word; always 0.
  SHORT DitherTurn;
  // +210: Bit 1: fixed tone (contrast 255, darkness 0) for the dither matrix; bit 0 kept.
  WORD ToneFlags;
  // +212: Monochrome contrast adjustment.
  SHORT Contrast;
  // +214: Three-state word of the job options, default 2. The renderer does not use it.
  SHORT JobModeWord;
  // +216: Width of the custom paper (dmPaperSize 256, 263, 264), 0.1 mm.
  SHORT CustomWidth;
  // +218: Length of the custom paper, 0.1 mm.
  SHORT CustomLength;
  // +220: Zoom preset: -1 free value, 0..5 the presets 100, 141, 115, 86, 81, 70 percent, 6 another
  // value.
  SHORT ScaleIndex;
  // +222: Setup-page word: 0 after the page defaults; a value above 1 is rewritten to 2 (portrait)
  // or 3 (landscape) when the orientation changes. The renderer does not use it.
  SHORT SetupOrientWord;
  // +224: 1 for models with flag Duplex, written by the Setup-page defaults.
  SHORT DuplexCapable;
  // +226: Magnification of brush patterns in raster operations.
  SHORT PatternScale;
  // +228: Reserved; always 1.
  SHORT Reserved228;
  // +230: 1: custom and user-defined papers are sent as paper 264, else 263.
  SHORT CustomFeed;
  // +232: Two-state option that only a resolution below 600 dpi keeps. The renderer does not use
  // it.
  SHORT LowResOption;
  // +234: Three-state word of the job options, default 1. The renderer does not use it.
  SHORT JobLevelWord;
  // +236: Print density 0..4; the raster header sends DENSITY as the value plus 1.
  SHORT PrintDensity;
  // +238: Media type number of the model media table; its high byte is always 0.
  SHORT MediaType;
  // +240: Two-state word of the Setup page. The renderer does not use it.
  SHORT SetupFlag;
  // +242: Low byte a choice 0..3, bit 8 a flag. The renderer does not use it.
  WORD ImageOptionWord;
  // +244: 1: the custom size counts as paper 264 on the Setup page, else 256.
  SHORT CustomPaperKind;
  // +246: Base of PatternScale (the page defaults double it for raster mode at 1200 dpi).
  SHORT PatternScaleBase;
  // +248: Reserved; always 0.
  SHORT Reserved248;
  // +250: Toner saving: 0 off, 1 on, 2 light.
  SHORT TonerSave;

  // --- Copy of the selected watermark, so that it prints when the per-machine entry is gone ---
  // +252: Bit 0 watermark on, bit 1 on the first page only.
  WORD WatermarkFlags;
  // +254: Name of the selected watermark entry of the per-machine list, UTF-16 with its end.
  WCHAR WatermarkName[20];
  // +294: Copy of the selected watermark text.
  WCHAR WatermarkText[64];
  // +422: Copy of the watermark font face name.
  WCHAR WatermarkFace[32];
  // +486: Reserved; cleared when a watermark entry is copied in. With the 62 bytes behind it, this
  // is the 64-byte place of the watermark entry's unused third text.
  SHORT Reserved486;
  // +488: Reserved.
  BYTE Reserved488[62];
  // +550: Copy: font size in points (read back as 1..600).
  SHORT WatermarkSize;
  // +552: Copy: angle in degrees (read back as -180..180).
  SHORT WatermarkAngle;
  // +554: Reserved.
  BYTE Reserved554[2];
  // +556: Copy: colour 0x00BBGGRR (read back as at most 0xFFFFFF).
  DWORD WatermarkColor;
  // +560: Copy: horizontal offset (read back as -1000..1000).
  SHORT WatermarkX;
  // +562: Copy: vertical offset (read back as -1000..1000).
  SHORT WatermarkY;
  // +564: Copy: italic byte.
  BYTE WatermarkItalic;
  // +565: Reserved.
  BYTE Reserved565[3];
  // +568: Copy: font weight.
  LONG WatermarkWeight;
  // +572: Copy: character set byte.
  BYTE WatermarkCharSet;
  // +573: Reserved.
  BYTE Reserved573[1];

  // --- Print offsets, feed and render choice ---
  // +574: Reserved four-state word.
  SHORT Reserved574;
  // +576: Horizontal print offset, 0.1 mm.
  SHORT OffsetX;
  // +578: Vertical print offset, 0.1 mm.
  SHORT OffsetY;
  // +580: Automatic tray switching on.
  SHORT AutoTray;
  // +582: Word cleared by the Setup-page defaults. The renderer does not use it.
  SHORT SetupClearWord;
  // +584: Rotation direction of landscape pages (0 or 1).
  SHORT LandDirect;
  // +586: Bits 0-3 a choice for papers of one feed kind, bits 4-7 the same choice for papers whose
  // paper flags have bit 1 (Job options page).
  SHORT FeedChoice;
  // +588: Reserved; written 0 by the defaults.
  SHORT Reserved588;
  // +590: 0 vector (HP-GL/2 and PCL), any other value raster.
  SHORT RenderMode;
  // +592: 1: TrueType text is replaced by printer fonts.
  SHORT UsePrinterFont;
  // +594: Render choice of the model: 2 with flag ResidentFont, else 1.
  SHORT RenderModeDefault;

  // --- Model identity ---
  // +596: Printer model name, UTF-16 with its end, at most 31 characters; a device mode of another
  // model is never taken over.
  WCHAR ModelName[32];

  // --- Page length, binding, colour, quality, job type and finishing ---
  // +660: Longest page the printer accepts for the memory class, as GetMaxPageLength computes it.
  LONG MaxPageLength;
  // +664: Bit 0: the first page of a two-sided job is printed on the back side; the renderer's page
  // and sheet set-up test the same bit. The settings code only ever writes 0.
  WORD PageSetupWord;
  // +666: Binding of the current layout: bit 4 binding on, low nibble the edge 0..5.
  WORD BindingEdge;
  // +668: Binding edge kept for N-up layouts.
  SHORT BindingEdgeNup;
  // +670: Binding edge kept for booklet layout.
  SHORT BindingEdgeBooklet;
  // +672: Binding margin of the current layout, 0.1 mm.
  SHORT BindingMargin;
  // +674: Binding margin kept for N-up, 0.1 mm.
  SHORT BindingMarginNup;
  // +676: Binding margin kept for booklet, 0.1 mm.
  SHORT BindingMarginBooklet;
  // +678: 1 colour, 0 monochrome; the renderer treats 0 as its grey mode.
  SHORT ColorMode;
  // +680: 1 composite (process) black; 0 or 2 true black.
  SHORT BlackFinish;
  // +682: Image smoothing on.
  SHORT ColorImageSmooth;
  // +684: Word set with the colour-mode choice of the colour page: 1 for the first three colour
  // choices, 0 for the fourth and for monochrome. The renderer does not use it.
  SHORT ColorChoiceWord;
  // +686: Colour halftone choice.
  SHORT Halftone;
  // +688: Colour choice within colour mode (0, 1 or 2).
  SHORT ColorSubMode;
  // +690: Colour matching method: 1 colour-matching files, 2 the platform colour management, 3
  // colour-matching tables of the CCM info file, 0 none.
  SHORT ColorAdjustMode;
  // +692: Colour matching option.
  SHORT ColorAdjustOpt;
  // +694: List of the CCM info file the setting comes from: 0 [Color], 1 [Gamma].
  SHORT ColorSettingList;
  // +696: Setting number in that list.
  SHORT ColorSettingId;
  // +698: Colour darkness adjustment.
  SHORT ColorDarkness;
  // +700: Colour contrast adjustment.
  SHORT ColorContrast;
  // +702: 1: a zoom below 100 percent is applied by the renderer rather than through dmScale.
  SHORT ScaleByRenderer;
  // +704: Two-state word of the Setup page. The renderer does not use it.
  SHORT SetupFlag2;
  // +706: 0 normal job, 1 proof print, 2 secure (PIN) print.
  SHORT JobType;
  // +708: Output bin: 0, 1, 17 or 18.
  SHORT OutputBin;
  // +710: Bit 0 finisher, bit 1 hard disk, bit 2 encrypted jobs only, bit 3 duplex unit.
  WORD InstalledOptions;
  // +712: Print quality as a code -4..-1 (DMRES_HIGH, DMRES_MEDIUM, DMRES_LOW, DMRES_DRAFT) behind
  // dmPrintQuality.
  SHORT QualityCode;
  // +714: Paper-source options of the pages: bits 0-2 a number 0..7 that the page shows plus one,
  // bit 8 a flag.
  WORD SourceOption;
  // +716: 0: automatic colour treatment, 1: colour chosen on the colour page (values up to 4
  // accepted).
  SHORT ColorKind;
  // +718: Reserved.
  BYTE Reserved718[2];
  // +720: PIN of a proof or secure job, four digits.
  DWORD JobPin;
  // +724: Name of a stored (proof or secure) job: at most 16 characters 32..126.
  WCHAR JobName[20];
  // +764: Job name remembered for the print-time prompt.
  WCHAR JobNameSaved[20];
  // +804: Bit 0 ask for job name and PIN at every job (cleared once asked), bit 1 the PIN is
  // remembered, bit 2 permanent job, bit 3 set by default.
  DWORD JobTypeOption;
  // +808: 1: colour fine screen; on models with flag True1200 it also gives quality code -3 its
  // 1200-dpi mode. Derived by UpdateDevmodeColorFinish.
  SHORT FineScreen;
  // +810: Black generation 0..3: image 1/2 with graphics 1/2.
  SHORT BlackGenerateMode;
  // +812: Ids of up to four overlays used by the job (0 = free slot).
  DWORD OverlayIds[4];
  // +828: Overlay use: 0 off, 1 on, 2 test print.
  SHORT OverlayMode;
  // +830: Two-state word of the colour page, default 1. The renderer does not use it.
  SHORT ColorFlag;
  // +832: Driver collation on.
  SHORT Collate;
  // +834: Colour process type sent in the job header: 1 type 1, 2 type 2; 0 and 3 send nothing.
  SHORT ColorProcessMode;
  // +836: Image thinning, percent.
  SHORT ImageThinOut;
  // +838: Rotation direction of portrait pages (0 or 1).
  SHORT PortDirect;
  // +840: Advanced options: bit 0 driver expansion, bit 1 an option of the Advanced dialog that the
  // merge always clears, bit 3 pen-width (line) adjustment, bit 4 printer collation, bit 5 drum-
  // cleaning (maintenance) cycle, bit 6 job spool, bit 7 TIFF-style raster packing, bit 11
  // accepted, bit 15 EMF spooling.
  WORD DetailFlags;
  // +842: Colour options: bits 0-2 the black choice (1, 2 or 4, read by UpdateDevmodeColorFinish;
  // bit 2 is also the toner-reduction choice on models with flag ShortMenu), bit 4 and bit 5 force
  // BlackFinish to 2 and 0, bit 8 fine screen, bit 12 text black generation mode 2.
  WORD ColorOptionFlags;
  // +844: Number of the Advanced dialog, default 2.
  SHORT AdvancedCount;
  // +846: Overprint choice, bits 0-1.
  WORD OverPrint;
  // +848: Finishing: bit 0 finishing requested; bits 4-10 and 12 the staple or saddle-stitch
  // position; the high half (private 850) the punch settings, bits 16-18 punch options (bit 17
  // three holes) and bits 20-22 the punch edge.
  DWORD FinishingFlags;

  // --- Version stamp of the printer description files ---
  // +852: Version stamp of the description files the device mode was made with (DataFileStampWord).
  WORD DataFileVersionStamp[6];

  // --- Cover and interleave sheets, PC-environment thresholds, favourites ---
  // +864: Print the first page from another source.
  SHORT CoverPrint;
  // +866: Source id of the cover page.
  SHORT CoverSource;
  // +868: Media type of the cover page.
  SHORT CoverMedia;
  // +870: Nonzero: after each transparency page a sheet is fed from InterleaveSource.
  SHORT InterleaveOn;
  // +872: Paper source of the interleave sheet.
  SHORT InterleaveSource;
  // +874: The multi-purpose feeder counts as manual feed.
  SHORT MPFisManual;
  // +876: Spool-mode choice (PC environment: document contents).
  SHORT DocContents;
  // +878: Show the PC-environment warning.
  SHORT EnvWarningDlg;
  // +880: Threshold: free spool disk for general documents.
  SHORT FreeHddGeneral;
  // +882: Threshold: free memory for general documents.
  SHORT FreeMemGeneral;
  // +884: Threshold: free GDI resources for general documents.
  SHORT FreeGdiGeneral;
  // +886: Threshold: free spool disk for DTP documents.
  SHORT FreeHddDtp;
  // +888: Threshold: free memory for DTP documents.
  SHORT FreeMemDtp;
  // +890: Threshold: free GDI resources for DTP documents.
  SHORT FreeGdiDtp;
  // +892: Selected entry of the favourites list.
  SHORT FavoriteIndex;
  // +894: Name of the favourite the settings came from.
  WCHAR FavoriteName[32];
  // +958: Favourite count word.
  SHORT FavoriteCount;
  // +960: Favourite protect flag.
  SHORT Protect;
  // +962: PC-environment check on.
  SHORT EnableEnv;

  // --- Colour-matching data blocks, sent to the printer in the job header ---
  // +964: First colour-matching data block: n data bytes (0 < n < 255) and a check byte that brings
  // their sum to 0x55.
  BYTE ColorMatchBlock1[256];
  // +1220: Data bytes in ColorMatchBlock1.
  WORD ColorMatchLength1;
  // +1222: Second colour-matching data block.
  BYTE ColorMatchBlock2[256];
  // +1478: Data bytes in ColorMatchBlock2.
  WORD ColorMatchLength2;

  // --- Paper checks, compression, super-long paper, colour matching, finishing positions ---
  // +1480: Bit 0 paper-size check, bit 1 manual feed of long-edge paper.
  WORD PaperCheckFlags;
  // +1482: Reserved.
  BYTE Reserved1482[2];
  // +1484: Print-time notices already answered, bits 0-1.
  DWORD NoticeFlags;
  // +1488: Job compression method (the capability file value).
  SHORT CompressionMode;
  // +1490: Job compression level 0..9.
  SHORT CompressionLevel;
  // +1492: Bit 1: manual-feed paper is fed long edge first.
  SHORT PaperFeedFlags;
  // +1494: Reserved.
  BYTE Reserved1494[2];
  // +1496: Copy: watermark base position.
  SHORT WatermarkPosition;
  // +1498: Copy: watermark frame.
  SHORT WatermarkFrame;
  // +1500: CMY 100-percent density: 17 enables and 18 disables it in the job header; 0 and 16 send
  // nothing.
  SHORT CMYDensity;
  // +1502: Super-long paper: cut on.
  SHORT PaperCut;
  // +1504: Super-long paper width, 0.1 mm.
  SHORT SuperLongWidth;
  // +1506: Super-long paper length, 0.1 mm.
  SHORT SuperLongLength;
  // +1508: Super-long print mode.
  SHORT SLPPrtMode;
  // +1510: Super-long adjust mode.
  SHORT SLPAdjMode;
  // +1512: Print start position, 1/600 inch.
  LONG SLPStart;
  // +1516: Cut position, 1/600 inch.
  LONG SLPCut;
  // +1520: End margin, 1/600 inch.
  WORD SLPMargin;
  // +1522: Colour-matching colour mode.
  BYTE VexaColorMode;
  // +1523: RGB input profile number.
  BYTE VexaInRGBProf;
  // +1524: CMYK input profile or ink simulation.
  BYTE VexaInCMYKProf;
  // +1525: Output profile number.
  BYTE VexaOutProfile;
  // +1526: Rendering intent 0..3.
  BYTE VexaRndrIntent;
  // +1527: Colour operation type 0..2.
  BYTE VexaPrecision;
  // +1528: Black generation flag.
  BYTE VexaBlackMode;
  // +1529: Black preservation on.
  BYTE VexaTxeGraBlack;
  // +1530: Punch unit kind (0 none): its low five bits the units offered (kPunchUnit...).
  BYTE PunchUnit;
  // +1531: Finishing position.
  BYTE FinishingPosition;
  // +1532: Staple position.
  BYTE StaplePosition;
  // +1533: Punch holes.
  BYTE PunchHoles;

  // --- Job texts for the printer's controller ---
  // +1534: Job text 1, at most 127 characters.
  WCHAR EfiCustom1[128];
  // +1790: Job text 2, at most 31 characters.
  WCHAR EfiCustom2[32];
  // +1854: Department password typed by the user, at most 31 letters and digits.
  WCHAR EfiDeptPassword[32];
  // +1918: Job text 3, at most 127 characters.
  WCHAR EfiCustom3[128];

  // --- Custom-size unit, AP quality and validation code ---
  // +2174: Unit in which custom sizes are shown.
  SHORT DispType;
  // +2176: AP quality on; while set, DM_PRINTQUALITY is cleared in dmFields.
  SHORT APQuality;
  // +2178: Reserved.
  BYTE Reserved2178[2];
  // +2180: Validation code on.
  SHORT ValCode;
  // +2182: Validation-code password in use.
  SHORT ValCodeDel;
  // +2184: Custom text 1 on.
  SHORT ValCodeCustom1;
  // +2186: Custom text 2 on.
  SHORT ValCodeCustom2;
  // +2188: Custom text 3 on.
  SHORT ValCodeCustom3;
  // +2190: Validation-code density.
  SHORT ValCodeDensity;
  // +2192: Validation-code area file in use.
  SHORT ValCodeRegions;
  // +2194: Scrambled form of the validation-code password: 20 ASCII characters, the rest zero.
  CHAR ValCodePasswordScrambled[32];
  // +2226: Validation-code password mode: 0 off, 1 confirmation, 2 password.
  SHORT ValCodeOffLev;
  // +2228: Light pattern on.
  SHORT ValCodeLite;
  // +2230: Validation-code access setting.
  SHORT ValCodeAccess;
  // +2232: 1: the full validation-code dialog is used, else the light one.
  SHORT ValCodeType;
  // +2234: Answer of the print-time confirmation.
  SHORT ValCodeAnswer;
  // +2236: Validation-code password text.
  WCHAR ValCodePass[16];

  // --- Watermark entry flags and reserved area ---
  // +2268: Copy: flag word of the selected watermark entry.
  WORD WatermarkItemFlags;
  // +2270: Nothing sets it; when nonzero the validation clears it together with JobType and bit 2
  // of JobTypeOption.
  SHORT JobTypeReset;
  // +2272: Reserved.
  BYTE Reserved2272[296];

  // --- Colour options ---
  // +2568: Image enhancement (super colour) on.
  SHORT ZazezIzova;
  // +2570: Reserved two-state word, default 1.
  SHORT Reserved2570;
  // +2572: Colour density on.
  SHORT ColorDensity;
  // +2574: Reserved.
  BYTE Reserved2574[2];
  // +2576: Font aliasing off.
  DWORD DisableFontAlias;
  // +2580: Black generation (0..3) used when the colour treatment is automatic.
  SHORT AutoColorBkMode;
  // +2582: Pattern magnification of brushes.
  SHORT PatternSize;
  // +2584: Monochrome set-up choice of the colour page.
  SHORT MonoStupDlg;
  // +2586: ColorKind remembered while monochrome.
  SHORT ColorKindSaved;
  // +2588: ColorSubMode remembered while monochrome.
  SHORT ColorSubModeSaved;
  // +2590: Most user-defined paper sizes.
  SHORT CustomSizeMaxNum;
  // +2592: 1: text black generation mode 2; derived by UpdateDevmodeColorFinish.
  SHORT TextBlackMode2;

  // --- User authentication ---
  // +2594: User authentication: use the Windows login name.
  SHORT UAUseWinLogin;
  // +2596: User authentication: user name.
  WCHAR UAUserName[256];
  // +3108: User authentication: password typed by the user.
  WCHAR UAPassword[256];
  // +3620: User authentication: guest.
  SHORT UAGuest;
  // +3622: User authentication: keep the user information.
  SHORT UASaveUserInfo;
  // +3624: User-authentication page option word.
  SHORT UALoginOption;

  // --- Application name (document events) ---
  // +3626: Name of the printing application, kept by the document events across DC resets; the
  // settings code leaves it zero.
  WCHAR ApplicationName[64];

  // --- Trapping and the super-long values in force for the job ---
  // +3754: Trapping.
  SHORT NTrapp;
  // +3756: Effective cut for the job.
  SHORT EffPaperCut;
  // +3758: Effective print mode.
  SHORT EffSLPPrtMode;
  // +3760: Effective adjust mode.
  SHORT EffSLPAdjMode;
  // +3762: Reserved.
  BYTE Reserved3762[2];
  // +3764: Effective print start, 1/600 inch.
  LONG EffSLPStart;
  // +3768: Effective cut position, 1/600 inch.
  LONG EffSLPCut;
  // +3772: Effective end margin, 1/600 inch.
  WORD EffSLPMargin;
  // +3774: Reserved.
  BYTE Reserved3774[2];
  // +3776: Print start, 1/1000 inch.
  LONG SLPStartThou;
  // +3780: Cut position, 1/1000 inch.
  LONG SLPCutThou;
  // +3784: End margin, 1/1000 inch.
  SHORT SLPMarginThou;
  // +3786: Super-long width, 1/1000 inch.
  SHORT SuperLongWidthThou;
  // +3788: Super-long length, 1/1000 inch.
  SHORT SuperLongLengthThou;
  // +3790: Effective paper width of the job, 1/1000 inch.
  SHORT EffWidthThou;
  // +3792: Effective paper length of the job, 1/1000 inch.
  SHORT EffLengthThou;
  // +3794: Page cut every N pages.
  SHORT SLPCutFly;
  // +3796: Effective page-cut count.
  SHORT EffSLPCutFly;
  // +3798: Printable region off.
  SHORT SLPPrtRgnOff;
  // +3800: Fixed job-information watermark.
  SHORT FixWMK;
  // +3802: Reserved.
  BYTE Reserved3802[2];

  // --- Block of the user-authentication add-on ---
  // +3804: Access-control block of the user-authentication add-on (3804..4135), written 0 by the
  // defaults: flag word.
  DWORD AccessControlFlag;
  // +3808: First access-control text of the add-on; its first byte is written 0.
  CHAR AccessControlText1[257];
  // +4065: Second access-control text of the add-on; its first byte is written 0.
  CHAR AccessControlText2[71];
};

// The whole device mode, 4356 bytes.
struct DriverDevmode {
  DEVMODEW Public;
  PrivateDevmode Private;
};

// Writes the identity values (dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra) into the
// public part; nothing else is touched. Does nothing when devmode is NULL.
void InitDevmodeIdentity(DriverDevmode* devmode);

// TRUE when the public part carries exactly this driver's identity values. The caller has made
// sure that the buffer holds at least the public part.
BOOL HasDevmodeIdentity(const DEVMODEW* devmode);

static_assert(sizeof(PrivateDevmode) == kDevmodePrivateSize, "private block is 4136 bytes");
static_assert(sizeof(DriverDevmode) == kDriverDevmodeSize, "device mode is 4356 bytes");
static_assert(alignof(DriverDevmode) == 4);
static_assert(offsetof(DriverDevmode, Public) == 0);
static_assert(offsetof(DriverDevmode, Private) == kDevmodePublicSize);
static_assert(kDevmodePublicSize + kDevmodePrivateSize == kDriverDevmodeSize);
static_assert(sizeof(PrivateDevmode::DataFileVersionStamp) == kStampWordCount * sizeof(WORD));
static_assert(offsetof(PrivateDevmode, ModelName) + sizeof(PrivateDevmode::ModelName) ==
              kDevmodeModelNameEnd);

// Every private field at its fixed offset, with its width.
#define PRIVATE_FIELD_AT(name, offset, width)                 \
  static_assert(offsetof(PrivateDevmode, name) == (offset) && \
                    sizeof(PrivateDevmode::name) == (width),  \
                #name " at its fixed offset and width")
PRIVATE_FIELD_AT(FinishingMode, 0, 4);
PRIVATE_FIELD_AT(PagesPerSheet, 4, 4);
PRIVATE_FIELD_AT(NupColumns, 8, 4);
PRIVATE_FIELD_AT(NupRows, 12, 4);
PRIVATE_FIELD_AT(NupOrder, 16, 4);
PRIVATE_FIELD_AT(PageBorder, 20, 4);
PRIVATE_FIELD_AT(MultiPage, 24, 4);
PRIVATE_FIELD_AT(LongPaperFlags, 28, 4);
PRIVATE_FIELD_AT(Signature, 32, 4);
PRIVATE_FIELD_AT(BookletFlags, 36, 4);
PRIVATE_FIELD_AT(Reserved40, 40, 4);
PRIVATE_FIELD_AT(BookletCapsFlag, 44, 4);
PRIVATE_FIELD_AT(FitOutputPaper, 48, 4);
PRIVATE_FIELD_AT(FitFlags, 52, 4);
PRIVATE_FIELD_AT(FitOutputWidth, 56, 2);
PRIVATE_FIELD_AT(FitOutputLength, 58, 2);
PRIVATE_FIELD_AT(Reserved60, 60, 8);
PRIVATE_FIELD_AT(PosterSheets, 68, 4);
PRIVATE_FIELD_AT(PosterColumns, 72, 4);
PRIVATE_FIELD_AT(PosterRows, 76, 4);
PRIVATE_FIELD_AT(PosterFlags, 80, 4);
PRIVATE_FIELD_AT(RegistMarkColor, 84, 4);
PRIVATE_FIELD_AT(OverlapWidth, 88, 4);
PRIVATE_FIELD_AT(Enlarge, 92, 4);
PRIVATE_FIELD_AT(Reserved96, 96, 4);
PRIVATE_FIELD_AT(Reserved100, 100, 80);
PRIVATE_FIELD_AT(ReducedCaps, 180, 4);
PRIVATE_FIELD_AT(JobInfoWatermarkFlags, 184, 2);
PRIVATE_FIELD_AT(DefaultCopies, 186, 2);
PRIVATE_FIELD_AT(ManualDuplexState, 188, 4);
PRIVATE_FIELD_AT(ManualDuplex, 192, 2);
PRIVATE_FIELD_AT(DefaultOutputBin, 194, 2);
PRIVATE_FIELD_AT(Reserved196, 196, 4);
PRIVATE_FIELD_AT(DitherPattern, 200, 2);
PRIVATE_FIELD_AT(Darkness, 202, 2);
PRIVATE_FIELD_AT(RenderFlags, 204, 2);
PRIVATE_FIELD_AT(StartPageMode, 206, 2);
PRIVATE_FIELD_AT(DitherTurn, 208, 2);
PRIVATE_FIELD_AT(ToneFlags, 210, 2);
PRIVATE_FIELD_AT(Contrast, 212, 2);
PRIVATE_FIELD_AT(JobModeWord, 214, 2);
PRIVATE_FIELD_AT(CustomWidth, 216, 2);
PRIVATE_FIELD_AT(CustomLength, 218, 2);
PRIVATE_FIELD_AT(ScaleIndex, 220, 2);
PRIVATE_FIELD_AT(SetupOrientWord, 222, 2);
PRIVATE_FIELD_AT(DuplexCapable, 224, 2);
PRIVATE_FIELD_AT(PatternScale, 226, 2);
PRIVATE_FIELD_AT(Reserved228, 228, 2);
PRIVATE_FIELD_AT(CustomFeed, 230, 2);
PRIVATE_FIELD_AT(LowResOption, 232, 2);
PRIVATE_FIELD_AT(JobLevelWord, 234, 2);
PRIVATE_FIELD_AT(PrintDensity, 236, 2);
PRIVATE_FIELD_AT(MediaType, 238, 2);
PRIVATE_FIELD_AT(SetupFlag, 240, 2);
PRIVATE_FIELD_AT(ImageOptionWord, 242, 2);
PRIVATE_FIELD_AT(CustomPaperKind, 244, 2);
PRIVATE_FIELD_AT(PatternScaleBase, 246, 2);
PRIVATE_FIELD_AT(Reserved248, 248, 2);
PRIVATE_FIELD_AT(TonerSave, 250, 2);
PRIVATE_FIELD_AT(WatermarkFlags, 252, 2);
PRIVATE_FIELD_AT(WatermarkName, 254, 40);
PRIVATE_FIELD_AT(WatermarkText, 294, 128);
PRIVATE_FIELD_AT(WatermarkFace, 422, 64);
PRIVATE_FIELD_AT(Reserved486, 486, 2);
PRIVATE_FIELD_AT(Reserved488, 488, 62);
PRIVATE_FIELD_AT(WatermarkSize, 550, 2);
PRIVATE_FIELD_AT(WatermarkAngle, 552, 2);
PRIVATE_FIELD_AT(Reserved554, 554, 2);
PRIVATE_FIELD_AT(WatermarkColor, 556, 4);
PRIVATE_FIELD_AT(WatermarkX, 560, 2);
PRIVATE_FIELD_AT(WatermarkY, 562, 2);
PRIVATE_FIELD_AT(WatermarkItalic, 564, 1);
PRIVATE_FIELD_AT(Reserved565, 565, 3);
PRIVATE_FIELD_AT(WatermarkWeight, 568, 4);
PRIVATE_FIELD_AT(WatermarkCharSet, 572, 1);
PRIVATE_FIELD_AT(Reserved573, 573, 1);
PRIVATE_FIELD_AT(Reserved574, 574, 2);
PRIVATE_FIELD_AT(OffsetX, 576, 2);
PRIVATE_FIELD_AT(OffsetY, 578, 2);
PRIVATE_FIELD_AT(AutoTray, 580, 2);
PRIVATE_FIELD_AT(SetupClearWord, 582, 2);
PRIVATE_FIELD_AT(LandDirect, 584, 2);
PRIVATE_FIELD_AT(FeedChoice, 586, 2);
PRIVATE_FIELD_AT(Reserved588, 588, 2);
PRIVATE_FIELD_AT(RenderMode, 590, 2);
PRIVATE_FIELD_AT(UsePrinterFont, 592, 2);
PRIVATE_FIELD_AT(RenderModeDefault, 594, 2);
PRIVATE_FIELD_AT(ModelName, 596, 64);
PRIVATE_FIELD_AT(MaxPageLength, 660, 4);
PRIVATE_FIELD_AT(PageSetupWord, 664, 2);
PRIVATE_FIELD_AT(BindingEdge, 666, 2);
PRIVATE_FIELD_AT(BindingEdgeNup, 668, 2);
PRIVATE_FIELD_AT(BindingEdgeBooklet, 670, 2);
PRIVATE_FIELD_AT(BindingMargin, 672, 2);
PRIVATE_FIELD_AT(BindingMarginNup, 674, 2);
PRIVATE_FIELD_AT(BindingMarginBooklet, 676, 2);
PRIVATE_FIELD_AT(ColorMode, 678, 2);
PRIVATE_FIELD_AT(BlackFinish, 680, 2);
PRIVATE_FIELD_AT(ColorImageSmooth, 682, 2);
PRIVATE_FIELD_AT(ColorChoiceWord, 684, 2);
PRIVATE_FIELD_AT(Halftone, 686, 2);
PRIVATE_FIELD_AT(ColorSubMode, 688, 2);
PRIVATE_FIELD_AT(ColorAdjustMode, 690, 2);
PRIVATE_FIELD_AT(ColorAdjustOpt, 692, 2);
PRIVATE_FIELD_AT(ColorSettingList, 694, 2);
PRIVATE_FIELD_AT(ColorSettingId, 696, 2);
PRIVATE_FIELD_AT(ColorDarkness, 698, 2);
PRIVATE_FIELD_AT(ColorContrast, 700, 2);
PRIVATE_FIELD_AT(ScaleByRenderer, 702, 2);
PRIVATE_FIELD_AT(SetupFlag2, 704, 2);
PRIVATE_FIELD_AT(JobType, 706, 2);
PRIVATE_FIELD_AT(OutputBin, 708, 2);
PRIVATE_FIELD_AT(InstalledOptions, 710, 2);
PRIVATE_FIELD_AT(QualityCode, 712, 2);
PRIVATE_FIELD_AT(SourceOption, 714, 2);
PRIVATE_FIELD_AT(ColorKind, 716, 2);
PRIVATE_FIELD_AT(Reserved718, 718, 2);
PRIVATE_FIELD_AT(JobPin, 720, 4);
PRIVATE_FIELD_AT(JobName, 724, 40);
PRIVATE_FIELD_AT(JobNameSaved, 764, 40);
PRIVATE_FIELD_AT(JobTypeOption, 804, 4);
PRIVATE_FIELD_AT(FineScreen, 808, 2);
PRIVATE_FIELD_AT(BlackGenerateMode, 810, 2);
PRIVATE_FIELD_AT(OverlayIds, 812, 16);
PRIVATE_FIELD_AT(OverlayMode, 828, 2);
PRIVATE_FIELD_AT(ColorFlag, 830, 2);
PRIVATE_FIELD_AT(Collate, 832, 2);
PRIVATE_FIELD_AT(ColorProcessMode, 834, 2);
PRIVATE_FIELD_AT(ImageThinOut, 836, 2);
PRIVATE_FIELD_AT(PortDirect, 838, 2);
PRIVATE_FIELD_AT(DetailFlags, 840, 2);
PRIVATE_FIELD_AT(ColorOptionFlags, 842, 2);
PRIVATE_FIELD_AT(AdvancedCount, 844, 2);
PRIVATE_FIELD_AT(OverPrint, 846, 2);
PRIVATE_FIELD_AT(FinishingFlags, 848, 4);
PRIVATE_FIELD_AT(DataFileVersionStamp, 852, 12);
PRIVATE_FIELD_AT(CoverPrint, 864, 2);
PRIVATE_FIELD_AT(CoverSource, 866, 2);
PRIVATE_FIELD_AT(CoverMedia, 868, 2);
PRIVATE_FIELD_AT(InterleaveOn, 870, 2);
PRIVATE_FIELD_AT(InterleaveSource, 872, 2);
PRIVATE_FIELD_AT(MPFisManual, 874, 2);
PRIVATE_FIELD_AT(DocContents, 876, 2);
PRIVATE_FIELD_AT(EnvWarningDlg, 878, 2);
PRIVATE_FIELD_AT(FreeHddGeneral, 880, 2);
PRIVATE_FIELD_AT(FreeMemGeneral, 882, 2);
PRIVATE_FIELD_AT(FreeGdiGeneral, 884, 2);
PRIVATE_FIELD_AT(FreeHddDtp, 886, 2);
PRIVATE_FIELD_AT(FreeMemDtp, 888, 2);
PRIVATE_FIELD_AT(FreeGdiDtp, 890, 2);
PRIVATE_FIELD_AT(FavoriteIndex, 892, 2);
PRIVATE_FIELD_AT(FavoriteName, 894, 64);
PRIVATE_FIELD_AT(FavoriteCount, 958, 2);
PRIVATE_FIELD_AT(Protect, 960, 2);
PRIVATE_FIELD_AT(EnableEnv, 962, 2);
PRIVATE_FIELD_AT(ColorMatchBlock1, 964, 256);
PRIVATE_FIELD_AT(ColorMatchLength1, 1220, 2);
PRIVATE_FIELD_AT(ColorMatchBlock2, 1222, 256);
PRIVATE_FIELD_AT(ColorMatchLength2, 1478, 2);
PRIVATE_FIELD_AT(PaperCheckFlags, 1480, 2);
PRIVATE_FIELD_AT(Reserved1482, 1482, 2);
PRIVATE_FIELD_AT(NoticeFlags, 1484, 4);
PRIVATE_FIELD_AT(CompressionMode, 1488, 2);
PRIVATE_FIELD_AT(CompressionLevel, 1490, 2);
PRIVATE_FIELD_AT(PaperFeedFlags, 1492, 2);
PRIVATE_FIELD_AT(Reserved1494, 1494, 2);
PRIVATE_FIELD_AT(WatermarkPosition, 1496, 2);
PRIVATE_FIELD_AT(WatermarkFrame, 1498, 2);
PRIVATE_FIELD_AT(CMYDensity, 1500, 2);
PRIVATE_FIELD_AT(PaperCut, 1502, 2);
PRIVATE_FIELD_AT(SuperLongWidth, 1504, 2);
PRIVATE_FIELD_AT(SuperLongLength, 1506, 2);
PRIVATE_FIELD_AT(SLPPrtMode, 1508, 2);
PRIVATE_FIELD_AT(SLPAdjMode, 1510, 2);
PRIVATE_FIELD_AT(SLPStart, 1512, 4);
PRIVATE_FIELD_AT(SLPCut, 1516, 4);
PRIVATE_FIELD_AT(SLPMargin, 1520, 2);
PRIVATE_FIELD_AT(VexaColorMode, 1522, 1);
PRIVATE_FIELD_AT(VexaInRGBProf, 1523, 1);
PRIVATE_FIELD_AT(VexaInCMYKProf, 1524, 1);
PRIVATE_FIELD_AT(VexaOutProfile, 1525, 1);
PRIVATE_FIELD_AT(VexaRndrIntent, 1526, 1);
PRIVATE_FIELD_AT(VexaPrecision, 1527, 1);
PRIVATE_FIELD_AT(VexaBlackMode, 1528, 1);
PRIVATE_FIELD_AT(VexaTxeGraBlack, 1529, 1);
PRIVATE_FIELD_AT(PunchUnit, 1530, 1);
PRIVATE_FIELD_AT(FinishingPosition, 1531, 1);
PRIVATE_FIELD_AT(StaplePosition, 1532, 1);
PRIVATE_FIELD_AT(PunchHoles, 1533, 1);
PRIVATE_FIELD_AT(EfiCustom1, 1534, 256);
PRIVATE_FIELD_AT(EfiCustom2, 1790, 64);
PRIVATE_FIELD_AT(EfiDeptPassword, 1854, 64);
PRIVATE_FIELD_AT(EfiCustom3, 1918, 256);
PRIVATE_FIELD_AT(DispType, 2174, 2);
PRIVATE_FIELD_AT(APQuality, 2176, 2);
PRIVATE_FIELD_AT(Reserved2178, 2178, 2);
PRIVATE_FIELD_AT(ValCode, 2180, 2);
PRIVATE_FIELD_AT(ValCodeDel, 2182, 2);
PRIVATE_FIELD_AT(ValCodeCustom1, 2184, 2);
PRIVATE_FIELD_AT(ValCodeCustom2, 2186, 2);
PRIVATE_FIELD_AT(ValCodeCustom3, 2188, 2);
PRIVATE_FIELD_AT(ValCodeDensity, 2190, 2);
PRIVATE_FIELD_AT(ValCodeRegions, 2192, 2);
PRIVATE_FIELD_AT(ValCodePasswordScrambled, 2194, 32);
PRIVATE_FIELD_AT(ValCodeOffLev, 2226, 2);
PRIVATE_FIELD_AT(ValCodeLite, 2228, 2);
PRIVATE_FIELD_AT(ValCodeAccess, 2230, 2);
PRIVATE_FIELD_AT(ValCodeType, 2232, 2);
PRIVATE_FIELD_AT(ValCodeAnswer, 2234, 2);
PRIVATE_FIELD_AT(ValCodePass, 2236, 32);
PRIVATE_FIELD_AT(WatermarkItemFlags, 2268, 2);
PRIVATE_FIELD_AT(JobTypeReset, 2270, 2);
PRIVATE_FIELD_AT(Reserved2272, 2272, 296);
PRIVATE_FIELD_AT(ZazezIzova, 2568, 2);
PRIVATE_FIELD_AT(Reserved2570, 2570, 2);
PRIVATE_FIELD_AT(ColorDensity, 2572, 2);
PRIVATE_FIELD_AT(Reserved2574, 2574, 2);
PRIVATE_FIELD_AT(DisableFontAlias, 2576, 4);
PRIVATE_FIELD_AT(AutoColorBkMode, 2580, 2);
PRIVATE_FIELD_AT(PatternSize, 2582, 2);
PRIVATE_FIELD_AT(MonoStupDlg, 2584, 2);
PRIVATE_FIELD_AT(ColorKindSaved, 2586, 2);
PRIVATE_FIELD_AT(ColorSubModeSaved, 2588, 2);
PRIVATE_FIELD_AT(CustomSizeMaxNum, 2590, 2);
PRIVATE_FIELD_AT(TextBlackMode2, 2592, 2);
PRIVATE_FIELD_AT(UAUseWinLogin, 2594, 2);
PRIVATE_FIELD_AT(UAUserName, 2596, 512);
PRIVATE_FIELD_AT(UAPassword, 3108, 512);
PRIVATE_FIELD_AT(UAGuest, 3620, 2);
PRIVATE_FIELD_AT(UASaveUserInfo, 3622, 2);
PRIVATE_FIELD_AT(UALoginOption, 3624, 2);
PRIVATE_FIELD_AT(ApplicationName, 3626, 128);
PRIVATE_FIELD_AT(NTrapp, 3754, 2);
PRIVATE_FIELD_AT(EffPaperCut, 3756, 2);
PRIVATE_FIELD_AT(EffSLPPrtMode, 3758, 2);
PRIVATE_FIELD_AT(EffSLPAdjMode, 3760, 2);
PRIVATE_FIELD_AT(Reserved3762, 3762, 2);
PRIVATE_FIELD_AT(EffSLPStart, 3764, 4);
PRIVATE_FIELD_AT(EffSLPCut, 3768, 4);
PRIVATE_FIELD_AT(EffSLPMargin, 3772, 2);
PRIVATE_FIELD_AT(Reserved3774, 3774, 2);
PRIVATE_FIELD_AT(SLPStartThou, 3776, 4);
PRIVATE_FIELD_AT(SLPCutThou, 3780, 4);
PRIVATE_FIELD_AT(SLPMarginThou, 3784, 2);
PRIVATE_FIELD_AT(SuperLongWidthThou, 3786, 2);
PRIVATE_FIELD_AT(SuperLongLengthThou, 3788, 2);
PRIVATE_FIELD_AT(EffWidthThou, 3790, 2);
PRIVATE_FIELD_AT(EffLengthThou, 3792, 2);
PRIVATE_FIELD_AT(SLPCutFly, 3794, 2);
PRIVATE_FIELD_AT(EffSLPCutFly, 3796, 2);
PRIVATE_FIELD_AT(SLPPrtRgnOff, 3798, 2);
PRIVATE_FIELD_AT(FixWMK, 3800, 2);
PRIVATE_FIELD_AT(Reserved3802, 3802, 2);
PRIVATE_FIELD_AT(AccessControlFlag, 3804, 4);
PRIVATE_FIELD_AT(AccessControlText1, 3808, 257);
PRIVATE_FIELD_AT(AccessControlText2, 4065, 71);
#undef PRIVATE_FIELD_AT
