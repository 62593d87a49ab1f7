// The settings-conflict checker: one or two passes over the proposed settings (the second for the
// cover sheet when cover printing is on), each building its own pair of conflict masks.
#include "conflicts/conflict_check.h"

#include "conflicts/conflict_dialog.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"

namespace {

// Device-mode values the checker tests.
constexpr SHORT kSimplex = 1;                   // dmDuplex
constexpr LONG kLayoutPagesPerSheet = 0;        // FinishingMode
constexpr LONG kLayoutBooklet = 1;
constexpr LONG kLayoutPoster = 2;
constexpr WORD kPaperTypeFirst = 512;           // source values of paper types
constexpr WORD kPaperTypeLast = 527;
constexpr WORD kPaperTypeFeed = 528;            // the paper-type feed that takes custom sizes
constexpr SHORT kPaperCustom = 256;
constexpr SHORT kPaperCustom263 = 263;
constexpr SHORT kPaperCustom264 = 264;
constexpr SHORT kPaperLong = 278;
constexpr WORD kPaperLongFirst = 617;           // the long-paper ids that stand for 278
constexpr WORD kPaperLongLast = 655;
// The long-paper ids 617 to 655 lie above this bound too, so code that tells the two apart has to
// test for long papers first.
constexpr WORD kPaperUserFirst = 356;           // user-defined papers
constexpr DWORD kStapleSaddle = 0x1000;
// Both groups are compared with the whole staple part of the finishing word, so a word with two
// staple bits set matches neither group.
constexpr DWORD kStapleGroupE1[] = {0x20, 0x80, 0x100};         // binding positions 0 to 2
constexpr DWORD kStapleGroupE2[] = {0x10, 0x40, 0x200, 0x400};  // binding positions 3 and 4
constexpr DWORD kFinishingStapleOrOn = kFinishingStapleBits | kFinishingOn;
constexpr DWORD kPunchKind1 = 0x10000;
constexpr DWORD kPunchKind3 = 0x40000;
constexpr BYTE kPunchUnitKind1Bit = 0x2;        // PunchUnit bit 1: the first punch kind is offered
constexpr BYTE kPunchUnitKind3Bit = 0x8;        // PunchUnit bit 3: the third kind uses bits 26/24
constexpr WORD kBinFaceDown = 0;                // OutputBin values
constexpr WORD kBinFaceUp = 1;
constexpr WORD kBinFinisher = 17;
constexpr WORD kBinFinisherShift = 18;
constexpr BYTE kStapleModeOne = 1;              // StaplePosition
constexpr BYTE kStapleModeTwo = 2;

// Source value -> its bit in the capability masks. Source 258 has no case of its own here, so it
// counts as lacking in both masks. Paper types 512 to 527 share the automatic-selection bit.
struct SourceBit {
  WORD source;
  DWORD bit;
};
// Sources 4, 257 and 528 share one bit, so a paper or media that allows manual feed allows all
// three as far as the masks go.
constexpr SourceBit kSourceBits[] = {
    {1, kAllowSource1},       {259, kAllowSource259},   {4, kAllowManualFeed},
    {257, kAllowManualFeed},  {kPaperTypeFeed, kAllowManualFeed},
    {260, kAllowSource260},   {261, kAllowSource261},   {262, kAllowSource262},
    {7, kAllowAutoSelect},
};

// The range is tested first and ends at 527, so 528 still gets its bit from the table. RunPass
// takes a result of 0 as refused by both the paper and the media.
DWORD SourceCapabilityBit(WORD source) {
  if (source >= kPaperTypeFirst && source <= kPaperTypeLast) return kAllowAutoSelect;
  for (const SourceBit& entry : kSourceBits) {
    if (entry.source == source) return entry.bit;
  }
  return 0;
}

// Output bin -> its bit in the capability masks; other values have none.
struct BinBit {
  WORD bin;
  DWORD bit;
};
constexpr BinBit kBinBits[] = {
    {kBinFaceDown, kAllowBin0}, {kBinFaceUp, kAllowBin1}, {kBinFinisher, kAllowBin17},
    {kBinFinisherShift, kAllowBin18},
};

// CheckOutputBin takes a result of 0 as refused by both the paper and the media.
DWORD BinCapabilityBit(WORD bin) {
  for (const BinBit& entry : kBinBits) {
    if (entry.bin == bin) return entry.bit;
  }
  return 0;
}

// Papers that a paper-type source cannot feed (envelopes, postcards and small sizes).
constexpr SHORT kPaperTypeRefused[] = {19, 20, 27, 28, 30, 37, 43, 73, 74, 82, 91, 259, 270, 271, 272, 273, 274};
// Media the type-528 feed takes.
constexpr SHORT kTypeFeedMedia[] = {0, 1, 2, 3, 4, 5, 7, 12, 13};
// Envelope and postcard papers that take only some media, and the media they take.
constexpr SHORT kEnvelopePapers[] = {19, 20, 27, 28, 30, 37, 73, 74, 91, 259, 272, 273, 274};
// CheckMediaForPaper tests media 1 to 7 and 9 to 13, so 6, 9, 10 and 11 are the ones this list
// turns into a conflict.
constexpr SHORT kEnvelopeMedia[] = {1, 2, 3, 4, 5, 7, 12, 13};
// Papers that take no special media at all.
constexpr SHORT kPlainOnlyPapers[] = {43, 82, 271};
// Papers the finisher cannot take when the media does not allow the bin.
constexpr SHORT kFinisherRefusedPapers[] = {266, 267, 269};
// Paper-type sources that cannot be stapled, punched or printed on both sides.
constexpr WORD kTypeSourcesNoFinishing[] = {514, 515, 520};

// The length comes from the array itself, so entries can be added to a list freely. The value must
// have exactly the element type of the list, or the template does not match.
template <typename T, size_t N>
bool InList(const T (&list)[N], T value) {
  for (T entry : list) {
    if (entry == value) return true;
  }
  return false;
}

// Source-size ranges (0.1 mm, inclusive).
struct SizeRange {
  SHORT minWidth, maxWidth, minLength, maxLength;
};
constexpr SizeRange kA3PrinterRange = {1000, 3280, 1480, 4572};
constexpr SizeRange kSource1Range = {1050, 2159, 1480, 3556};
constexpr SizeRange kOtherSourceRange = {1480, 2159, 2100, 3556};
// These two values are one below the minimums 1050 and 1480. IsSizeWithinSourceLimits raises them
// by one so that rounding alone does not refuse a paper.
constexpr SHORT kInchWidthRounded = 1049;       // 4.13 inches, read as 105.0 mm
constexpr SHORT kFitLengthRounded = 1479;

// Facts of one check that every pass shares.
struct CheckFacts {
  // The facts are const in a pass, but the sheet behind this pointer is not: CheckOutputBin
  // changes the bin and the finishing of the device mode through it. The bin and finishing fields
  // below keep the proposed values, so a second pass tests the same proposal as the first.
  SheetContext* sheet;
  const ModelInfo* info;
  SHORT row;
  SHORT paperId;
  bool standardPaper;   // 1, 9 or 13
  bool customPaper;     // 256, 263, 264 or a user paper
  bool portraitSheet;
  bool shortMenuClass1;
  SHORT duplex;
  WORD bin;
  LONG layout;
  WORD option;
  WORD feed;
  DWORD finishing;
};

// Layouts of 2, 6 and 8 pages turn the sheet. Portrait with 2 pages per sheet therefore gives
// false, landscape with 2 gives true, and portrait with 4 stays true.
bool IsPortraitSheet(const DriverDevmode* devmode) {
  const LONG pages = devmode->Private.PagesPerSheet;
  const bool turned = pages == 2 || pages == 6 || pages == 8;
  const SHORT orientation = devmode->Public.dmOrientation;
  return (orientation == DMORIENT_PORTRAIT && !turned) || (orientation == DMORIENT_LANDSCAPE && turned);
}

bool IsShortMenuClass1(const ModelInfo* info) {
  return (info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && info->wModelID == 1;
}

bool HasBit(DWORD mask, int bit) { return (mask >> bit) & 1; }

// Staple and punch tests of one pass (only when the finishing word is not 0).
void CheckFinishing(const CheckFacts& f, DWORD paperMask, DWORD mediaMask, DWORD* a, DWORD* b) {
  const PrivateDevmode* priv = f.sheet->pPrivate;
  const DWORD fin = f.finishing;
  const DWORD staple = fin & kFinishingStapleBits;
  const bool e1 = InList(kStapleGroupE1, staple);
  const bool e2 = InList(kStapleGroupE2, staple);
  const bool std = f.standardPaper;
  const bool sm1 = f.shortMenuClass1;

  // The chain stops at the first reason found: a paper that cannot be stapled hides a media that
  // cannot, and the position is looked at only when both allow stapling.
  if (staple != 0) {
    if (!(paperMask & kAllowStaple)) {
      *a |= kConflictStaplePaper;
    } else if (!(mediaMask & kAllowStaple)) {
      *a |= kConflictStapleMedia;
    } else if ((e2 && f.portraitSheet) || (e1 && !f.portraitSheet)) {
      // Here the position does not suit the sheet of a paper other than 1, 9 and 13. Other models
      // get nothing at this point, but the test near the end of the function covers every model
      // unless the staple setting itself was changed.
      if (sm1 && !std) *a |= kConflictStaplePosition;
    } else if (e1 || e2) {
      // Positions 3 and 4 on a landscape sheet, or 0 to 2 on a portrait sheet.
      if (f.paperId == 13) *a |= kConflictFinishingEdge;
      else if (sm1 && std) *a |= kConflictStaplePosition;
    } else if (staple == kStapleSaddle) {
      // The saddle staple belongs to neither position group, so the sheet's orientation plays no
      // part and the paper's own saddle bit decides.
      if (!(paperMask & kAllowSaddle)) {
        *a |= kConflictStaplePosition;
      } else if (sm1 && std) {
        *a |= f.layout == kLayoutBooklet ? kConflictStaplePaper : kConflictSaddle;
      }
    }
  }

  const DWORD punch = fin & kPunchOptionBits;
  if (punch != 0) {
    // As with staples, the paper is judged before the media, but here the media conflict goes into
    // mask B.
    if (!(paperMask & kAllowAnyPunch)) {
      *a |= kConflictPunchPaper;
    } else if (!(mediaMask & kAllowAnyPunch)) {
      *b |= kConflictBPunchMedia;
    } else {
      const BYTE unit = priv->PunchUnit;
      const DWORD edge = fin & kPunchEdgeBits;
      bool orientationStep = false;
      if (punch == kPunchKind1) {
        if (unit & kPunchUnitKind1Bit) {
          // Standard papers have punch bits of their own in the mask. A4 with bit 22 set and bit
          // 19 clear gets the paper conflict and also the edge 1 conflict, because the other punch
          // kind would be possible.
          const int need = std ? 19 : 17, other = std ? 22 : 20;
          if (!HasBit(paperMask, need)) {
            *a |= kConflictPunchPaper;
            if (HasBit(paperMask, other)) *a |= kConflictPunchEdge1;
          }
        }
      } else if (punch == kPunchThreeHoles) {
        // The mirror image of the first kind: here 22 or 20 is the needed bit, and 19 or 17 tells
        // whether the other kind would do.
        if (std) {
          if (!HasBit(paperMask, 22)) {
            *a |= kConflictPunchPaper;
            if (HasBit(paperMask, 19)) *a |= kConflictPunchEdge2;
          } else if (!HasBit(paperMask, 20)) {
            // Bit 22 without bit 20 does not refuse a standard paper outright; the result then
            // depends on the punch edge and the sheet's orientation, tested further down.
            orientationStep = true;
          }
        } else if (!HasBit(paperMask, 20)) {
          *a |= kConflictPunchPaper;
          if (HasBit(paperMask, 17)) *a |= kConflictPunchEdge2;
        }
      } else if (punch == kPunchKind3) {
        // The same scheme with another pair of bits: standard papers need the high bit and, when
        // only the low one is missing, go on to the orientation step; other papers need the low
        // bit.
        const int high = (unit & kPunchUnitKind3Bit) ? 26 : 27;
        const int low = (unit & kPunchUnitKind3Bit) ? 24 : 25;
        if (std) {
          if (!HasBit(paperMask, high)) {
            *a |= kConflictPunchPaper;
          } else if (!HasBit(paperMask, low)) {
            orientationStep = true;
          }
        } else if (!HasBit(paperMask, low)) {
          *a |= kConflictPunchPaper;
        }
      }
      // Reached only for standard papers. A long or third edge on a landscape sheet, or a short
      // edge on a portrait sheet, is then a paper conflict on any model.
      if (orientationStep) {
        if ((!f.portraitSheet && (edge & (kPunchLongEdge | kPunchThirdEdge))) ||
            (f.portraitSheet && (edge & kPunchShortEdge)))
          *a |= kConflictPunchPaper;
      }
      // Edge test: a long or third edge suits portrait sheets of standard papers and landscape
      // sheets of the others on short-menu class 1 models; the short edge the other way round.
      if (edge & (kPunchLongEdge | kPunchThirdEdge)) {
        // A4 punched on the long edge passes on a portrait sheet and conflicts on a landscape one;
        // for a paper such as 11 it is the reverse. A word that also holds the short edge is
        // judged by this branch alone.
        if (sm1 && (f.portraitSheet ? !std : std)) *a |= kConflictPunchPaper;
      } else if (edge & kPunchShortEdge) {
        if (sm1 && (f.portraitSheet ? std : !std)) *a |= kConflictPunchPaper;
      }
    }
  }

  // These two come from the device mode and not from the finishing word, so the tests below can
  // report a conflict even when the word has no staple bit.
  const BYTE mode = priv->StaplePosition;
  const BYTE position = priv->FinishingPosition;
  if (mode != 0) {
    if (!(paperMask & kAllowStaple)) *a |= kConflictStaplePaper;
    if (!(mediaMask & kAllowStaple)) *a |= kConflictStapleMedia;
  }
  // Mode 1 conflicts with position 0, and mode 2 with positions 1 and 2; every other pair passes
  // here.
  if ((mode == kStapleModeOne && position == 0) || (mode == kStapleModeTwo && (position == 1 || position == 2)))
    *a |= kConflictSaddle;

  // The kind of change mutes one test each: a new staple setting skips the staple edge test, a new
  // punch setting the punch edge test. Both tests leave papers 1, 9 and 13 alone.
  const SHORT kind = f.sheet->wChangeKind;
  if (kind != kChangeStaple && !std && ((e2 && f.portraitSheet) || (e1 && !f.portraitSheet)))
    *a |= kConflictFinishingEdge;
  if (kind != kChangePunch && !std) {
    const DWORD edgeAndKind = fin & (kPunchEdgeBits | kPunchOptionBits);
    const DWORD kindPart = edgeAndKind & kPunchOptionBits;
    // Kind and edge must each be exactly one value. A word with two punch kinds or two edges
    // matches none of the cases below and adds no conflict here.
    const bool oneKind = kindPart == kPunchKind1 || kindPart == kPunchThreeHoles || kindPart == kPunchKind3;
    const DWORD edgePart = edgeAndKind & kPunchEdgeBits;
    if (oneKind && ((edgePart == kPunchShortEdge && !f.portraitSheet) ||
                    ((edgePart == kPunchLongEdge || edgePart == kPunchThirdEdge) && f.portraitSheet)))
      *a |= kConflictFinishingEdge;
  }
}

// The bin is kept as proposed, but finishing cannot go to it: the output-bin page drops the
// finishing, every other page moves the output to the finisher's shift bin.
void ResolveBinSilently(SheetContext* sheet) {
  PrivateDevmode* priv = sheet->pPrivate;
  if (sheet->wChangeKind == kChangeOutputBin) {
    // The flags, the punch holes and the staple position are cleared together, as CheckFinishing
    // reads the staple position separately from the flags.
    priv->FinishingFlags &= ~(kFinishingStapleBits | kPunchOptionBits);
    priv->PunchHoles = 0;
    priv->StaplePosition = 0;
  } else {
    priv->OutputBin = kBinFinisherShift;
  }
}

// A custom paper outside the finisher's size limits.
void CheckFinisherSize(const CheckFacts& f, DWORD* a) {
  // A model without defaults has no limits to test against, so nothing is reported. Otherwise the
  // limits are inclusive, and only the custom and user-defined papers are measured.
  const ModelDefaults* defaults = FindModelDefaults(f.sheet->pPrivate->ModelName);
  if (defaults == NULL || !f.customPaper) return;
  const SHORT width = f.sheet->pdmCurrent->Public.dmPaperWidth;
  const SHORT length = f.sheet->pdmCurrent->Public.dmPaperLength;
  if (width < defaults->UDFinisherMinSizeX || width > defaults->UDFinisherMaxSizeX ||
      length < defaults->UDFinisherMinSizeY || length > defaults->UDFinisherMaxSizeY)
    *a |= kConflictFinisherSize;
}

void CheckOutputBin(const CheckFacts& f, DWORD paperMask, DWORD mediaMask, DWORD* a) {
  PrivateDevmode* priv = f.sheet->pPrivate;
  const DWORD bit = BinCapabilityBit(f.bin);
  // The two flags lead to the general bin conflicts at the end. A case that has already recorded a
  // more exact conflict sets them to true so that the general one is not added.
  bool allowedByPaper = (paperMask & bit) != 0 && bit != 0;
  bool allowedByMedia = (mediaMask & bit) != 0 && bit != 0;
  switch (f.bin) {
    case kBinFaceDown:
      // The device mode is changed only when the paper allows the bin. Bin 0 with a staple set
      // then becomes bin 18 without a message, unless the change came from the output-bin page,
      // where the staple is dropped.
      if (paperMask & bit) {
        if (f.finishing & (kFinishingStapleBits | kPunchOptionBits)) ResolveBinSilently(f.sheet);
        else priv->OutputBin = kBinFaceDown;
      }
      break;
    case kBinFaceUp:
    case kBinFinisher:
      if (paperMask & bit) {
        // Any nonzero finishing word counts here, while bin 0 looks only at the staple and punch
        // bits.
        if (f.finishing != 0) ResolveBinSilently(f.sheet);
        else priv->OutputBin = f.bin;
      }
      if (f.bin == kBinFinisher) CheckFinisherSize(f, a);
      break;
    case kBinFinisherShift:
      if (paperMask & bit) {
        if (!(mediaMask & bit)) {
          *a |= kConflictBinMedia;
          // The media conflict is recorded already. Setting the flag also skips the test of the
          // papers the finisher refuses at the end of the function.
          allowedByMedia = true;
        }
      } else if (!(paperMask & kAllowBin17)) {
        *a |= kConflictFinisherSize;
        // Neither finisher bin takes this paper, so the media is measured against bin 0 instead,
        // and both general conflicts are suppressed. If the paper allows bin 17, this branch is
        // not taken and the general paper conflict stands.
        if (!(mediaMask & kAllowBin0)) *a |= kConflictBinMedia;
        allowedByPaper = allowedByMedia = true;
      }
      CheckFinisherSize(f, a);
      break;
    default:
      break;
  }
  // A bin without a capability bit has both flags false and collects both general conflicts.
  if (!allowedByPaper) *a |= kConflictBinPaper;
  if (!allowedByMedia) {
    *a |= kConflictBinMedia;
    if ((f.option & kInstalledFinisher) && f.sheet->wChangeKind != kChangePaperSize &&
        InList(kFinisherRefusedPapers, f.paperId))
      *a |= kConflictFinisherSize;
  }
}

// Each source takes at most one branch. Sources without one, such as 7 and 258, are judged only by
// the capability masks in RunPass.
void CheckSource(const CheckFacts& f, WORD source, SHORT media, DWORD* a, DWORD* b) {
  const SHORT kind = f.sheet->wChangeKind;
  const bool a3 = (f.info->Flags & MODEL_FLAG_A3_PRINTER) != 0;
  const bool booklet = f.layout == kLayoutBooklet;
  const bool duplex = f.duplex != kSimplex;
  if (source == DMBIN_MANUAL || source == 257) {
    // A booklet hides the duplex conflict, so at most one of the two is reported for manual feed.
    if (!(f.info->Flags & MODEL_FLAG_MPT_DUPLEX)) {
      if (booklet) *a |= kConflictManualBooklet;
      else if (duplex) *a |= kConflictManualDuplex;
    }
    // A finishing edge that needs the other feed direction of manual feed.
    constexpr DWORD kEarlierConflicts = 0x40801F;
    // The second condition reads bits already present in mask A, so the outcome depends on RunPass
    // calling this after the layout, finishing and bin checks.
    if (f.standardPaper || (kind != kChangePaperSize && (*a & kEarlierConflicts))) {
      const bool longEdgeFeed = (f.feed & kPaperCheckLongEdgeManual) != 0;
      // The long punch edge and the finishing-on bit need the long-edge feed flag set, the short
      // punch edge needs it clear. CheckOptionConflicts can settle this conflict by flipping the
      // flag.
      if (((f.finishing & (kPunchLongEdge | kFinishingOn)) && !longEdgeFeed) ||
          ((f.finishing & kPunchShortEdge) && longEdgeFeed))
        *a |= kConflictManualFeedEdge;
    }
  } else if (source >= kPaperTypeFirst && source <= kPaperTypeLast) {
    if (InList(kTypeSourcesNoFinishing, source)) {
      if (a3 && (f.bin == kBinFaceDown || f.bin == kBinFinisherShift)) *a |= kConflictTypeSourceBin;
      if (f.finishing & kFinishingStapleOrOn) *b |= kConflictBTypeStaple;
      if (duplex) *a |= kConflictManualDuplex;
      if (f.finishing & kPunchOptionBits) *b |= kConflictBTypePunch;
    }
    // Applies to all the paper types 512 to 527, not just to the three that cannot be finished.
    if (InList(kPaperTypeRefused, f.paperId)) *a |= kConflictSource;
  } else if (source == kPaperTypeFeed) {
    // Only paper 256 and ids from 356 up pass, so 263 and 264 are refused although they count as
    // custom papers elsewhere. The cast makes the comparison unsigned.
    if (f.paperId != kPaperCustom && static_cast<WORD>(f.paperId) < kPaperUserFirst) {
      *a |= kConflictSource;
      *b |= kConflictBTypeFeedPaper;
    }
    if (duplex) *a |= kConflictManualDuplex;
    if (booklet) *a |= kConflictManualBooklet;
    if (!InList(kTypeFeedMedia, media)) *a |= kConflictSourceMedia;
    if (a3 && f.bin == kBinFinisherShift) *a |= kConflictTypeSourceBin;
  } else if (source == DMBIN_UPPER || (source >= 259 && source <= 262)) {
    // After a source change the paper is the one in the device mode. For every other kind of
    // change the recorded change value is used as the paper id.
    const bool paperAsSet = kind == kChangeSource || kind == kChangeCoverSource;
    const SHORT paper = paperAsSet ? f.sheet->pdmCurrent->Public.dmPaperSize : f.sheet->wChangeValue;
    if (!CheckPaperSizeForSource(f.sheet, paper, source)) *a |= kConflictSource;
  }
}

void CheckMediaForPaper(const CheckFacts& f, SHORT media, DWORD* a) {
  // Media 0, 8 and those above 13 are not special and fit every paper as far as this check goes.
  const bool special = (media >= 1 && media <= 7) || (media >= 9 && media <= 13);
  if (!special) return;
  if (InList(kEnvelopePapers, f.paperId) && !InList(kEnvelopeMedia, media)) *a |= kConflictEnvelopeMedia;
  if (InList(kPlainOnlyPapers, f.paperId)) *a |= kConflictEnvelopeMedia;
}

// One pass of the check with one source and media.
void RunPass(const CheckFacts& f, WORD source, SHORT media, DWORD* passA, DWORD* passB) {
  DWORD a = 0;
  DWORD b = 0;
  const DWORD paperMask = GetPaperSourceTypeMask(f.info, f.row);
  // From source 512 up the mask is that of media 0, whatever media is set. The real media still
  // goes to CheckSource and CheckMediaForPaper below.
  const SHORT mediaForMask = source >= kPaperTypeFirst ? 0 : media;
  const DWORD mediaMask = GetMediaTypeMask(f.info, FindMediaTypeIndex(f.info, mediaForMask));
  const DWORD fin = f.finishing;

  // The plain assignments to the mask in these branches lose nothing only because it is still 0
  // here; a check placed before them would have its bits overwritten.
  if (f.layout == kLayoutPoster) {
    if (f.customPaper) a = kConflictPosterCustom;
    if (fin & (kFinishingStapleOrOn | kPunchOptionBits)) a |= kConflictPosterFinishing;
  } else if (f.layout == kLayoutBooklet) {
    // A booklet needs a paper and a media that can be printed on both sides, whatever the duplex
    // setting says.
    if (!(paperMask & kAllowDuplex)) a = kConflictBookletPaper;
    if (!(mediaMask & kAllowDuplex)) a |= kConflictBookletMedia;
    if ((fin & kFinishingStapleOrOn) && !(fin & kStapleSaddle)) a |= kConflictBookletStaple;
  } else if (f.layout == kLayoutPagesPerSheet) {
    if (f.duplex == kSimplex && (fin & kStapleSaddle)) a = kConflictSaddle;
    if (f.duplex != kSimplex) {
      if (!(paperMask & kAllowDuplex)) a = kConflictDuplexPaper;
      if (!(mediaMask & kAllowDuplex)) a |= kConflictDuplexMedia;
    }
  }

  // A finishing word of 0 also skips the tests of the staple position held in the device mode.
  if (fin != 0) CheckFinishing(f, paperMask, mediaMask, &a, &b);
  CheckOutputBin(f, paperMask, mediaMask, &a);
  CheckSource(f, source, media, &a, &b);
  CheckMediaForPaper(f, media, &a);

  const DWORD sourceBit = SourceCapabilityBit(source);
  if (!(paperMask & sourceBit) || sourceBit == 0) {
    a |= kConflictSource;
    // Without even the automatic-selection bit the paper gets this extra bit in addition to the
    // source conflict.
    if (!(paperMask & kAllowAutoSelect)) b |= kConflictBNoSourceAtAll;
  }
  if (!(mediaMask & sourceBit) || sourceBit == 0) a |= kConflictSourceMedia;
  *passA = a;
  *passB = b;
}

// Mask bits of a cover pass and the cover bit of mask B each becomes.
struct CoverFold {
  bool fromB;
  DWORD from;
  DWORD to;
};
// Bit 0x1 of mask A becomes 0x100 of mask B, and bit 0x80 of mask B becomes 0x400000. The targets
// are all distinct, so the folded mask still tells which conflict the cover sheet had.
constexpr CoverFold kCoverFolds[] = {
    {false, 0x1, 0x100},       {false, 0x2, 0x200},       {false, 0x20, 0x400},
    {false, 0x40, 0x800},      {false, 0x80, 0x1000},     {false, 0x100, 0x2000},
    {false, 0x200, 0x4000},    {false, 0x400, 0x8000},    {false, 0x800, 0x10000},
    {false, 0x10000, 0x20000}, {false, 0x1000000, 0x40000}, {true, 0x2, 0x80000},
    {true, 0x4, 0x100000},     {true, 0x8, 0x200000},     {true, 0x80, 0x400000},
};

}  // namespace

// Has to run before CheckOptionConflicts, which reads the kind and the value from the sheet to
// choose its tests and to tell a cover change from others.
void SetConflictChange(SheetContext* sheet, SHORT kind, SHORT value) {
  sheet->wChangeKind = kind;
  sheet->wChangeValue = value;
}

// The order of the steps matters. Id 620 becomes 278 first and so is neither replaced by the fit
// paper nor taken for a user paper; id 400 without fit to page becomes 256.
SHORT GetPaperRowIndex(const SheetContext* sheet, SHORT paperId, SHORT fitPaperId) {
  WORD id = static_cast<WORD>(paperId);
  if (id >= kPaperLongFirst && id <= kPaperLongLast) id = kPaperLong;
  if ((sheet->pPrivate->FitFlags & kFitToPage) && id != kPaperLong) id = static_cast<WORD>(fitPaperId);
  if (id >= kPaperUserFirst) id = kPaperCustom;
  const SHORT row = FindModelPaperIndex((&sheet->ModelInfoCopy), static_cast<SHORT>(id));
  // A paper missing from the model's list yields the model's PaperOrder value in place of
  // PAPER_ROW_NONE.
  if (row == PAPER_ROW_NONE) return static_cast<SHORT>((&sheet->ModelInfoCopy)->PaperOrder);
  return row;
}

// Gives 1 inside the range and 0 outside. On a model without the A3 flag, 1049 by 1480 from source
// 1 passes when the unit is not 0, since the width is read as 1050, and fails when the unit is 0.
int IsSizeWithinSourceLimits(const SheetContext* sheet, SHORT width, SHORT length, WORD source, int unit) {
  if (width == kInchWidthRounded && unit != 0) width = kInchWidthRounded + 1;
  if (length == kFitLengthRounded && (sheet->pPrivate->FitFlags & kFitToPage)) length = kFitLengthRounded + 1;
  // An A3 model has one range for all sources; on other models source 1 takes narrower and shorter
  // papers than the rest.
  const SizeRange& range = ((&sheet->ModelInfoCopy)->Flags & MODEL_FLAG_A3_PRINTER) ? kA3PrinterRange
                           : source == DMBIN_UPPER                            ? kSource1Range
                                                                              : kOtherSourceRange;
  return width >= range.minWidth && width <= range.maxWidth && length >= range.minLength &&
         length <= range.maxLength;
}

// Only papers whose size is not fixed by their id are measured: 256, 263, 264 and ids from 356 up.
// With fit to page on, the output size is tested in place of the paper's own.
int CheckPaperSizeForSource(const SheetContext* sheet, SHORT paperId, WORD source) {
  const PrivateDevmode* priv = sheet->pPrivate;
  const bool fit = (priv->FitFlags & kFitToPage) != 0;
  if (paperId == kPaperCustom || paperId == kPaperCustom263 || paperId == kPaperCustom264) {
    const SHORT width = fit ? priv->FitOutputWidth : priv->CustomWidth;
    const SHORT length = fit ? priv->FitOutputLength : priv->CustomLength;
    return IsSizeWithinSourceLimits(sheet, width, length, source, priv->DispType);
  }
  if (static_cast<WORD>(paperId) >= kPaperUserFirst) {
    UserPaperEntry entry;
    ZeroMemory(&entry, sizeof(entry));
    // If the query gives -1 there is no size to measure, and the paper is let through with 1.
    if (QueryUserPaperList((&sheet->ModelInfoCopy), PAPER_QUERY_ENTRY | PAPER_QUERY_ALL, &entry, paperId,
                           sheet->hStringLib) == -1)
      return 1;
    const SHORT width = fit ? priv->FitOutputWidth : static_cast<SHORT>(entry.width);
    const SHORT length = fit ? priv->FitOutputLength : static_cast<SHORT>(entry.length);
    return IsSizeWithinSourceLimits(sheet, width, length, source, entry.unit);
  }
  return 1;
}

// The masks come in by value, so clearing a folded bit does not touch the caller's copy. A mask A
// of 0x3 adds nothing to the accumulated A and 0x300 to B; bits outside the table keep their
// place.
void FoldCoverConflicts(DWORD maskA, DWORD maskB, DWORD* accumulatedA, DWORD* accumulatedB) {
  DWORD folded = 0;
  for (const CoverFold& fold : kCoverFolds) {
    DWORD* mask = fold.fromB ? &maskB : &maskA;
    if (*mask & fold.from) {
      *mask &= ~fold.from;
      folded |= fold.to;
    }
  }
  *accumulatedA |= maskA;
  *accumulatedB |= maskB | folded;
}

int CheckOptionConflicts(HWND hDlg, SheetContext* sheet, SHORT paperRow, WORD source, SHORT media,
                         SHORT duplex, SHORT outputBin, LONG layoutMode, WORD optionWord,
                         WORD feedFlags, DWORD finishing) {
  const ModelInfo* info = (&sheet->ModelInfoCopy);
  DriverDevmode* devmode = sheet->pdmCurrent;
  PrivateDevmode* priv = sheet->pPrivate;
  sheet->dwConflictMaskA = 0;
  sheet->dwConflictMaskB = 0;

  CheckFacts facts;
  facts.sheet = sheet;
  facts.info = info;
  facts.row = paperRow;
  // The id is looked up from the row, so the checks judge the paper of the proposed row and not
  // the one stored in the device mode.
  facts.paperId = GetModelPaperId(info, paperRow);
  facts.standardPaper = facts.paperId == DMPAPER_LETTER || facts.paperId == DMPAPER_A4 || facts.paperId == 13;
  facts.customPaper = paperRow == PAPER_ROW_USER || facts.paperId == kPaperCustom ||
                      facts.paperId == kPaperCustom263 || facts.paperId == kPaperCustom264;
  facts.portraitSheet = IsPortraitSheet(devmode);
  facts.shortMenuClass1 = IsShortMenuClass1(info);
  facts.duplex = duplex;
  facts.bin = static_cast<WORD>(outputBin);
  facts.layout = layoutMode;
  facts.option = optionWord;
  facts.feed = feedFlags;
  facts.finishing = finishing;

  const SHORT kind = sheet->wChangeKind;
  // For a cover change the caller's source and media are those of the cover sheet, which is why
  // the first pass is then the cover pass.
  const bool coverKind = kind == kChangeCoverPrint || kind == kChangeCoverSource || kind == kChangeCoverMedia;
  const int passes = priv->CoverPrint == 1 ? 2 : 1;
  DWORD resultA = 0;
  DWORD resultB = 0;
  for (int pass = 1; pass <= passes; ++pass) {
    sheet->dwConflictMaskA = 0;
    sheet->dwConflictMaskB = 0;
    WORD passSource = source;
    SHORT passMedia = media;
    // The second pass checks the other sheet: the main source and media from the device mode after
    // a cover change, otherwise the stored cover source and media.
    if (pass == 2) {
      passSource = coverKind ? devmode->Public.dmDefaultSource : priv->CoverSource;
      passMedia = coverKind ? priv->MediaType : priv->CoverMedia;
    }
    DWORD a = 0;
    DWORD b = 0;
    RunPass(facts, passSource, passMedia, &a, &b);
    // The cover sheet's conflicts become cover bits: the first pass of a cover change, the
    // second pass of any other change.
    const bool coverPass = coverKind ? pass == 1 : pass == 2;
    if (coverPass) {
      FoldCoverConflicts(a, b, &resultA, &resultB);
    } else {
      resultA |= a;
      resultB |= b;
    }
  }

  // Models that feed either way resolve a manual-feed edge conflict by turning the feed.
  constexpr DWORD kTurnsFeed = MODEL_FLAG_A3_PRINTER | MODEL_FLAG_SHORT_MENU;
  // Both model flags are required. The flag is flipped in the device mode before any dialog runs,
  // and if this was the only conflict the check ends with 1.
  if ((resultA & kConflictManualFeedEdge) && (info->Flags & kTurnsFeed) == kTurnsFeed) {
    priv->PaperCheckFlags ^= kPaperCheckLongEdgeManual;
    resultA &= ~kConflictManualFeedEdge;
  }
  if (resultA == 0 && resultB == 0) return 1;
  // The dialog is given only the sheet, so the results of both passes are stored there first; its
  // return value becomes the result of the check.
  sheet->dwConflictMaskA = resultA;
  sheet->dwConflictMaskB = resultB;
  return RunConflictDialog(hDlg, sheet);
}

// Only the pair 1 and 1 conflicts. Any other values give 1 with both masks cleared, so no earlier
// conflict remains on the sheet.
int CheckExclusiveOptions(HWND hDlg, SheetContext* sheet, WORD a, WORD b) {
  sheet->dwConflictMaskA = 0;
  sheet->dwConflictMaskB = 0;
  if (a == 1 && b == 1) {
    sheet->dwConflictMaskB = kConflictBExclusiveColor;
    return RunConflictDialog(hDlg, sheet);
  }
  return 1;
}
