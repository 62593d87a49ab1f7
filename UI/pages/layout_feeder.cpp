// The feeder of the layout preview control.
#include "pages/layout_feeder.h"

#include "model/devmode_validate.h"
#include "model/model_queries.h"
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/user_paper_list.h"

namespace {

// The paper that is always shown turned (its wide side first).
const SHORT kPaperShownTurned = 82;

// The finishing choice (+1531) that prints a booklet of single pages, with its finishing bit.
const BYTE kFinishingChoiceBooklet = 5;
const DWORD kFinishingBookletFold = 0x1000;


// Finishing bits handed to the preview: the punch fields of the high word and the staple bits.
const DWORD kPreviewPunchBits = 0x770000;
const DWORD kPreviewStapleBits = 0xFFFE;

// Page order bits of +16 and the preview's order numbers.
struct OrderBit {
  DWORD bit;
  SHORT order;
};
const OrderBit kPortraitOrder[] = {{0x1, LP_ORDER_ROWS_LEFT}, {0x2, LP_ORDER_COLUMNS_LEFT},
                                   {0x4, LP_ORDER_ROWS_RIGHT}, {0x8, LP_ORDER_COLUMNS_RIGHT}};
const OrderBit kLandscapeOrder[] = {{0x10000, LP_ORDER_ROWS_LEFT}, {0x20000, LP_ORDER_COLUMNS_LEFT},
                                    {0x40000, LP_ORDER_ROWS_RIGHT}, {0x80000, LP_ORDER_COLUMNS_RIGHT}};

// N-up binding codes (low five bits of +668) and the edge they give: by whether the sheet keeps
// the document's orientation, and then by the rotation direction of portrait (+838) or landscape
// (+584) pages.
struct BindingRow {
  BYTE code;
  BYTE keptTurned;     // kept orientation, +838 non-zero
  BYTE keptStraight;   // kept orientation, +838 zero
  BYTE turnedOne;      // turned sheet, +584 = 1
  BYTE turnedOther;    // turned sheet, +584 other
};
const BindingRow kBindingRows[] = {
    {17, LP_BINDING_RIGHT, LP_BINDING_LEFT, LP_BINDING_TOP, LP_BINDING_BOTTOM},
    {18, LP_BINDING_BOTTOM, LP_BINDING_TOP, LP_BINDING_RIGHT, LP_BINDING_LEFT},
    {19, LP_BINDING_LEFT, LP_BINDING_RIGHT, LP_BINDING_BOTTOM, LP_BINDING_TOP},
    {20, LP_BINDING_TOP, LP_BINDING_BOTTOM, LP_BINDING_LEFT, LP_BINDING_RIGHT},
};
const WORD kBindingCodeBits = 0x1F;
const WORD kBookletBindingStrip = 0x10;

// Poster codes with a fixed grid.
struct PosterGrid {
  LONG code;
  SHORT columns;
  SHORT rows;
};
const PosterGrid kPosterGrids[] = {{4, 2, 2}, {9, 3, 3}};

BOOL IsCustomId(SHORT paper) {
  return paper == PAPER_ID_CUSTOM || paper == PAPER_ID_CUSTOM_FEED || paper == PAPER_ID_CUSTOM_ENVELOPE;
}

// The 1/300-inch size of a model row in 0.1 mm (truncated). A row outside the list gives 0 x 0.
void RowSize(const ModelInfo* info, LONG row, SHORT* width, SHORT* length) {
  *width = 0;
  *length = 0;
  if (row < 0 || row >= info->PaperCount || row >= ALL_PAPER_ROWS) return;
  const LONG tableRow = info->PaperList[row];
  if (tableRow < 0 || tableRow >= ALL_PAPER_ROWS) return;
  const AllPaperEntry& entry = AllPaperTable[tableRow];
  *width = static_cast<SHORT>(entry.width * 254 / 300);
  *length = static_cast<SHORT>(entry.length * 254 / 300);
}

BOOL IsLandscape(const SheetContext* context) {
  return context->pdmCurrent->Public.dmOrientation == DMORIENT_LANDSCAPE;
}

LPARAM OrientedSize(const SheetContext* context, SHORT width, SHORT length) {
  return IsLandscape(context) ? MAKELPARAM(length, width) : MAKELPARAM(width, length);
}

// The document paper of LPM_SETPAPERSIZE, in portrait terms.
void DocumentSize(const SheetContext* context, SHORT* width, SHORT* length) {
  const DEVMODEW& pub = context->pdmCurrent->Public;
  const SHORT found = FindModelPaperIndex(&context->ModelInfoCopy, pub.dmPaperSize);
  if (IsCustomId(pub.dmPaperSize) || found < 0) {
    // Custom sizes and list papers carry their size in the device mode; so does a paper the
    // model does not list, which has no row to measure.
    *width = pub.dmPaperWidth;
    *length = pub.dmPaperLength;
    return;
  }
  RowSize(&context->ModelInfoCopy, found, width, length);
}

SHORT NupOrder(const PrivateDevmode* priv, BOOL landscape) {
  if (landscape && priv->PagesPerSheet == 2) return LP_ORDER_COLUMNS_LEFT;
  const OrderBit* table = landscape ? kLandscapeOrder : kPortraitOrder;
  for (int i = 0; i < 4; i++)
    if ((priv->NupOrder & (landscape ? 0xFFFF0000 : 0x0000FFFF)) == table[i].bit)
      return table[i].order;
  return LP_ORDER_DEFAULT;
}

BOOL ShowsBookletOfSinglePages(const PrivateDevmode* priv) {
  return priv->FinishingPosition == kFinishingChoiceBooklet && priv->FinishingMode == 0 &&
         (priv->FinishingFlags & kFinishingBookletFold) != 0 && priv->PagesPerSheet == 1;
}

}  // namespace

SHORT LayoutBindingEdge(const SheetContext* context) {
  const DEVMODEW& pub = context->pdmCurrent->Public;
  const PrivateDevmode* priv = context->pPrivate;
  if (priv->FinishingMode == LP_MODE_BOOKLET)
    return (priv->BindingEdgeBooklet & kBookletBindingStrip) != 0 ? LP_BINDING_LEFT : LP_BINDING_NONE;
  const BYTE code = static_cast<BYTE>(priv->BindingEdgeNup & kBindingCodeBits);
  const BOOL square = priv->NupColumns == priv->NupRows;
  const BOOL kept = pub.dmOrientation == DMORIENT_PORTRAIT ? square : !square;
  for (const BindingRow& row : kBindingRows) {
    if (row.code != code) continue;
    if (kept) return priv->PortDirect != 0 ? row.keptTurned : row.keptStraight;
    return priv->LandDirect == 1 ? row.turnedOne : row.turnedOther;
  }
  return LP_BINDING_NONE;
}

void LayoutOutputSize(const SheetContext* context, SHORT* width, SHORT* length) {
  const DEVMODEW& pub = context->pdmCurrent->Public;
  const PrivateDevmode* priv = context->pPrivate;
  const ModelInfo* info = &context->ModelInfoCopy;
  const BOOL fit = (priv->FitFlags & kFitToPage) != 0;
  if (priv->FinishingMode == LP_MODE_BOOKLET) {
    const SHORT paper = fit ? static_cast<SHORT>(priv->FitOutputPaper) : pub.dmPaperSize;
    if (IsCustomId(paper)) {
      *width = priv->CustomWidth;
      *length = priv->CustomLength;
      return;
    }
    if (paper >= USER_PAPER_MIN_ID) {
      UserPaperEntry entry;
      ZeroMemory(&entry, sizeof(entry));
      QueryUserPaperList(info, PAPER_QUERY_ENTRY, &entry, paper, context->hStringLib);
      *width = entry.width;
      *length = entry.length;
      return;
    }
    RowSize(info, FindModelPaperIndex(info, paper), width, length);
    return;
  }
  SHORT row = FindModelPaperIndex(info, pub.dmPaperSize);
  if (row == PAPER_ROW_USER) row = FindModelPaperIndex(info, PAPER_ID_CUSTOM);
  if (row == PAPER_ROW_USER_LONG) row = FindModelPaperIndex(info, PAPER_ID_LONG);
  if (fit || (GetPaperSourceTypeMask(info, row) & kMaskPrintsOntoOutput) != 0) {
    *width = priv->FitOutputWidth;
    *length = priv->FitOutputLength;
    return;
  }
  *width = pub.dmPaperWidth;
  *length = pub.dmPaperLength;
}

void UpdateLayoutPreview(HWND dialog, SheetContext* context) {
  if (context == NULL || context->pdmCurrent == NULL || context->pPrivate == NULL) return;
  DEVMODEW& pub = context->pdmCurrent->Public;
  PrivateDevmode* priv = context->pPrivate;
  const ModelInfo* info = &context->ModelInfoCopy;
  const int id = LAYOUT_PREVIEW_CONTROL_ID;

  // Paper 82 is previewed turned, for the length of this routine.
  const SHORT savedOrientation = pub.dmOrientation;
  if (pub.dmPaperSize == kPaperShownTurned)
    pub.dmOrientation = pub.dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  const BOOL landscape = IsLandscape(context);

  if (ShowsBookletOfSinglePages(priv))
    SendDlgItemMessageW(dialog, id, LPM_SETLAYOUTMODE, LP_MODE_BOOKLET, 1);
  else
    SendDlgItemMessageW(dialog, id, LPM_SETLAYOUTMODE, static_cast<WPARAM>(priv->FinishingMode), 0);

  const PaperSizeLimits* limits = GetCustomPaperLimits(info);
  const SHORT maxWidth = limits != NULL ? limits->maxWidthMm : 0;
  const SHORT maxLength = limits != NULL ? limits->maxLengthMm : 0;
  SendDlgItemMessageW(dialog, id, LPM_SETMAXPAPERSIZE, 0, OrientedSize(context, maxWidth, maxLength));
  SendDlgItemMessageW(dialog, id, LPM_SETORIENTATION, 0, static_cast<LPARAM>(pub.dmOrientation));

  SHORT width = 0, length = 0;
  DocumentSize(context, &width, &length);
  SendDlgItemMessageW(dialog, id, LPM_SETPAPERSIZE, 0, OrientedSize(context, width, length));
  SendDlgItemMessageW(dialog, id, LPM_SETBORDER, 0, 1);

  const BYTE columns = static_cast<BYTE>(priv->NupColumns);
  const BYTE rows = static_cast<BYTE>(priv->NupRows);
  const WORD grid = landscape ? static_cast<WORD>(columns * 256 + rows) : static_cast<WORD>(rows * 256 + columns);
  SendDlgItemMessageW(dialog, id, LPM_SETNUP, 0, MAKELPARAM(grid, NupOrder(priv, landscape)));

  LayoutOutputSize(context, &width, &length);
  SendDlgItemMessageW(dialog, id, LPM_SETOUTPUTSIZE, 0, OrientedSize(context, width, length));

  const WPARAM duplex = pub.dmDuplex == DMDUP_HORIZONTAL ? LP_DUPLEX_SHORT_EDGE
                        : pub.dmDuplex == DMDUP_VERTICAL ? LP_DUPLEX_LONG_EDGE
                                                         : LP_DUPLEX_NONE;
  SendDlgItemMessageW(dialog, id, LPM_SETDUPLEX, duplex, 0);

  const BOOL bookletMargin =
      priv->FinishingMode == LP_MODE_BOOKLET || priv->FinishingPosition == kFinishingChoiceBooklet;
  const SHORT margin = bookletMargin ? priv->BindingMarginBooklet : priv->BindingMarginNup;
  SendDlgItemMessageW(dialog, id, LPM_SETBINDING, static_cast<WPARAM>(static_cast<WORD>(LayoutBindingEdge(context))),
                      static_cast<LPARAM>(static_cast<WORD>(margin)));

  const DWORD finishing = priv->FinishingFlags;
  const WPARAM punch = (finishing & 0xFFFF0000) != 0 ? (finishing & kPreviewPunchBits) >> 16 : 0;
  const LPARAM staple = (finishing & kFinishingOn) != 0 ? static_cast<LPARAM>(finishing & kPreviewStapleBits) : 0;
  SendDlgItemMessageW(dialog, id, LPM_SETFINISHING, finishing != 0 ? punch : 0, finishing != 0 ? staple : 0);

  SendDlgItemMessageW(dialog, id, LPM_SETBOOKLETBIT1, (priv->BookletFlags >> 1) & 1, 0);
  SendDlgItemMessageW(dialog, id, LPM_SETBOOKLETBIT5, (priv->BookletFlags >> 5) & 1, 0);

  SHORT posterColumns = landscape ? 2 : 1;
  SHORT posterRows = landscape ? 1 : 2;
  if (priv->PosterSheets == -1) {
    posterColumns = static_cast<SHORT>(priv->PosterColumns);
    posterRows = static_cast<SHORT>(priv->PosterRows);
  }
  for (const PosterGrid& g : kPosterGrids) {
    if (g.code != priv->PosterSheets) continue;
    posterColumns = g.columns;
    posterRows = g.rows;
  }
  SendDlgItemMessageW(dialog, id, LPM_SETPOSTER, static_cast<WPARAM>(static_cast<WORD>(priv->PosterSheets)),
                      MAKELPARAM(posterColumns, posterRows));
  SendDlgItemMessageW(dialog, id, LPM_SETOVERLAPMARKS, (priv->PosterFlags & kPosterMarks) != 0 ? 1 : 0, 0);
  SendDlgItemMessageW(dialog, id, LPM_SETOVERLAP, (priv->PosterFlags & kPosterOverlap) != 0 ? 1 : 0, 0);
  SendDlgItemMessageW(dialog, id, LPM_SETOVERLAPWIDTH, static_cast<WPARAM>(static_cast<WORD>(priv->OverlapWidth)), 0);

  // The poster's portrait-direction bit follows the direction the tiles really take, and so does
  // the direction radio pair of a layout detail dialog.
  const SHORT rotation = IsLayoutFitRotated(context->pdmCurrent, info);
  if ((priv->PosterFlags & kPosterPortrait) != 0 && rotation != 1) {
    priv->PosterFlags &= ~kPosterPortrait;
    CheckRadioButton(dialog, POSTER_DIRECTION_PORTRAIT_ID, POSTER_DIRECTION_LANDSCAPE_ID,
                     POSTER_DIRECTION_LANDSCAPE_ID);
  } else if ((priv->PosterFlags & kPosterPortrait) == 0 && rotation == 1) {
    priv->PosterFlags |= kPosterPortrait;
    CheckRadioButton(dialog, POSTER_DIRECTION_PORTRAIT_ID, POSTER_DIRECTION_LANDSCAPE_ID,
                     POSTER_DIRECTION_PORTRAIT_ID);
  }
  SendDlgItemMessageW(dialog, id, LPM_SETFITROTATION, static_cast<WPARAM>(rotation), 0);
  SendDlgItemMessageW(dialog, id, LPM_SETBITMAPMODULE, reinterpret_cast<WPARAM>(context->hDialogLib), 0);
  SendDlgItemMessageW(dialog, id, LPM_SETCOLOR, static_cast<WPARAM>(static_cast<WORD>(priv->ColorMode)), 0);
  SendDlgItemMessageW(dialog, id, LPM_SETBOOKLETCHOICE, 0, static_cast<LPARAM>(priv->Signature));
  SendDlgItemMessageW(dialog, id, LPM_REDRAW, 1, 0);

  pub.dmOrientation = savedOrientation;
}
