// The Setup page: its refresh and its control handlers.
#include "pages/setup_page.h"

#include <htmlhelp.h>
#include <prsht.h>

#include "conflicts/conflict_check.h"
#include "controls/bitmap_button.h"
#include "model/model_defaults.h"
#include "model/model_info.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/resource_library.h"
#include "model/source_queries.h"
#include "model/text_routines.h"
#include "model/user_paper_list.h"
#include "pages/layout_feeder.h"
#include "pages/page_conventions.h"
#include "pages/preview_texts.h"
#include "sheets/document_sheets.h"

namespace {

// Caption and help tables of template 100.
const CaptionEntry kSetupCaptions[] = {
    {IDC_SETUP_DEFAULTS, PAGE_DEFAULTS_CAPTION},
    {IDC_SETUP_PAPER_LABEL, 2300},
    {IDC_SETUP_PAPER_LABEL2, 2319},
    {IDC_SETUP_SOURCE_LABEL, 2317},
    {IDC_SETUP_MEDIA_LABEL, 2306},
    {IDC_SETUP_PAPER_OPTIONS, 9700},
    {IDC_SETUP_LAYOUT_LABEL, 5300},
    {IDC_SETUP_LAYOUT_DETAILS, 5315},
    {IDC_SETUP_DUPLEX_LABEL, 4222},
    {IDC_SETUP_DUPLEX_HELP, 4240},
    {IDC_SETUP_FAV_LABEL, 9601},
    {IDC_SETUP_FAV_SAVE, 9602},
    {IDC_SETUP_FAV_DELETE, 9603},
    {IDC_SETUP_FAV_LABEL2, 9607},
    {IDC_SETUP_MONOCHROME, 6551},
    {IDC_SETUP_ABOUT, 7700},
    {CAPTION_TABLE_END, 0},
};

// Each entry ties a control to a help topic. Labels, controls and pictures that belong together
// repeat one topic: the source label, the source combo and the printer picture share 5040. A new
// control of a group needs its own entry here, and HELP_TABLE_END must stay last.
const HelpEntry kSetupHelps[] = {
    {IDC_SETUP_DEFAULTS, PAGE_DEFAULTS_HELP},
    {IDC_SETUP_PREVIEW, 5110},
    {IDC_SETUP_PAPER_TEXT, 5110},
    {IDC_SETUP_COVER_TEXT, 5110},
    {IDC_SETUP_LINK_PICTURE, 5010},
    {IDC_SETUP_LINK_TEXT, 5075},
    {IDC_SETUP_PAPER_LABEL, 5030},
    {IDC_SETUP_PAPER_LABEL2, 5030},
    {IDC_SETUP_PAPER, 5030},
    {IDC_SETUP_SOURCE_LABEL, 5040},
    {IDC_SETUP_SOURCE, 5040},
    {IDC_SETUP_MEDIA_LABEL, 5050},
    {IDC_SETUP_MEDIA, 5050},
    {IDC_SETUP_PAPER_OPTIONS, 5060},
    {IDC_SETUP_LAYOUT_LABEL, 5070},
    {IDC_SETUP_LAYOUT, 5070},
    {IDC_SETUP_LAYOUT_DETAILS, 5080},
    {IDC_SETUP_DUPLEX_LABEL, 5090},
    {IDC_SETUP_DUPLEX, 5090},
    {IDC_SETUP_DUPLEX_PICTURE, 5090},
    {IDC_SETUP_DUPLEX_HELP, 5090},
    {IDC_SETUP_FAV_LABEL, 5100},
    {IDC_SETUP_FAVORITES, 5100},
    {IDC_SETUP_FAV_SAVE, 5100},
    {IDC_SETUP_FAV_DELETE, 5100},
    {IDC_SETUP_PRINTER, 5040},
    {IDC_SETUP_MONOCHROME, 5071},
    {IDC_SETUP_ABOUT, 5420},
    {HELP_TABLE_END, 0},
};

// Controls disabled without the permission to change settings.
const int kSetupSettingControls[] = {
    111, 112, 113, 114, 115, 116, 117, IDC_SETUP_LAYOUT, IDC_SETUP_LAYOUT_DETAILS, IDC_SETUP_DUPLEX,
    IDC_SETUP_DUPLEX_PICTURE, IDC_SETUP_DUPLEX_HELP, IDC_SETUP_FAVORITES, IDC_SETUP_FAV_SAVE, IDC_SETUP_FAV_DELETE,
    IDC_SETUP_MONOCHROME, IDC_SETUP_PRINTER, IDC_SETUP_PREVIEW, IDC_SETUP_PAPER_TEXT, IDC_SETUP_DEFAULTS,
    IDC_SETUP_RESET_ALL, 0,
};

// Buttons whose dialogs (or loaders) are not part of the library yet: present, but disabled, so
// that nothing seems to happen behind a user's click. Paper options, layout details, the
// favourites, the Defaults loader and About.
const int kSetupDialogsNotBuilt[] = {
    IDC_SETUP_PAPER_OPTIONS, IDC_SETUP_LAYOUT_DETAILS, IDC_SETUP_FAV_SAVE, IDC_SETUP_FAV_DELETE,
    IDC_SETUP_FAVORITES,     IDC_SETUP_DEFAULTS,       IDC_SETUP_ABOUT,    0,
};

// Adapts RefreshSetupPage to the refresh slot of the conventions table, which passes no favourites
// flag. The 0 means that a refresh through the conventions also empties the favourites combo.
void RefreshFromConventions(HWND page, SheetContext* context) { RefreshSetupPage(page, context, 0); }

// SetupDlgProc hands this table to HandlePageMessage. The initialiser is positional, so its values
// must stay in the order of the PageConventions fields.
const PageConventions kSetupConventions = {
    kSetupCaptions, kSetupHelps, SETUP_PAGE_HELP, RefreshFromConventions, kSetupSettingControls, NULL, TRUE,
    IDC_SETUP_PRINTER,
};

// The layout combo: string ids and codes of its items (the booklet only with a duplex unit).
const UINT kLayoutNameFirst = 4600;
// Pages per sheet, columns and rows of each N-up code (3..8), and of one page per sheet (0).
struct NupShape {
  // In each row that is used, pages equals columns times rows.
  LONG pages;
  LONG columns;
  LONG rows;
};
// Indexed directly by the layout code, so the rows must keep the order of the SETUP_LAYOUT codes.
// Code 6, for example, gives 8 pages in 2 columns and 4 rows. Rows 1 and 2 stand for booklet and
// poster and hold zeros, because OnLayoutChange handles those two codes in a branch that does not
// read this table.
const NupShape kNupShapes[SETUP_LAYOUT_CODE_COUNT] = {
    {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4},
};

// The duplex pictures of the dialog library: none, long edge, short edge.
const UINT kDuplexPictureFirst = 120;

// The finishing choice that folds single pages into a booklet.
const BYTE kFinishingChoiceBooklet = 5;

// The duplex help's topic and the popup window type.
const DWORD kDuplexHelpTopic = 5091;

// Binding codes of +666/+668 (bit 0x10 on, the edge in the low nibble).
const SHORT kBindLeft = 17, kBindTop = 18, kBindRight = 19, kBindBottom = 20;

// The long-paper rules: copy multiples by paper length (0.1 mm), and the qualities long paper
// cannot print.
struct CopyRule {
  // Exclusive upper bound: a paper of exactly this length belongs to the next rule.
  SHORT belowLength;
  SHORT multiple;
};
// Must stay in ascending order of length, because the first rule that fits ends the search. A
// length of 1000 skips 508 and takes the multiple 5; from 2540 on no rule fits and any number of
// copies is accepted.
const CopyRule kLongCopyRules[] = {{508, 20}, {1270, 5}, {2540, 2}};
const UINT kWarnLongCopies = 11950;
const UINT kWarnLongCopiesSet = 11958;
const UINT kWarnLongQuality = 11957;
const SHORT kQualityHigh = -4;    // DMRES_HIGH
const SHORT kQualityMedium = -3;  // DMRES_MEDIUM
const SHORT kQualityLow = -2;     // DMRES_LOW

// Returns CB_ERR, which is -1, when the combo has no selection.
int Selection(HWND page, int combo) {
  return static_cast<int>(SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0));
}

// Returns the item data rather than the index, since items can be left out of a list and an index
// then says nothing fixed. No selection gives -1, which callers must tell from real data.
LONG SelectedData(HWND page, int combo) {
  const int at = Selection(page, combo);
  if (at < 0) return -1;
  return static_cast<LONG>(SendDlgItemMessageW(page, combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// CB_SETCURSEL sends no CBN_SELCHANGE to the page, so the handlers and the refresh can select
// items without starting themselves again. An index of -1 clears the selection.
void Select(HWND page, int combo, int index) {
  SendDlgItemMessageW(page, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The paper row the checker weighs for a paper (GetPaperRowIndex on the sheet's model).
SHORT CheckRow(SheetContext* context, SHORT paperId) {
  // The row depends on the fit-to-page output paper as well as on the paper id, so the same id can
  // be weighed differently when FitOutputPaper changes.
  return GetPaperRowIndex(context, paperId, static_cast<SHORT>(context->pPrivate->FitOutputPaper));
}

// Reads dmDuplex from the device mode, not from the combo, so a handler must store the new value
// before calling it.
void ShowDuplexPicture(HWND page, SheetContext* context) {
  const SHORT duplex = context->pdmCurrent->Public.dmDuplex;
  // The DMDUP values start at 1, hence the minus one: DMDUP_HORIZONTAL is 3 and gives picture 122.
  // A value outside the three known ones shows the picture for no duplex.
  const UINT picture = duplex >= DMDUP_SIMPLEX && duplex <= DMDUP_HORIZONTAL
                           ? kDuplexPictureFirst + static_cast<UINT>(duplex - 1)
                           : kDuplexPictureFirst;
  // The button loads the bitmap itself: it gets the library that holds the picture in WPARAM and
  // the picture's resource id in LPARAM.
  SendDlgItemMessageW(page, IDC_SETUP_DUPLEX_PICTURE, BBM_SETBITMAP, reinterpret_cast<WPARAM>(context->hDialogLib),
                      static_cast<LPARAM>(picture));
}

// The layout combo's items and the item of the current layout.
void FillLayoutCombo(HWND page, SheetContext* context) {
  // Unlike the paper, source and duplex fill routines, this one selects the item itself and
  // returns nothing.
  const PrivateDevmode* priv = context->pPrivate;
  const BOOL duplexUnit = (priv->InstalledOptions & kInstalledDuplexUnit) != 0;
  SendDlgItemMessageW(page, IDC_SETUP_LAYOUT, CB_RESETCONTENT, 0, 0);
  // Turns the stored fields into one layout code, by the same mapping as CurrentLayoutCode; the
  // two must change together. One page per sheet with MultiPage 2 is code 4, four pages per sheet.
  LONG wanted = priv->FinishingMode;
  if (priv->FinishingMode == SETUP_LAYOUT_ONE_PAGE && priv->MultiPage != 0) wanted = priv->MultiPage + 2;
  // Stays on the first item, one page per sheet, when the stored layout is not in the list, such
  // as a booklet without a duplex unit. The device mode itself is not corrected here.
  int selected = 0;
  for (LONG code = 0; code < SETUP_LAYOUT_CODE_COUNT; code++) {
    // Leaving out the booklet moves the later items up by one: the poster, code 2, then sits at
    // index 1. That is why each item carries its code as data and handlers never use the index as
    // the code.
    if (code == SETUP_LAYOUT_BOOKLET && !duplexUnit) continue;
    WCHAR name[COMBO_VALUE_TEXT_CCH] = {0};
    LoadLocalizedString(context->hStringLib, kLayoutNameFirst + static_cast<UINT>(code), name, COMBO_VALUE_TEXT_CCH);
    LRESULT at = SendDlgItemMessageW(page, IDC_SETUP_LAYOUT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // A negative result means that the string was not added, so there is no item to attach the
    // code to.
    if (at < 0) continue;
    SendDlgItemMessageW(page, IDC_SETUP_LAYOUT, CB_SETITEMDATA, static_cast<WPARAM>(at), code);
    if (code == wanted) selected = static_cast<int>(at);
  }
  Select(page, IDC_SETUP_LAYOUT, selected);
}

// The combo item whose data is `data` selected (the layout combo's "go back").
void SelectData(HWND page, int combo, LONG data) {
  // The duplex combo uses this too. If no item carries the data, the selection stays as it is.
  const int count = static_cast<int>(SendDlgItemMessageW(page, combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; i++)
    if (SendDlgItemMessageW(page, combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) Select(page, combo, i);
}

// The layout code of the current device mode.
LONG CurrentLayoutCode(const PrivateDevmode* priv) {
  // Booklet and poster are kept in FinishingMode; pages per sheet are kept in MultiPage while
  // FinishingMode says one page. MultiPage is the code less 2, so code 8, sixteen pages, is stored
  // as 6 and comes back here as 8.
  if (priv->FinishingMode != SETUP_LAYOUT_ONE_PAGE) return priv->FinishingMode;
  return priv->MultiPage != 0 ? priv->MultiPage + 2 : SETUP_LAYOUT_ONE_PAGE;
}

// The punch word (upper half of +848) kept in line with the punch unit, the paper and the layout.
void NormalisePunch(SheetContext* context) {
  // PunchHoles holds the choice as an index into the patterns below, and FinishingFlags holds the
  // bits that result. Only the flags are rewritten here, so the choice itself survives a layout or
  // paper that cannot be punched.
  PrivateDevmode* priv = context->pPrivate;
  const ModelInfo* info = &context->ModelInfoCopy;
  const BYTE punch = priv->PunchUnit & kPunchUnitBits;
  SHORT row = FindModelPaperIndex(info, context->pdmCurrent->Public.dmPaperSize);
  // A paper without a row of its own is judged by the row of the custom paper.
  if (row < 0) row = FindModelPaperIndex(info, PAPER_ID_CUSTOM);
  // Index 0 is no punching. The meaning of indexes 1 and 2 depends on the unit and the paper, so
  // the patterns are rebuilt at each call.
  DWORD patterns[3] = {0, 0, 0};
  int count = 2;
  // The choice between two and three holes needs both the unit and a paper whose source mask
  // allows three holes. Otherwise one pattern is offered, two or four holes, and patterns[2] stays
  // 0, so a PunchHoles of 2 then means no punching.
  if ((punch & kPunchUnitTwoOrThreeHoles) != 0 && (GetPaperSourceTypeMask(info, row) & kMaskThreeHolePunching) != 0) {
    patterns[1] = kPunchTwoHoles;
    patterns[2] = kPunchThreeHoles;
    count = 3;
  } else {
    patterns[1] = (punch & kPunchUnitTwoHoles) != 0 ? kPunchTwoHoles : kPunchFourHoles;
  }
  // The old option bits go first, since the new pattern is added with OR and would otherwise mix
  // with them. A PunchHoles of 3 or more adds nothing and leaves punching off.
  priv->FinishingFlags &= ~kPunchOptionBits;
  if (priv->PunchHoles < 3) priv->FinishingFlags |= patterns[priv->PunchHoles];
  int found = 0;
  for (int i = 0; i < count; i++) {
    // For a booklet, or without a punch unit, just the empty pattern may match. A pattern set
    // above then finds no match, found stays 0 and the punch half is cleared below.
    if (i >= 1 && (priv->FinishingMode == SETUP_LAYOUT_BOOKLET || punch == 0)) continue;
    if ((priv->FinishingFlags & kPunchOptionBits) == patterns[i]) found = i;
  }
  // No punching clears the whole punch half, not just the option bits, so no other punch setting
  // remains behind.
  if (found == 0) priv->FinishingFlags &= ~kFinishingPunchHalf;
}

// The shared end of a kept change.
void Report(HWND page, SheetContext* context) { ReportPageChange(page, context); }

// Rules of long papers: copies that the cutter can serve, and the qualities it cannot print.
void ApplyLongPaperRules(HWND page, SheetContext* context, SHORT length) {
  // Corrects the device mode directly after warning the user. It cannot refuse the paper; the
  // caller goes on with the corrected values.
  DEVMODEW& pub = context->pdmCurrent->Public;
  if (pub.dmCopies > 1) {
    SHORT multiple = 1;
    for (const CopyRule& rule : kLongCopyRules) {
      // Copies must be a whole multiple of the rule's number. With length 1000 the multiple is 5:
      // 10 copies pass, while 7 leave a remainder of 2, bring the warning and are set back to 1.
      if (length < rule.belowLength) {
        multiple = rule.multiple;
        break;
      }
    }
    if (pub.dmCopies % multiple != 0) {
      // Sized for both texts, because the second one is appended to the first in this buffer.
      WCHAR text[2 * PREVIEW_NAME_CCH + 2] = {0};
      WCHAR more[PREVIEW_NAME_CCH] = {0};
      WCHAR caption[PREVIEW_NAME_CCH] = {0};
      LoadLocalizedString(context->hStringLib, kWarnLongCopies, text, PREVIEW_NAME_CCH);
      LoadLocalizedString(context->hStringLib, kWarnLongCopiesSet, more, PREVIEW_NAME_CCH);
      LoadLocalizedString(context->hStringLib, PAGE_WARNING_CAPTION, caption, PREVIEW_NAME_CCH);
      lstrcatW(text, more);
      MessageBoxW(page, text, caption, MB_OK | MB_ICONWARNING);
      // A single copy skips this check, so the same warning does not return for the corrected
      // value.
      pub.dmCopies = 1;
    }
  }
  if (pub.dmPrintQuality == kQualityHigh || pub.dmPrintQuality == kQualityMedium) {
    ShowPageWarning(page, context, kWarnLongQuality, MB_OK);
    // The quality is held in the public and the private part of the device mode, and both must be
    // changed together.
    pub.dmPrintQuality = kQualityLow;
    context->pPrivate->QualityCode = kQualityLow;
  }
}

// A user long paper taken from its list entry.
void TakeUserLongPaper(HWND page, SheetContext* context, SHORT paperId) {
  DEVMODEW& pub = context->pdmCurrent->Public;
  PrivateDevmode* priv = context->pPrivate;
  LongPaperEntry entry;
  ZeroMemory(&entry, sizeof(entry));
  // The list query returns -1 when the paper has no entry. The stored size and cutter settings
  // then stay as they were, and the copy rules below run with length 0, which takes the first and
  // largest multiple, 20.
  const BOOL found = QueryUserLongPaperList(&context->ModelInfoCopy, PAPER_QUERY_ENTRY, &entry, paperId) != -1;
  if (found) {
    pub.dmPaperWidth = entry.width;
    pub.dmPaperLength = entry.length;
    priv->EffPaperCut = entry.paperCut;
    priv->EffSLPPrtMode = entry.printMode;
    priv->EffSLPAdjMode = entry.adjustMode;
    priv->EffSLPStart = entry.printStart;
    priv->EffSLPCut = entry.cutPosition;
    priv->EffSLPMargin = static_cast<WORD>(entry.endMargin);
    priv->EffWidthThou = static_cast<SHORT>(entry.widthInch);
    priv->EffLengthThou = static_cast<SHORT>(entry.lengthInch);
    priv->EffSLPCutFly = entry.cutOnTheFly;
    // A model that cannot turn the cutter off cuts every uncollated copy.
    const ModelDefaults* defaults = FindModelDefaults(priv->ModelName);
    // The collate setting has two homes: dmCollate counts when the printer collates, and the
    // private Collate field otherwise.
    const SHORT collate = (priv->DetailFlags & kDetailPrinterCollate) != 0 ? pub.dmCollate : priv->Collate;
    if (defaults != NULL && defaults->UDSLP_Cut_Disabled == 1 && collate == 0) priv->EffPaperCut = 1;
  }
  // The rules take the entry's length as an argument and do not read dmPaperSize, which is stored
  // after them.
  ApplyLongPaperRules(page, context, found ? entry.length : 0);
  pub.dmPaperSize = paperId;
  priv->CustomFeed = 0;
  // OnPaperChange clears this bit for every accepted paper before it branches, so it must be set
  // again here.
  priv->LongPaperFlags |= kLongPaperSelected;
}

// The paper combo (112).
void OnPaperChange(HWND page, SheetContext* context) {
  // Proposes the new paper to the checker, then takes the size from the place that fits its kind:
  // the user long paper list, the user paper list or the model's table. The end of the handler
  // runs for kept and refused changes alike.
  DEVMODEW& pub = context->pdmCurrent->Public;
  PrivateDevmode* priv = context->pPrivate;
  const ModelInfo* info = &context->ModelInfoCopy;
  const SHORT newId = static_cast<SHORT>(SelectedData(page, IDC_SETUP_PAPER));
  const SHORT oldId = pub.dmPaperSize;
  const SHORT row = CheckRow(context, newId);
  if ((info->Flags & MODEL_FLAG_ENV_MODE) != 0) {
    // The kind is set before the check because the envelope warning has a different text for a
    // paper change than for other changes.
    context->wChangeKind = kChangePaperSize;
    if (CheckEnvelopePaper(page, context, row) == 0) priv->MediaType = 0;
  }
  // The checker runs with the new paper already in the device mode. The old id is put back right
  // after, whatever the answer, and each branch below that accepts the paper stores the new id
  // itself.
  pub.dmPaperSize = newId;
  const int answer = ProposePageChange(page, context, kChangePaperSize, newId);
  pub.dmPaperSize = oldId;
  if (answer != 1) {
    // The device mode holds the old paper again, so refilling the combo returns the index of the
    // old item.
    Select(page, IDC_SETUP_PAPER, FillPaperSizeCombo(page, context));
  } else {
    priv->LongPaperFlags &= ~kLongPaperSelected;
    priv->ManualDuplex = 0;
    // The result is either a row of the model's table or one of the markers for user papers, so
    // the markers must be tested before it is used as a row.
    const SHORT found = FindModelPaperIndex(info, newId);
    if (newId == PAPER_ID_CUSTOM || newId == PAPER_ID_CUSTOM_FEED || newId == PAPER_ID_CUSTOM_ENVELOPE ||
        newId == PAPER_ID_LONG) {
      // The custom-size and super-long paper dialogs are not part of the library yet: the paper
      // stays as it was, as when the user cancels them.
      Select(page, IDC_SETUP_PAPER, FillPaperSizeCombo(page, context));
    } else if (found == PAPER_ROW_USER_LONG) {
      TakeUserLongPaper(page, context, newId);
    } else if (found == PAPER_ROW_USER) {
      UserPaperEntry entry;
      ZeroMemory(&entry, sizeof(entry));
      // Kept for the second proposal below, which runs with the user paper's size in place and may
      // still be refused.
      const SHORT oldWidth = pub.dmPaperWidth, oldLength = pub.dmPaperLength, oldFeed = priv->CustomFeed;
      if (QueryUserPaperList(info, PAPER_QUERY_ENTRY, &entry, newId, context->hStringLib) != -1) {
        priv->CustomFeed = entry.envelope != 0 ? 1 : 0;
        pub.dmPaperWidth = entry.width;
        pub.dmPaperLength = entry.length;
      }
      pub.dmPaperSize = newId;
      // The first proposal ran before the list entry was read. The checker is asked again now that
      // the width, length and feed are those of the user paper; a refusal puts back all four
      // values.
      if (ProposePageChange(page, context, kChangePaperSize, newId) != 1) {
        pub.dmPaperSize = oldId;
        pub.dmPaperWidth = oldWidth;
        pub.dmPaperLength = oldLength;
        priv->CustomFeed = oldFeed;
      }
    } else {
      pub.dmPaperSize = newId;
      SHORT width = 0, length = 0;
      // A paper without a row in the table takes the size of the row named by PaperOrder.
      GetModelPaperSize(info, found >= 0 ? found : info->PaperOrder, &width, &length);
      pub.dmPaperWidth = width;
      pub.dmPaperLength = length;
      priv->CustomFeed = 0;
    }
    // The refresh reads everything from the device mode, so the paper, size and feed must be
    // stored before it.
    RefreshSetupPage(page, context, 0);
    SelectPaperSourceItem(page, context, pub.dmDefaultSource);
    FillMediaCombo(page, context, 0);
  }
  // The width and length bits are set for the custom paper alone. For other papers, user papers
  // included, the size fields are filled but dmFields does not announce them, and dmPaperSize
  // names the paper.
  if (pub.dmPaperSize == PAPER_ID_CUSTOM)
    pub.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  else
    pub.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  // From here on the steps serve a refused change too, since the combo and texts must then show
  // the old paper again.
  UpdateLongPaperLayoutState(page, context);
  FillFitToPageCombo(page, context);
  NotifyPageChanged(page);
  UpdateLayoutPreview(page, context);
  ShowPaperSizeText(page, context, PREVIEW_PAPER_TEXT_ID);
  ShowSettingsSummary(page, context, SUMMARY_QUALITY_LINE | SUMMARY_COLOR_LINE);
}

// The printer picture's message that selects a tray region by its 0-based index (the regions
// are in the order of the source list's items).
const UINT kRegionSelectMessage = WM_USER + 4;  // RSM_SELECTREGION

// Shows the selected source on the printer picture. The picture's tray regions themselves come
// with the printer-picture tables, which the library does not have yet.
void ShowPrinterPicture(HWND page, int sourceIndex) {
  // The index counts the source combo's items, not source ids, so it is right only while both
  // follow the same order.
  SendDlgItemMessageW(page, IDC_SETUP_PRINTER, kRegionSelectMessage, static_cast<WPARAM>(sourceIndex), 0);
}

// The source-change steps of the source combo and the printer picture. TRUE when kept.
BOOL ChangeSource(HWND page, SheetContext* context, WORD source, int fromControl) {
  // dmDefaultSource keeps the old source until the checker agrees, so a refusal needs no
  // restoring: reselecting the stored source puts the combo and the picture back.
  DEVMODEW& pub = context->pdmCurrent->Public;
  if (ProposePageChange(page, context, kChangeSource, static_cast<SHORT>(source)) != 1) {
    ShowPrinterPicture(page, SelectPaperSourceItem(page, context, pub.dmDefaultSource));
    return FALSE;
  }
  context->pPrivate->ManualDuplex = 0;
  // Stored before the two refresh calls, which rebuild the controls from the device mode.
  pub.dmDefaultSource = source;
  RefreshPaperControls(page, context, fromControl);
  RefreshSetupPage(page, context, 0);
  return TRUE;
}

// Serves both the source combo and the printer picture; fromControl tells them apart. Either way
// the index is looked up in the combo, whose item data leads to the source id.
void OnSourceChange(HWND page, SheetContext* context, int fromControl, int index) {
  DEVMODEW& pub = context->pdmCurrent->Public;
  const WORD before = pub.dmDefaultSource;
  const LONG data =
      static_cast<LONG>(SendDlgItemMessageW(page, IDC_SETUP_SOURCE, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  const WORD source = GetPaperSourceId(&context->ModelInfoCopy, data);
  // A click on the tray already in use ends here, without a check, a refresh or a move of the
  // focus.
  if (fromControl == IDC_SETUP_PRINTER && source == before) return;
  // ChangeSource refills the combo, so the item is selected after it returns.
  if (ChangeSource(page, context, source, fromControl)) Select(page, IDC_SETUP_SOURCE, index);
  ShowPrinterPicture(page, Selection(page, IDC_SETUP_SOURCE));
  // Compared with the value on entry, so a refused change or the same source chosen again does not
  // mark the page as changed.
  if (pub.dmDefaultSource != before) {
    NotifyPageChanged(page);
    UpdateLayoutPreview(page, context);
  }
  if (fromControl == IDC_SETUP_PRINTER) SetFocus(GetDlgItem(page, IDC_SETUP_SOURCE));
}

void OnMediaChange(HWND page, SheetContext* context) {
  PrivateDevmode* priv = context->pPrivate;
  // The item data is a position in MediaIndexList, not a media number. The list gives the model's
  // index, and GetMediaTypeNumber turns that into the number kept in MediaType.
  const LONG position = SelectedData(page, IDC_SETUP_MEDIA);
  // Also catches the -1 of an empty selection before it can index the list.
  if (position < 0 || position >= context->nMediaIndexCount) return;
  SHORT media = GetMediaTypeNumber(&context->ModelInfoCopy, context->MediaIndexList[position]);
  if ((context->ModelInfoCopy.Flags & MODEL_FLAG_ENV_MODE) != 0) {
    context->wChangeKind = kChangeMedia;
    // When the current paper is not a fitting envelope, the media falls back to 0, and that 0
    // rather than the user's choice is proposed below.
    if (CheckEnvelopePaper(page, context, CheckRow(context, context->pdmCurrent->Public.dmPaperSize)) == 0) {
      priv->MediaType = 0;
      media = 0;
    }
  }
  if (ProposePageChange(page, context, kChangeMedia, media) != 1) {
    FillMediaCombo(page, context, 0);
    NotifyPageChanged(page);
    return;
  }
  priv->MediaType = media;
  priv->ManualDuplex = 0;
  // Both calls read the media from the device mode, so it is stored first.
  RefreshPaperControls(page, context, IDC_SETUP_MEDIA);
  RefreshSetupPage(page, context, 0);
  Report(page, context);
}

// Booklet and poster are proposed first and stored when accepted. Pages per sheet are written
// first, checked, and put back when refused. A code of -1, no selection, matches neither branch
// and runs just the common end.
void OnLayoutChange(HWND page, SheetContext* context) {
  PrivateDevmode* priv = context->pPrivate;
  const LONG code = SelectedData(page, IDC_SETUP_LAYOUT);
  // Read before any field changes, because it is the item to return to when the layout is refused.
  const LONG previous = CurrentLayoutCode(priv);
  if (code == SETUP_LAYOUT_POSTER || code == SETUP_LAYOUT_BOOKLET) {
    BOOL kept = FALSE;
    // The spooler test comes first: a printer that cannot take these layouts ends the attempt
    // before the checker is asked.
    if (RefuseLayoutWithoutSpooling(page, context) == 0) {
      const SHORT kind = code == SETUP_LAYOUT_POSTER ? kChangePoster : kChangeBooklet;
      if (ProposePageChange(page, context, kind, static_cast<SHORT>(code)) == 1) {
        kept = TRUE;
        priv->FinishingMode = code;
        // A poster cannot keep the choice that folds single pages into a booklet, so that choice
        // returns to 0.
        if (code == SETUP_LAYOUT_POSTER && priv->FinishingPosition == kFinishingChoiceBooklet)
          priv->FinishingPosition = 0;
      }
    }
    if (!kept) SelectData(page, IDC_SETUP_LAYOUT, previous);
    ShowSettingsSummary(page, context, SUMMARY_PAPER_LINES | SUMMARY_QUALITY_LINE | SUMMARY_COLOR_LINE);
  } else if (code == SETUP_LAYOUT_ONE_PAGE || (code >= SETUP_LAYOUT_NUP_FIRST && code < SETUP_LAYOUT_CODE_COUNT)) {
    // The order of these five values must match the restoring lines in the refusal branch.
    const LONG saved[5] = {priv->FinishingMode, priv->PagesPerSheet, priv->NupColumns, priv->NupRows,
                           priv->MultiPage};
    const NupShape& shape = kNupShapes[code];
    priv->PagesPerSheet = shape.pages;
    priv->NupColumns = shape.columns;
    priv->NupRows = shape.rows;
    // FinishingMode and MultiPage both hold the raw code during the check alone. Neither is in its
    // stored form until the check has been answered.
    priv->FinishingMode = code;
    priv->MultiPage = code;
    // The checker weighs the layout code itself as the layout.
    PageCheckValues values;
    // Read after the new shape is in the device mode, so that the checker's values include it;
    // layoutMode is then overwritten.
    ReadPageCheckValues(context, &values);
    values.layoutMode = code;
    if (CheckPageChange(page, context, kChangePagesPerSheet, static_cast<SHORT>(code), &values) == 1) {
      if (priv->FinishingPosition == kFinishingChoiceBooklet && priv->PagesPerSheet != 1) priv->FinishingPosition = 0;
      // Puts the accepted layout into its stored form. Code 4 gives 4 pages in 2 columns and 2
      // rows, FinishingMode 0 and MultiPage 2, which CurrentLayoutCode turns back into 4.
      priv->FinishingMode = SETUP_LAYOUT_ONE_PAGE;
      priv->MultiPage = code >= SETUP_LAYOUT_NUP_FIRST ? code - 2 : 0;
    } else {
      priv->FinishingMode = saved[0];
      priv->PagesPerSheet = saved[1];
      priv->NupColumns = saved[2];
      priv->NupRows = saved[3];
      priv->MultiPage = saved[4];
      SelectData(page, IDC_SETUP_LAYOUT, previous);
    }
  }
  priv->ManualDuplex = 0;
  // Booklet and poster hide the duplex controls. The test reads the stored mode, so after a
  // refusal it follows the old layout.
  ShowDuplexControls(page, context, priv->FinishingMode != SETUP_LAYOUT_BOOKLET && priv->FinishingMode != SETUP_LAYOUT_POSTER);
  RefreshSetupPage(page, context, 0);
  UpdateLayoutPreview(page, context);
  NotifyPageChanged(page);
}

// The value travels as item data in the DMDUP numbering, so it can be stored in dmDuplex
// unchanged.
void OnDuplexChange(HWND page, SheetContext* context) {
  DEVMODEW& pub = context->pdmCurrent->Public;
  PrivateDevmode* priv = context->pPrivate;
  const SHORT value = static_cast<SHORT>(SelectedData(page, IDC_SETUP_DUPLEX));
  if (ProposePageChange(page, context, kChangeDuplex, value) == 1) {
    pub.dmDuplex = value;
    priv->ManualDuplex = 0;
    ShowDuplexPicture(page, context);
    // The binding edge follows the direction: long-edge duplex binds on the left, short-edge
    // duplex at the top.
    const SHORT edge = priv->BindingEdgeNup;
    SHORT moved = edge;
    // Only an edge that does not suit the new direction moves: top or bottom becomes left here,
    // while left and right stay. Turning duplex off matches neither line and leaves the edge
    // alone.
    if (value == DMDUP_VERTICAL && (edge == kBindTop || edge == kBindBottom)) moved = kBindLeft;
    if (value == DMDUP_HORIZONTAL && (edge == kBindLeft || edge == kBindRight)) moved = kBindTop;
    if (moved != edge) {
      // BindingEdgeNup decides the move, but both edge fields receive the result so that they
      // agree.
      priv->BindingEdge = static_cast<WORD>(moved);
      priv->BindingEdgeNup = moved;
    }
    RefreshSetupPage(page, context, 0);
  } else {
    // dmDuplex was not touched before the answer, so it still names the item to go back to.
    SelectData(page, IDC_SETUP_DUPLEX, pub.dmDuplex);
    ShowSettingsSummary(page, context, SUMMARY_PAPER_LINES | SUMMARY_QUALITY_LINE | SUMMARY_COLOR_LINE);
  }
  UpdateLayoutPreview(page, context);
  NotifyPageChanged(page);
}

// Toggles from the stored ColorMode, not from the check box; the refresh then sets the box to
// match. No proposal is made, so the switch is not refused here.
void OnMonochrome(HWND page, SheetContext* context) {
  DEVMODEW& pub = context->pdmCurrent->Public;
  PrivateDevmode* priv = context->pPrivate;
  if (priv->ColorMode == 1) {
    pub.dmColor = DMCOLOR_MONOCHROME;
    priv->ColorMode = 0;
    priv->ColorKind = 1;
    priv->ColorSubMode = 0;
  } else {
    pub.dmColor = DMCOLOR_COLOR;
    priv->ColorMode = 1;
    // Switching to monochrome overwrites the colour kind and sub-mode, so the way back takes them
    // from the saved pair. This handler just reads that pair.
    priv->ColorKind = priv->ColorKindSaved;
    priv->ColorSubMode = priv->ColorSubModeSaved;
  }
  RefreshSetupPage(page, context, 0);
  NotifyPageChanged(page);
}

// Returns FALSE for controls it has no case for and for notifications that do not report a changed
// setting, so that the message counts as not handled.
BOOL OnCommand(HWND page, SheetContext* context, WORD id, WORD code, LPARAM lParam) {
  // Picture controls report a click with a value in lParam; the other controls name themselves.
  if (id != IDC_SETUP_PRINTER && !IsSettingNotification(reinterpret_cast<HWND>(lParam), code)) return FALSE;
  switch (id) {
    case IDC_SETUP_PAPER:
      OnPaperChange(page, context);
      return TRUE;
    case IDC_SETUP_SOURCE:
      OnSourceChange(page, context, IDC_SETUP_SOURCE, Selection(page, IDC_SETUP_SOURCE));
      return TRUE;
    case IDC_SETUP_PRINTER:
      // The printer picture reports the clicked tray region's index.
      OnSourceChange(page, context, IDC_SETUP_PRINTER, static_cast<int>(lParam));
      return TRUE;
    case IDC_SETUP_MEDIA:
      OnMediaChange(page, context);
      return TRUE;
    case IDC_SETUP_LAYOUT:
      OnLayoutChange(page, context);
      return TRUE;
    case IDC_SETUP_DUPLEX:
      OnDuplexChange(page, context);
      return TRUE;
    case IDC_SETUP_DUPLEX_HELP: {
      // The path is cut to SHEET_HELP_PATH_CCH including its terminator, and the 8 extra
      // characters make room for the suffix. A longer suffix needs a larger buffer.
      WCHAR path[SHEET_HELP_PATH_CCH + 8];
      lstrcpynW(path, GetSheetHelpFilePath(), SHEET_HELP_PATH_CCH);
      lstrcatW(path, PAGE_POPUP_HELP_SUFFIX);
      HtmlHelpW(page, path, HH_HELP_CONTEXT, kDuplexHelpTopic);
      return TRUE;
    }
    case IDC_SETUP_MONOCHROME:
      OnMonochrome(page, context);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// Both the activation of the page and the handlers end up here, so it may run several times for
// one change and must not depend on what the controls showed before.
int RefreshSetupPage(HWND hDlg, SheetContext* context, int skipFavourites) {
  // Without a device mode there is nothing to show; the result is 1 all the same, so callers
  // cannot tell this case from a finished refresh.
  if (context == NULL || context->pdmCurrent == NULL) return 1;
  PrivateDevmode* priv = context->pPrivate;
  // The favourites are not part of the library yet: the list holds the current settings only.
  if (!skipFavourites) SendDlgItemMessageW(hDlg, IDC_SETUP_FAVORITES, CB_RESETCONTENT, 0, 0);
  SelectFavoriteEntry(hDlg, context);
  UpdateLongPaperLayoutState(hDlg, context);

  // The fill routine returns the index of the current paper and leaves the selecting to the
  // caller; the source and duplex combos work the same way.
  Select(hDlg, IDC_SETUP_PAPER, FillPaperSizeCombo(hDlg, context));
  const int sourceIndex = FillPaperSourceCombo(hDlg, context, SOURCE_COMBO_PAPER);
  Select(hDlg, IDC_SETUP_SOURCE, sourceIndex);
  ShowPrinterPicture(hDlg, sourceIndex);
  BuildMediaFilter(context);
  FillMediaCombo(hDlg, context, 0);
  FillLayoutCombo(hDlg, context);

  ShowDuplexControls(hDlg, context,
                     priv->FinishingMode != SETUP_LAYOUT_BOOKLET && priv->FinishingMode != SETUP_LAYOUT_POSTER);
  Select(hDlg, IDC_SETUP_DUPLEX, FillDuplexCombo(hDlg, context));
  ShowDuplexPicture(hDlg, context);

  HWND mono = GetDlgItem(hDlg, IDC_SETUP_MONOCHROME);
  if (mono != NULL) {
    const BOOL shown = priv->MonoStupDlg != 0;
    ShowWindow(mono, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(mono, shown);
    // The box means monochrome, so it is checked when ColorMode is 0, the value OnMonochrome
    // stores for it.
    if (shown) CheckDlgButton(hDlg, IDC_SETUP_MONOCHROME, priv->ColorMode == 0 ? BST_CHECKED : BST_UNCHECKED);
  }

  // Changes the device mode, not a control, and so comes before the preview and the texts are
  // drawn from it.
  NormalisePunch(context);

  UpdateLayoutPreview(hDlg, context);
  ShowPaperSizeText(hDlg, context, PREVIEW_PAPER_TEXT_ID);
  ShowCoverSourceText(hDlg, context, PREVIEW_COVER_TEXT_ID);
  ShowSettingsSummary(hDlg, context, SUMMARY_QUALITY_LINE | SUMMARY_COLOR_LINE);
  UpdateLongPaperLayoutState(hDlg, context);
  // Stands at the end so that no earlier step of the refresh can leave one of these buttons
  // enabled. The 0 ends the list, so no real control id may be 0.
  for (int i = 0; kSetupDialogsNotBuilt[i] != 0; i++) {
    HWND button = GetDlgItem(hDlg, kSetupDialogsNotBuilt[i]);
    if (button != NULL) EnableWindow(button, FALSE);
  }
  return 1;
}

// Messages pass through three stages: the palette and frame messages here, then the conventions
// shared by the pages, and last the page's own commands.
extern "C" INT_PTR CALLBACK SetupDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT:
    case WM_QUERYNEWPALETTE:
      // Finishes any pending painting of the page before the printer picture is told to renew its
      // palette. Both messages end here and do not reach the shared conventions.
      if (message == WM_NCPAINT) UpdateWindow(hDlg);
      SendDlgItemMessageW(hDlg, IDC_SETUP_PRINTER, WM_QUERYNEWPALETTE, 0, 0);
      return TRUE;
  }
  INT_PTR result = FALSE;
  // The result is meaningful when HandlePageMessage reports the message as handled; otherwise the
  // message goes on to the page's own commands.
  if (HandlePageMessage(hDlg, message, wParam, lParam, &kSetupConventions, &result)) {
    // A refresh rebuilt the page; the web link and the permission were handled with it.
    return result;
  }
  if (message != WM_COMMAND) return FALSE;
  SheetContext* context = GetPageContext(hDlg);
  // Commands can arrive while the page has no context yet, and the handlers below use it without
  // testing it.
  if (context == NULL) return FALSE;
  return OnCommand(hDlg, context, LOWORD(wParam), HIWORD(wParam), lParam);
}
