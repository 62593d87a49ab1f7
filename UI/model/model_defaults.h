// The factory default values of one printer model: the value every device-mode setting takes when
// a default device mode is built, when a page is reset to its defaults, and the base of saved
// settings. The block is read from the default-value sections of the model's DefaultFile and
// CustomFile; it lives inside the model record, the model cache file and the saved-settings files,
// and both libraries read it, so its layout is a stored format: every offset is pinned below.
//
// Most fields are named after the key that fills them. Where saved settings keep a device-mode
// field in a slot that the description files never fill, the comment says which.
#pragma once

#include <windows.h>

#include "model/model_info.h"

#define MODEL_DEFAULTS_NAME_CCH       128  // the model name: 127 characters and the end
#define MODEL_DEFAULTS_WATERMARK_CCH  20   // watermark name: 19 characters and the end
#define MODEL_DEFAULTS_FONT_CCH       32   // UDszFont: 31 characters and the end
#define MODEL_DEFAULTS_PASS_CCH       16   // UDValCode_Pass: 15 characters and the end
#define MODEL_DEFAULTS_UNUSED_BYTES   1744

typedef struct ModelDefaults {
  WCHAR ModelName[MODEL_DEFAULTS_NAME_CCH];  // +0: key of FindModelDefaults
  // [PAPER] and the default paper.
  LONG UDfitpage;                  // +256
  LONG DefaultPaperId;             // +260: paper id of row PaperOrder of the active list
  SHORT DefaultPaperWidth;         // +264: 0.1 mm
  SHORT DefaultPaperLength;        // +266: 0.1 mm
  SHORT UDCoverPrint;              // +268
  SHORT UDSource_Cover;            // +270: a source row
  SHORT CoverSource;               // +272: the source value of that row
  SHORT UDCoverPrintThick;         // +274
  SHORT UDDriverSetting_Pinfof;    // +276
  // [ORIENTAION]
  SHORT UDOrientation;             // +278
  SHORT UDPortDirect;              // +280
  SHORT UDLandDirect;              // +282
  SHORT UDLongEdge;                // +284
  // [COPIES]
  SHORT UDCopies;                  // +286
  SHORT UDwJobType;                // +288: always 0
  SHORT UDfCollate;                // +290
  // [REQUESTEVERY]
  LONG UDdwJobTypeOption;          // +292
  // [OPTION]
  SHORT UDSouceOption;             // +296
  SHORT UDautotray;                // +298
  SHORT UDsizechk;                 // +300
  SHORT UDDuplex;                  // +302
  SHORT UDHdd;                     // +304
  SHORT UDJobSpool;                // +306
  SHORT UDFinisher;                // +308
  SHORT InterleaveOn;              // +310: from the base block
  SHORT InterleaveSource;          // +312: from the base block
  BYTE zero314[2];
  // [LAYOUTTYPE]
  LONG UDdwFinishingMode;          // +316
  LONG UDmultipage;                // +320
  LONG UDdwPageBorder;             // +324
  LONG UDmultiPort;                // +328
  LONG UDmultiLand;                // +332
  LONG UDdwSignature;              // +336
  LONG UD2UP;                      // +340
  LONG UDRightToLeft;              // +344
  LONG UDSyncOrderBooklet;         // +348
  LONG UDReverseBooklet;           // +352
  LONG UDEnlarge;                  // +356
  LONG UDRegistMarks;              // +360
  DWORD UDdwRegistColor;           // +364: 0x00BBGGRR
  LONG UDOverlap;                  // +368
  LONG UDOverlapWidth;             // +372
  LONG UDCstmX;                    // +376
  LONG UDCstmY;                    // +380
  LONG UDDirectionPort;            // +384
  LONG UDDirectionAuto;            // +388
  // [ETC]
  SHORT UDdmScale;                 // +392
  SHORT UDBandArea_Nup;            // +394
  SHORT UDBandArea_BookLet;        // +396
  SHORT UDBandWidth_Nup;           // +398
  SHORT UDBandWidth_BookLet;       // +400
  // [FINISHING]
  SHORT UDOutputBin;               // +402
  DWORD FinishingWord;             // +404: from the base; saved settings keep the finishing word
  DWORD NoticeFlags;               // +408: from the base; saved settings keep the notice flags
  SHORT UDColorProcessMode;        // +412 [PROCESSMODE]
  SHORT UDdmDuplex;                // +414 [DUPLEX]
  SHORT ColorKind;                 // +416: model colour kind, written by the device-mode defaults
  // [COLORMODECOLOR]
  SHORT UDhalftone;                // +418
  SHORT UDcoloradjust;             // +420
  SHORT UDcoloradjustOpt;          // +422
  WORD UDfOverPrint;               // +424 [DETAILSETTING]
  SHORT UDBlackFinish;             // +426 [BLACKFINISH]
  SHORT UDfColor;                  // +428 [APCOLOR]
  SHORT UDPrintQuality;            // +430 [RESOLUTION]
  SHORT UDImageThinOut;            // +432 [IMAGEQUALITY]
  // [DETAILSETTING]
  WORD UDfDriverExpand;            // +434
  WORD UDRop_MultiColor;           // +436
  WORD UDAlMatte;                  // +438
  SHORT UDSpoolEMF;                // +440: inverted by the CustomFile pass
  SHORT UDTIFF;                    // +442
  SHORT UDAdjLine;                 // +444
  SHORT UDAP_Collate;              // +446
  SHORT UDOUTorBIT;                // +448 [FONT]
  SHORT WatermarkFlags;            // +450: from the base; saved settings keep the watermark flags
  WCHAR WatermarkName[MODEL_DEFAULTS_WATERMARK_CCH];  // +452: from the base block
  // [WATERMARK]
  WORD UDwFontSize;                // +492
  SHORT UDwAngle;                  // +494
  WCHAR UDszFont[MODEL_DEFAULTS_FONT_CCH];  // +496
  LONG UDlfWeight;                 // +560
  BYTE UDlfItalic;                 // +564
  BYTE zero565[3];
  DWORD UDdwColor;                 // +568: 0x00BBGGRR
  WORD BaseWord572;                // +572: from the base block
  BYTE zero574[2];
  LONG UDxOffset;                  // +576
  LONG UDyOffset;                  // +580
  SHORT UDBasePos;                 // +584
  SHORT UDTrim;                    // +586
  SHORT UDWM_XOffset;              // +588
  SHORT UDWM_YOffset;              // +590
  // [PCENV]
  SHORT UDDocContents;             // +592
  SHORT UDEnvWarningDlg;           // +594
  SHORT UDFreeHdd_General32;       // +596
  SHORT UDFreeMem_General32;       // +598
  SHORT UDFreeGdi_General32;       // +600
  SHORT UDFreeHdd_DTP32;           // +602
  SHORT UDFreeMem_DTP32;           // +604
  SHORT UDFreeGdi_DTP32;           // +606
  SHORT UDEnableEnv;               // +608
  BYTE zero610[2];
  LONG OverlayMode;                // +612: from the base; saved settings keep the overlay mode
  SHORT UDTonerSave;               // +616 [ETC]
  // [COLORMODE]
  SHORT UDColorDarkness;           // +618
  SHORT UDColorContrast;           // +620
  SHORT UDDarkness;                // +622
  SHORT UDContrast;                // +624
  SHORT UDMPFisManual;             // +626 [ORIENTAION]
  BYTE unused628[MODEL_DEFAULTS_UNUSED_BYTES];  // zero in every record and file
  SHORT UDMaintenanceCycle;        // +2372 [DETAILSETTING]
  SHORT CompressionMethod;         // +2374: bits 0-7 of the capability file's Compression
  SHORT CompressionLevel;          // +2376: bits 8-15 of it
  SHORT UDUiQuality;               // +2378 [RESOLUTION]
  SHORT UDUsePrinterFont;          // +2380 [FONT]
  SHORT UDCMYDensity;              // +2382 [DETAILSETTING]
  SHORT UDPaperCut;                // +2384 [SUPERLONGPAPER]
  SHORT LongPaperWidth;            // +2386: size of paper 278 in 0.1 mm
  SHORT LongPaperLength;           // +2388
  SHORT UDSLP_PrtMode;             // +2390
  SHORT UDSLP_AdjMode;             // +2392
  BYTE zero2394[2];
  LONG UDSLP_Start;                // +2396: 1/600 inch
  LONG UDSLP_Cut;                  // +2400
  WORD UDSLP_Margin;               // +2404
  SHORT UDSLP_Cut_Disabled;        // +2406
  SHORT UDSLP_CutFly;              // +2408
  SHORT UDSLP_PrtRgnOFF;           // +2410
  // [COLORMATCHING]
  BYTE UDVexaColorMode;            // +2412
  BYTE UDVexaInRGBProf;            // +2413
  BYTE UDVexaInCMYKProf;           // +2414
  BYTE UDVexaOutProfile;           // +2415
  BYTE UDVexaRndrIntent;           // +2416
  BYTE UDVexaPrecision;            // +2417
  BYTE UDVexaBlackMode;            // +2418
  // [FINISHING]
  BYTE UDfPunchUnit;               // +2419
  BYTE UDfPosition;                // +2420
  BYTE UDfStaplePos;               // +2421
  BYTE UDfPunchHole;               // +2422
  BYTE UDColorTabPosition;         // +2423 [COLORMODE]
  LONG UDDepth;                    // +2424 [RESOLUTION]
  SHORT UDColorImageSmooth;        // +2428 [COLORMODE]: low 8 bits only
  SHORT UDScaleField;              // +2430 [ETC]
  BYTE UDVexaTxeGraBlack;          // +2432 [COLORMATCHING]
  BYTE zero2433;
  SHORT UDDispType;                // +2434 [USERFREESIZE]
  // [DETAILSETTING]
  LONG UDUseOffset;                // +2436: a 16-bit value widened
  SHORT UDOffsetX;                 // +2440
  SHORT UDOffsetY;                 // +2442
  SHORT UDShowAPQuality;           // +2444
  SHORT UDAPQuality;               // +2446
  SHORT UDHideDuplex;              // +2448 [OPTION]
  // [VALCODE]
  SHORT UDValCode;                 // +2450
  SHORT UDValCode_del;             // +2452
  SHORT UDValCode_custom1;         // +2454
  SHORT UDValCode_custom2;         // +2456
  SHORT UDValCode_custom3;         // +2458
  SHORT UDValCode_density;         // +2460
  SHORT UDValCode_regions;         // +2462
  SHORT UDValCode_off_lev;         // +2464
  SHORT UDValCode_Lite;            // +2466
  SHORT UDValCode_Access;          // +2468
  SHORT UDValCode_Type;            // +2470
  WCHAR UDValCode_Pass[MODEL_DEFAULTS_PASS_CCH];  // +2472
  SHORT UDJobInfo;                 // +2504 [WATERMARK]
  SHORT UDZazezIzova;              // +2506 [ETC]
  SHORT UDColorDensity;            // +2508 [COLORMODE]
  BYTE zero2510[2];
  LONG UDbDisableFontAlias;        // +2512 [FONT]
  SHORT UDAutoColorBkMode;         // +2516 [BLACKFINISH]
  SHORT UDPatternSize;             // +2518 [DETAILSETTING]
  SHORT UDMonoStupDlg;             // +2520 [COLORMODE]
  SHORT UDCustomSizeMaxNum;        // +2522 [CUSTOMSIZE]
  SHORT UDPopBlkGen;               // +2524 [BLACKFINISH]
  SHORT UDCriptJobOnly;            // +2526 [COPIES]
  // [UserAuth]
  SHORT UDUA_UseWinLogin;          // +2528
  SHORT UDUA_Guest;                // +2530
  SHORT UDUA_SaveUserInfo;         // +2532
  // [USERFREESIZE]
  SHORT UDFinisherMinSizeX;        // +2534
  SHORT UDFinisherMinSizeY;        // +2536
  SHORT UDFinisherMaxSizeX;        // +2538
  SHORT UDFinisherMaxSizeY;        // +2540
  SHORT UDHideHDD;                 // +2542 [OPTION]
  SHORT UDNTrapp;                  // +2544 [CUSTOMSIZE]
  SHORT ManualDuplex;              // +2546: never in a description file (0); saved settings keep it
  // [COPIES]
  SHORT UDdmCollate;               // +2548
  SHORT UDCollateStyle;            // +2550
  SHORT UDFixWMK;                  // +2552 [WATERMARK]
  // [ETC]
  SHORT UDICMMethod;               // +2554
  SHORT UDICMIntent;               // +2556
  SHORT UDMonoRender;              // +2558
  SHORT UDBitmapDRTRender;         // +2560
  SHORT UDBitmapIDX1Render;        // +2562
  SHORT UDBitmapIDX4Render;        // +2564
  SHORT UDBitmapIDX8Render;        // +2566
  SHORT UDGraphicsRender;          // +2568
  SHORT UDTextRender;              // +2570
} ModelDefaults;

static_assert(sizeof(ModelDefaults) == 2572, "ModelDefaults is 2572 bytes");
#define MODEL_DEFAULTS_AT(field, offset) \
  static_assert(offsetof(ModelDefaults, field) == (offset), "ModelDefaults layout: " #field)
MODEL_DEFAULTS_AT(UDfitpage, 256);
MODEL_DEFAULTS_AT(DefaultPaperId, 260);
MODEL_DEFAULTS_AT(DefaultPaperWidth, 264);
MODEL_DEFAULTS_AT(DefaultPaperLength, 266);
MODEL_DEFAULTS_AT(UDCoverPrint, 268);
MODEL_DEFAULTS_AT(UDSource_Cover, 270);
MODEL_DEFAULTS_AT(CoverSource, 272);
MODEL_DEFAULTS_AT(UDCoverPrintThick, 274);
MODEL_DEFAULTS_AT(UDDriverSetting_Pinfof, 276);
MODEL_DEFAULTS_AT(UDOrientation, 278);
MODEL_DEFAULTS_AT(UDPortDirect, 280);
MODEL_DEFAULTS_AT(UDLandDirect, 282);
MODEL_DEFAULTS_AT(UDLongEdge, 284);
MODEL_DEFAULTS_AT(UDCopies, 286);
MODEL_DEFAULTS_AT(UDwJobType, 288);
MODEL_DEFAULTS_AT(UDfCollate, 290);
MODEL_DEFAULTS_AT(UDdwJobTypeOption, 292);
MODEL_DEFAULTS_AT(UDSouceOption, 296);
MODEL_DEFAULTS_AT(UDautotray, 298);
MODEL_DEFAULTS_AT(UDsizechk, 300);
MODEL_DEFAULTS_AT(UDDuplex, 302);
MODEL_DEFAULTS_AT(UDHdd, 304);
MODEL_DEFAULTS_AT(UDJobSpool, 306);
MODEL_DEFAULTS_AT(UDFinisher, 308);
MODEL_DEFAULTS_AT(InterleaveOn, 310);
MODEL_DEFAULTS_AT(InterleaveSource, 312);
MODEL_DEFAULTS_AT(zero314, 314);
MODEL_DEFAULTS_AT(UDdwFinishingMode, 316);
MODEL_DEFAULTS_AT(UDmultipage, 320);
MODEL_DEFAULTS_AT(UDdwPageBorder, 324);
MODEL_DEFAULTS_AT(UDmultiPort, 328);
MODEL_DEFAULTS_AT(UDmultiLand, 332);
MODEL_DEFAULTS_AT(UDdwSignature, 336);
MODEL_DEFAULTS_AT(UD2UP, 340);
MODEL_DEFAULTS_AT(UDRightToLeft, 344);
MODEL_DEFAULTS_AT(UDSyncOrderBooklet, 348);
MODEL_DEFAULTS_AT(UDReverseBooklet, 352);
MODEL_DEFAULTS_AT(UDEnlarge, 356);
MODEL_DEFAULTS_AT(UDRegistMarks, 360);
MODEL_DEFAULTS_AT(UDdwRegistColor, 364);
MODEL_DEFAULTS_AT(UDOverlap, 368);
MODEL_DEFAULTS_AT(UDOverlapWidth, 372);
MODEL_DEFAULTS_AT(UDCstmX, 376);
MODEL_DEFAULTS_AT(UDCstmY, 380);
MODEL_DEFAULTS_AT(UDDirectionPort, 384);
MODEL_DEFAULTS_AT(UDDirectionAuto, 388);
MODEL_DEFAULTS_AT(UDdmScale, 392);
MODEL_DEFAULTS_AT(UDBandArea_Nup, 394);
MODEL_DEFAULTS_AT(UDBandArea_BookLet, 396);
MODEL_DEFAULTS_AT(UDBandWidth_Nup, 398);
MODEL_DEFAULTS_AT(UDBandWidth_BookLet, 400);
MODEL_DEFAULTS_AT(UDOutputBin, 402);
MODEL_DEFAULTS_AT(FinishingWord, 404);
MODEL_DEFAULTS_AT(NoticeFlags, 408);
MODEL_DEFAULTS_AT(UDColorProcessMode, 412);
MODEL_DEFAULTS_AT(UDdmDuplex, 414);
MODEL_DEFAULTS_AT(ColorKind, 416);
MODEL_DEFAULTS_AT(UDhalftone, 418);
MODEL_DEFAULTS_AT(UDcoloradjust, 420);
MODEL_DEFAULTS_AT(UDcoloradjustOpt, 422);
MODEL_DEFAULTS_AT(UDfOverPrint, 424);
MODEL_DEFAULTS_AT(UDBlackFinish, 426);
MODEL_DEFAULTS_AT(UDfColor, 428);
MODEL_DEFAULTS_AT(UDPrintQuality, 430);
MODEL_DEFAULTS_AT(UDImageThinOut, 432);
MODEL_DEFAULTS_AT(UDfDriverExpand, 434);
MODEL_DEFAULTS_AT(UDRop_MultiColor, 436);
MODEL_DEFAULTS_AT(UDAlMatte, 438);
MODEL_DEFAULTS_AT(UDSpoolEMF, 440);
MODEL_DEFAULTS_AT(UDTIFF, 442);
MODEL_DEFAULTS_AT(UDAdjLine, 444);
MODEL_DEFAULTS_AT(UDAP_Collate, 446);
MODEL_DEFAULTS_AT(UDOUTorBIT, 448);
MODEL_DEFAULTS_AT(WatermarkFlags, 450);
MODEL_DEFAULTS_AT(WatermarkName, 452);
MODEL_DEFAULTS_AT(UDwFontSize, 492);
MODEL_DEFAULTS_AT(UDwAngle, 494);
MODEL_DEFAULTS_AT(UDszFont, 496);
MODEL_DEFAULTS_AT(UDlfWeight, 560);
MODEL_DEFAULTS_AT(UDlfItalic, 564);
MODEL_DEFAULTS_AT(zero565, 565);
MODEL_DEFAULTS_AT(UDdwColor, 568);
MODEL_DEFAULTS_AT(BaseWord572, 572);
MODEL_DEFAULTS_AT(zero574, 574);
MODEL_DEFAULTS_AT(UDxOffset, 576);
MODEL_DEFAULTS_AT(UDyOffset, 580);
MODEL_DEFAULTS_AT(UDBasePos, 584);
MODEL_DEFAULTS_AT(UDTrim, 586);
MODEL_DEFAULTS_AT(UDWM_XOffset, 588);
MODEL_DEFAULTS_AT(UDWM_YOffset, 590);
MODEL_DEFAULTS_AT(UDDocContents, 592);
MODEL_DEFAULTS_AT(UDEnvWarningDlg, 594);
MODEL_DEFAULTS_AT(UDFreeHdd_General32, 596);
MODEL_DEFAULTS_AT(UDFreeMem_General32, 598);
MODEL_DEFAULTS_AT(UDFreeGdi_General32, 600);
MODEL_DEFAULTS_AT(UDFreeHdd_DTP32, 602);
MODEL_DEFAULTS_AT(UDFreeMem_DTP32, 604);
MODEL_DEFAULTS_AT(UDFreeGdi_DTP32, 606);
MODEL_DEFAULTS_AT(UDEnableEnv, 608);
MODEL_DEFAULTS_AT(zero610, 610);
MODEL_DEFAULTS_AT(OverlayMode, 612);
MODEL_DEFAULTS_AT(UDTonerSave, 616);
MODEL_DEFAULTS_AT(UDColorDarkness, 618);
MODEL_DEFAULTS_AT(UDColorContrast, 620);
MODEL_DEFAULTS_AT(UDDarkness, 622);
MODEL_DEFAULTS_AT(UDContrast, 624);
MODEL_DEFAULTS_AT(UDMPFisManual, 626);
MODEL_DEFAULTS_AT(unused628, 628);
MODEL_DEFAULTS_AT(UDMaintenanceCycle, 2372);
MODEL_DEFAULTS_AT(CompressionMethod, 2374);
MODEL_DEFAULTS_AT(CompressionLevel, 2376);
MODEL_DEFAULTS_AT(UDUiQuality, 2378);
MODEL_DEFAULTS_AT(UDUsePrinterFont, 2380);
MODEL_DEFAULTS_AT(UDCMYDensity, 2382);
MODEL_DEFAULTS_AT(UDPaperCut, 2384);
MODEL_DEFAULTS_AT(LongPaperWidth, 2386);
MODEL_DEFAULTS_AT(LongPaperLength, 2388);
MODEL_DEFAULTS_AT(UDSLP_PrtMode, 2390);
MODEL_DEFAULTS_AT(UDSLP_AdjMode, 2392);
MODEL_DEFAULTS_AT(zero2394, 2394);
MODEL_DEFAULTS_AT(UDSLP_Start, 2396);
MODEL_DEFAULTS_AT(UDSLP_Cut, 2400);
MODEL_DEFAULTS_AT(UDSLP_Margin, 2404);
MODEL_DEFAULTS_AT(UDSLP_Cut_Disabled, 2406);
MODEL_DEFAULTS_AT(UDSLP_CutFly, 2408);
MODEL_DEFAULTS_AT(UDSLP_PrtRgnOFF, 2410);
MODEL_DEFAULTS_AT(UDVexaColorMode, 2412);
MODEL_DEFAULTS_AT(UDVexaInRGBProf, 2413);
MODEL_DEFAULTS_AT(UDVexaInCMYKProf, 2414);
MODEL_DEFAULTS_AT(UDVexaOutProfile, 2415);
MODEL_DEFAULTS_AT(UDVexaRndrIntent, 2416);
MODEL_DEFAULTS_AT(UDVexaPrecision, 2417);
MODEL_DEFAULTS_AT(UDVexaBlackMode, 2418);
MODEL_DEFAULTS_AT(UDfPunchUnit, 2419);
MODEL_DEFAULTS_AT(UDfPosition, 2420);
MODEL_DEFAULTS_AT(UDfStaplePos, 2421);
MODEL_DEFAULTS_AT(UDfPunchHole, 2422);
MODEL_DEFAULTS_AT(UDColorTabPosition, 2423);
MODEL_DEFAULTS_AT(UDDepth, 2424);
MODEL_DEFAULTS_AT(UDColorImageSmooth, 2428);
MODEL_DEFAULTS_AT(UDScaleField, 2430);
MODEL_DEFAULTS_AT(UDVexaTxeGraBlack, 2432);
MODEL_DEFAULTS_AT(zero2433, 2433);
MODEL_DEFAULTS_AT(UDDispType, 2434);
MODEL_DEFAULTS_AT(UDUseOffset, 2436);
MODEL_DEFAULTS_AT(UDOffsetX, 2440);
MODEL_DEFAULTS_AT(UDOffsetY, 2442);
MODEL_DEFAULTS_AT(UDShowAPQuality, 2444);
MODEL_DEFAULTS_AT(UDAPQuality, 2446);
MODEL_DEFAULTS_AT(UDHideDuplex, 2448);
MODEL_DEFAULTS_AT(UDValCode, 2450);
MODEL_DEFAULTS_AT(UDValCode_del, 2452);
MODEL_DEFAULTS_AT(UDValCode_custom1, 2454);
MODEL_DEFAULTS_AT(UDValCode_custom2, 2456);
MODEL_DEFAULTS_AT(UDValCode_custom3, 2458);
MODEL_DEFAULTS_AT(UDValCode_density, 2460);
MODEL_DEFAULTS_AT(UDValCode_regions, 2462);
MODEL_DEFAULTS_AT(UDValCode_off_lev, 2464);
MODEL_DEFAULTS_AT(UDValCode_Lite, 2466);
MODEL_DEFAULTS_AT(UDValCode_Access, 2468);
MODEL_DEFAULTS_AT(UDValCode_Type, 2470);
MODEL_DEFAULTS_AT(UDValCode_Pass, 2472);
MODEL_DEFAULTS_AT(UDJobInfo, 2504);
MODEL_DEFAULTS_AT(UDZazezIzova, 2506);
MODEL_DEFAULTS_AT(UDColorDensity, 2508);
MODEL_DEFAULTS_AT(zero2510, 2510);
MODEL_DEFAULTS_AT(UDbDisableFontAlias, 2512);
MODEL_DEFAULTS_AT(UDAutoColorBkMode, 2516);
MODEL_DEFAULTS_AT(UDPatternSize, 2518);
MODEL_DEFAULTS_AT(UDMonoStupDlg, 2520);
MODEL_DEFAULTS_AT(UDCustomSizeMaxNum, 2522);
MODEL_DEFAULTS_AT(UDPopBlkGen, 2524);
MODEL_DEFAULTS_AT(UDCriptJobOnly, 2526);
MODEL_DEFAULTS_AT(UDUA_UseWinLogin, 2528);
MODEL_DEFAULTS_AT(UDUA_Guest, 2530);
MODEL_DEFAULTS_AT(UDUA_SaveUserInfo, 2532);
MODEL_DEFAULTS_AT(UDFinisherMinSizeX, 2534);
MODEL_DEFAULTS_AT(UDFinisherMinSizeY, 2536);
MODEL_DEFAULTS_AT(UDFinisherMaxSizeX, 2538);
MODEL_DEFAULTS_AT(UDFinisherMaxSizeY, 2540);
MODEL_DEFAULTS_AT(UDHideHDD, 2542);
MODEL_DEFAULTS_AT(UDNTrapp, 2544);
MODEL_DEFAULTS_AT(ManualDuplex, 2546);
MODEL_DEFAULTS_AT(UDdmCollate, 2548);
MODEL_DEFAULTS_AT(UDCollateStyle, 2550);
MODEL_DEFAULTS_AT(UDFixWMK, 2552);
MODEL_DEFAULTS_AT(UDICMMethod, 2554);
MODEL_DEFAULTS_AT(UDICMIntent, 2556);
MODEL_DEFAULTS_AT(UDMonoRender, 2558);
MODEL_DEFAULTS_AT(UDBitmapDRTRender, 2560);
MODEL_DEFAULTS_AT(UDBitmapIDX1Render, 2562);
MODEL_DEFAULTS_AT(UDBitmapIDX4Render, 2564);
MODEL_DEFAULTS_AT(UDBitmapIDX8Render, 2566);
MODEL_DEFAULTS_AT(UDGraphicsRender, 2568);
MODEL_DEFAULTS_AT(UDTextRender, 2570);
#undef MODEL_DEFAULTS_AT

// The built-in block (ModelDefaultsTemplate): the value of every key that neither file gives,
// "Arial" for UDszFont, zero everywhere else. Built once from the key table and never changed.
const ModelDefaults* GetModelDefaultsTemplate(void);

// Fills *defaults from one description file (a full path; NULL, empty or missing: no key is
// present). The record builder calls it twice: first with the model's DefaultFile, the built-in
// block as base and customPass FALSE; then with the CustomFile, the record's own block as base
// and customPass TRUE. An integer key takes the base block's value when the file lacks it; a text
// key that the file lacks keeps the base block's text on the first pass and the field's own text
// on the second. info is the model's capability block, already read (the default paper, the cover
// source and the long-paper size come from its active lists). base may be defaults itself.
// Returns FALSE, writing nothing, when defaults, info or base is NULL.
BOOL ReadModelDefaults(ModelDefaults* defaults, const ModelInfo* info, LPCWSTR modelName,
                       LPCWSTR file, const ModelDefaults* base, BOOL customPass);
