// The behaviour every property page and dialog shares (page_conventions.h).
#include "pages/page_conventions.h"

#include <htmlhelp.h>
#include <prsht.h>
#include <shellapi.h>

#include "conflicts/conflict_check.h"
#include "controls/bitmap_button.h"
#include "model/capability_file.h"
#include "model/driver_files.h"
#include "model/resource_library.h"
#include "model/text_routines.h"
#include "sheets/document_sheets.h"

namespace {

// The link font and the hand cursor, shared by all pages of the process (one sheet thread).
HFONT g_linkFont = NULL;
// The cursors come from LoadCursorW with a NULL instance and are shared system objects, so nothing
// destroys this handle, whereas the link font is created here and has to be deleted.
HCURSOR g_handCursor = NULL;

// Characters of a warning text and its caption.
const int kWarningTextCch = 512;

// Loads the hand at the first call and keeps it for later ones; where the system has no hand
// cursor the arrow takes its place, and that choice is kept too.
HCURSOR HandCursor() {
  if (g_handCursor == NULL) g_handCursor = LoadCursorW(NULL, IDC_HAND);
  if (g_handCursor == NULL) g_handCursor = LoadCursorW(NULL, IDC_ARROW);
  return g_handCursor;
}

// Sheet notification codes are negative numbers held in a UINT and count downwards, so PSN_FIRST
// is the largest value and PSN_LAST the smallest. PSN_APPLY, for example, is PSN_FIRST - 2 and
// lies between them; swapping the two comparisons would reject nearly every code.
BOOL IsPropertySheetCode(UINT code) { return code <= PSN_FIRST && code >= PSN_LAST; }

// Which value of the check a change kind replaces.
enum CheckField { kFieldPaper, kFieldSource, kFieldMedia, kFieldDuplex, kFieldBin, kFieldLayout, kFieldFeed };

// Most kinds put the proposed value itself into the field. The layout kinds use layoutMode
// instead, because their value is not the layout code that the checker weighs.
struct ChangeTarget {
  SHORT kind;
  CheckField field;
  LONG layoutMode;  // kFieldLayout: the layout the change leads to
};

// Layout modes of +0.
const LONG kLayoutPagesPerSheet = 0;
const LONG kLayoutBooklet = 1;
const LONG kLayoutPoster = 2;

// A kind without a row here is still checked, but against the current values unchanged, so a new
// kind that alters a weighed value needs a row.
const ChangeTarget kChangeTargets[] = {
    {kChangePaperSize, kFieldPaper, 0},
    {kChangeSource, kFieldSource, 0},
    {kChangeMedia, kFieldMedia, 0},
    {kChangeDuplex, kFieldDuplex, 0},
    {kChangeOutputBin, kFieldBin, 0},
    {kChangeBooklet, kFieldLayout, kLayoutBooklet},
    {kChangeManualFeed, kFieldFeed, 0},
    {kChangePoster, kFieldLayout, kLayoutPoster},
    {kChangePagesPerSheet, kFieldLayout, kLayoutPagesPerSheet},
};

// The kind and its value as the one 32-bit value the pages store.
void StoreChange(SheetContext* context, SHORT kind, SHORT value) {
  // The kind takes the low word and the value the high word: kind 1 with value 9 gives 0x00090001.
  // Going through WORD first stops a negative number from spreading its sign, so value -1 gives
  // 0xFFFF0001 and a negative kind cannot overwrite the value.
  const DWORD change = (static_cast<DWORD>(static_cast<WORD>(value)) << 16) | static_cast<WORD>(kind);
  // Four bytes are written from the address of wChangeKind on, so the two bytes behind the kind
  // must remain the place of the value in SheetContext.
  CopyMemory(&context->wChangeKind, &change, sizeof(change));
}

// Context help of one control of the table.
void ControlHelpFromTable(const PageConventions* conventions, HWND control) {
  if (conventions == NULL || control == NULL) return;
  // Zero means "not listed", so a table row with help id 0 silences its control just as a missing
  // row does.
  const LONG helpId = FindControlHelpId(conventions->helps, GetDlgCtrlID(control));
  if (helpId != 0) ShowControlHelp(helpId);
}

// The help and web-link messages that pages and dialogs share. TRUE when answered.
BOOL HandleSharedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const PageConventions* conventions,
                         INT_PTR* result) {
  // Help is answered before the context is looked up, so it also works in a window without a web
  // link or a stored context.
  switch (message) {
    case WM_HELP: {
      const HELPINFO* help = reinterpret_cast<const HELPINFO*>(lParam);
      if (help != NULL) ControlHelpFromTable(conventions, static_cast<HWND>(help->hItemHandle));
      *result = TRUE;
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      HWND control = reinterpret_cast<HWND>(wParam);
      // The link bitmap has no help of its own.
      if (control != NULL && GetDlgCtrlID(control) != PAGE_LINK_BITMAP_ID) ControlHelpFromTable(conventions, control);
      *result = TRUE;
      return TRUE;
    }
  }
  // Everything below concerns the web link only; a window that has none gets FALSE and keeps these
  // messages for itself.
  if (conventions == NULL || !conventions->hasWebLink) return FALSE;
  SheetContext* context = GetPageContext(window);
  if (context == NULL) return FALSE;
  switch (message) {
    // For this message a dialog procedure returns the brush directly, not through DWLP_MSGRESULT.
    // The null brush and the transparent mode leave the background behind the link text as it is.
    case WM_CTLCOLORSTATIC: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (control == NULL || GetDlgCtrlID(control) != PAGE_LINK_TEXT_ID) return FALSE;
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The font exists only between a refresh and the next release; without it the text is drawn
      // in the font already selected, still in the link colour.
      if (g_linkFont != NULL) SelectObject(dc, g_linkFont);
      SetTextColor(dc, PAGE_LINK_TEXT_COLOR);
      SetBkMode(dc, TRANSPARENT);
      *result = reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
      return TRUE;
    }
    case WM_SETCURSOR: {
      HWND control = reinterpret_cast<HWND>(wParam);
      const int id = control != NULL ? GetDlgCtrlID(control) : 0;
      if (id != PAGE_LINK_BITMAP_ID && id != PAGE_LINK_TEXT_ID) return FALSE;
      WCHAR url[PAGE_LINK_VALUE_CCH];
      // Without an address the message stays unanswered, so the pointer does not promise a link
      // that a click could not open.
      if (ReadPageLinkUrl(context, url, PAGE_LINK_VALUE_CCH) == 0) return FALSE;
      SetCursor(HandCursor());
      // The dialog manager takes the answer to WM_SETCURSOR from this slot. TRUE ends the
      // processing; otherwise the control would go on to set its own class cursor over the hand.
      SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
      *result = TRUE;
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id != PAGE_LINK_BITMAP_ID && id != PAGE_LINK_TEXT_ID) return FALSE;
      // RefreshWebLink enables the text only when it has both a name and an address, so the
      // enabled state serves here as the sign of a valid link. The bitmap has no such test and
      // relies on the address length below.
      if (id == PAGE_LINK_TEXT_ID && !IsWindowEnabled(GetDlgItem(window, PAGE_LINK_TEXT_ID))) return FALSE;
      WCHAR url[PAGE_LINK_VALUE_CCH];
      // Only http and https addresses are ever opened.
      if (ReadPageLinkUrl(context, url, PAGE_LINK_VALUE_CCH) > 0)
        ShellExecuteW(window, NULL, url, NULL, NULL, SW_SHOWNORMAL);
      *result = TRUE;
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

SheetContext* GetPageContext(HWND window) {
  return reinterpret_cast<SheetContext*>(GetWindowLongPtrW(window, DWLP_USER));
}

SheetContext* InitDialogCommon(HWND dialog, LPARAM lParam, BOOL asPointerRecord, const CaptionEntry* captions) {
  SheetContext* context = reinterpret_cast<SheetContext*>(lParam);
  // The record's first field must be the context pointer, because only that field is read. The
  // NULL test comes first, since lParam is dereferenced here.
  if (asPointerRecord && context != NULL) context = *reinterpret_cast<SheetContext* const*>(lParam);
  // The slot is written even for NULL, so later messages find no context and skip the work that
  // needs one.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context == NULL) return NULL;
  // This font was stored by InitPageCommon, so a dialog gets the frame's font only when a page on
  // the same context was initialised before it.
  if (context->hDialogFont != NULL) SetDialogFont(dialog, context->hDialogFont);
  if (captions != NULL) SetDialogItemTexts(dialog, captions, context->hStringLib);
  return context;
}

SheetContext* InitPageCommon(HWND page, LPARAM lParam, const CaptionEntry* captions) {
  const PROPSHEETPAGEW* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  SheetContext* context = sheetPage != NULL ? reinterpret_cast<SheetContext*>(sheetPage->lParam) : NULL;
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context == NULL) return NULL;
  // The frame's font, which every dialog the pages open applies to itself.
  context->hDialogFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(page), WM_GETFONT, 0, 0));
  SetDialogFont(page, context->hDialogFont);
  if (captions != NULL) SetDialogItemTexts(page, captions, context->hStringLib);
  return context;
}

void DisableSettingControls(HWND window, const int* controls) {
  if (controls == NULL) return;
  // The list ends at the first 0. Ids the window does not have are skipped, so a list may name
  // controls that are absent from a template.
  for (int i = 0; controls[i] != 0; i++) {
    HWND control = GetDlgItem(window, controls[i]);
    if (control != NULL) EnableWindow(control, FALSE);
  }
}

// The order matters: the page's own refresh may enable controls, so the disabling for a caller
// without permission has to come last. Nothing here enables them again.
void RefreshPage(HWND page, SheetContext* context, const PageConventions* conventions) {
  if (context == NULL || conventions == NULL) return;
  if (conventions->refresh != NULL) conventions->refresh(page, context);
  if (conventions->hasWebLink) RefreshWebLink(page, context);
  if (context->bCanChange == 0) DisableSettingControls(page, conventions->settingControls);
}

DWORD ReadPageLinkUrl(SheetContext* context, LPWSTR url, DWORD cch) {
  if (url == NULL || cch == 0) return 0;
  // The text is emptied before the remaining checks, because RefreshWebLink ignores the returned
  // length and looks only at the first character.
  url[0] = 0;
  if (context == NULL || context->pPrivate == NULL) return 0;
  // WM_COMMAND hands this result to ShellExecuteW without a further test, so the restriction to
  // web addresses has to hold at this point.
  return ReadCapabilityUrl(context->hPrinter, context->pPrivate->ModelName, PAGE_LINK_SECTION_CCH, CAP_KEY_TAB_URL,
                           url, cch);
}

void RefreshWebLink(HWND page, SheetContext* context) {
  HWND text = GetDlgItem(page, PAGE_LINK_TEXT_ID);
  HWND bitmap = GetDlgItem(page, PAGE_LINK_BITMAP_ID);
  // The font is made from the text control at the first refresh after a release, so it follows
  // whatever font that control has by then.
  if (g_linkFont == NULL && text != NULL) g_linkFont = CreateLinkFont(text);

  WCHAR capFile[CAP_PATH_CCH];
  if (context == NULL || !FindDriverCapFile(context->hPrinter, capFile, CAP_PATH_CCH)) {
    // Without a capability file the link stays hidden.
    if (text != NULL) {
      ShowWindow(text, SW_HIDE);
      EnableWindow(text, FALSE);
    }
    if (bitmap != NULL) {
      ShowWindow(bitmap, SW_HIDE);
      EnableWindow(bitmap, FALSE);
    }
    return;
  }
  LPCWSTR model = context->pPrivate->ModelName;
  WCHAR name[PAGE_LINK_VALUE_CCH];
  WCHAR url[PAGE_LINK_VALUE_CCH];
  ReadCapabilityString(capFile, model, PAGE_LINK_SECTION_CCH, CAP_KEY_TAB_LINK_NAME, name, PAGE_LINK_VALUE_CCH);
  ReadPageLinkUrl(context, url, PAGE_LINK_VALUE_CCH);
  if (text != NULL) {
    // Both parts are needed: a section with a name but no usable address leaves url empty, and the
    // text is hidden and disabled.
    const BOOL shown = name[0] != 0 && url[0] != 0;
    if (shown) SetWindowTextW(text, name);
    ShowWindow(text, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(text, shown);
  }
  if (bitmap != NULL) {
    ShowWindow(bitmap, SW_SHOW);
    EnableWindow(bitmap, TRUE);
    SendMessageW(bitmap, BBM_SETCHECK, 1, 0);
    SendMessageW(bitmap, BBM_SETBITMAP, reinterpret_cast<WPARAM>(context->hDialogLib), PAGE_LINK_BITMAP);
  }
}

void ReleaseLinkFont(void) {
  if (g_linkFont != NULL) DeleteObject(g_linkFont);
  // Clearing the handle makes repeated releases harmless, as when PSN_KILLACTIVE is followed by
  // PSN_APPLY, and tells the next refresh to create a new font.
  g_linkFont = NULL;
}

HFONT GetLinkFont(void) { return g_linkFont; }

LONG FindControlHelpId(const HelpEntry* table, LONG controlId) {
  if (table == NULL) return 0;
  for (int i = 0; table[i].controlId != HELP_TABLE_END; i++)
    if (table[i].controlId == controlId) return table[i].helpId;
  return 0;
}

void ShowPageHelp(HWND window, LONG helpId) {
  HtmlHelpW(window, GetSheetHelpFilePath(), HH_HELP_CONTEXT, static_cast<DWORD_PTR>(helpId));
}

void ShowControlHelp(LONG helpId) {
  // The help file's "popup" window type shows the topic of one control.
  WCHAR path[SHEET_HELP_PATH_CCH + 8];
  // The buffer has eight characters more than the path capacity; the suffix ">popup" takes six, so
  // it fits behind a path that fills its capacity. A longer suffix needs a larger buffer.
  CopyBoundedText(path, SHEET_HELP_PATH_CCH, GetSheetHelpFilePath(), SHEET_HELP_PATH_CCH, FALSE);
  lstrcatW(path, PAGE_POPUP_HELP_SUFFIX);
  HtmlHelpW(GetDesktopWindow(), path, HH_HELP_CONTEXT, static_cast<DWORD_PTR>(helpId));
}

BOOL HandlePageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const PageConventions* conventions,
                       INT_PTR* result) {
  INT_PTR ignored = 0;
  // The return value says whether the message was answered, *result what the page procedure
  // returns; a caller that needs only the first may pass NULL.
  if (result == NULL) result = &ignored;
  switch (message) {
    case WM_INITDIALOG:
      InitPageCommon(page, lParam, conventions != NULL ? conventions->captions : NULL);
      // The controls are filled at the first activation.
      *result = FALSE;
      return TRUE;
    // Windows also sends this message when a child window is moved or sized, so a page's refresh
    // must bear being run repeatedly. Reading the device mode anew each time shows changes made on
    // other pages.
    case WM_CHILDACTIVATE:
      RefreshPage(page, GetPageContext(page), conventions);
      *result = FALSE;
      return TRUE;
    case WM_QUERYNEWPALETTE:
      if (conventions == NULL || conventions->paletteControl == 0) return FALSE;
      SendMessageW(GetDlgItem(page, conventions->paletteControl), WM_QUERYNEWPALETTE, 0, 0);
      *result = TRUE;
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      // Notifications of the page's own controls are the page's.
      if (header == NULL || !IsPropertySheetCode(header->code)) return FALSE;
      SheetContext* context = GetPageContext(page);
      switch (header->code) {
        case PSN_APPLY:
          if (context != NULL) {
            // The flag is set before the call, so ApplySheetDevmode already sees the sheet as
            // applied.
            context->wSheetFlags |= SHEET_FLAG_APPLIED;
            ApplySheetDevmode(context, 1);
          }
          ReleaseLinkFont();
          *result = FALSE;
          return TRUE;
        case PSN_RESET:
          if (context != NULL) context->wSheetFlags &= static_cast<WORD>(~SHEET_FLAG_APPLIED);
          ReleaseLinkFont();
          *result = FALSE;
          return TRUE;
        case PSN_KILLACTIVE:
          ReleaseLinkFont();
          *result = FALSE;
          // A page whose values do not pass its check keeps the user on it.
          if (conventions != NULL && conventions->validate != NULL && context != NULL &&
              conventions->validate(page, context)) {
            // The sheet reads the answer to PSN_KILLACTIVE from this slot, and TRUE there refuses
            // the page change; the TRUE in *result makes the dialog manager use the slot.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
            *result = TRUE;
          }
          return TRUE;
        case PSN_HELP:
          ShowPageHelp(header->hwndFrom, conventions != NULL ? conventions->pageHelpId : 0);
          *result = FALSE;
          return TRUE;
      }
      *result = TRUE;
      // Sheet codes without a case above, such as PSN_SETACTIVE, count as answered too, so the
      // page's own handling does not get them.
      return TRUE;
    }
  }
  return HandleSharedMessage(page, message, wParam, lParam, conventions, result);
}

BOOL HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                         const PageConventions* conventions, INT_PTR* result) {
  INT_PTR ignored = 0;
  // WM_INITDIALOG is not handled on this path; a dialog calls InitDialogCommon itself, since only
  // it knows the form of its lParam.
  return HandleSharedMessage(dialog, message, wParam, lParam, conventions, result != NULL ? result : &ignored);
}

INT_PTR OpenPageDialog(HWND owner, SheetContext* context, UINT templateId, DLGPROC procedure, LPARAM param) {
  if (context == NULL) return 0;
  return LocalizedDialogBoxParam(context->hDriverInstance, context->hDialogLib, templateId, owner, procedure, param);
}

int ShowPageWarning(HWND owner, SheetContext* context, UINT textId, UINT buttons) {
  WCHAR text[kWarningTextCch];
  WCHAR caption[kWarningTextCch];
  HMODULE strings = context != NULL ? context->hStringLib : NULL;
  // A text that cannot be loaded becomes empty and the box still appears, so the caller gets a
  // real answer from the user.
  if (LoadLocalizedString(strings, textId, text, kWarningTextCch) == 0) text[0] = 0;
  if (LoadLocalizedString(strings, PAGE_WARNING_CAPTION, caption, kWarningTextCch) == 0) caption[0] = 0;
  return MessageBoxW(owner, text, caption, buttons | MB_ICONWARNING);
}

void ReadPageCheckValues(const SheetContext* context, PageCheckValues* values) {
  // Without a device mode the record stays all zero, never uninitialised; CheckPageChange then
  // refuses on its own test of the context.
  ZeroMemory(values, sizeof(*values));
  if (context == NULL || context->pdmCurrent == NULL) return;
  const DEVMODEW& pub = context->pdmCurrent->Public;
  const PrivateDevmode& priv = context->pdmCurrent->Private;
  values->paperId = pub.dmPaperSize;
  values->fitPaperId = static_cast<SHORT>(priv.FitOutputPaper);
  values->source = static_cast<WORD>(pub.dmDefaultSource);
  values->media = priv.MediaType;
  values->duplex = pub.dmDuplex;
  values->outputBin = priv.OutputBin;
  values->layoutMode = priv.FinishingMode;
  values->options = priv.InstalledOptions;
  values->feedFlags = priv.PaperCheckFlags;
  values->finishing = priv.FinishingFlags;
}

int CheckPageChange(HWND page, SheetContext* context, SHORT kind, SHORT value, const PageCheckValues* values) {
  if (context == NULL || context->pdmCurrent == NULL || values == NULL) return 0;
  // The change is stored before the check, so it is already in the context while the checker and
  // its dialog run.
  StoreChange(context, kind, value);
  const SHORT row = GetPaperRowIndex(context, values->paperId, values->fitPaperId);
  return CheckOptionConflicts(page, context, row, values->source, values->media, values->duplex, values->outputBin,
                              values->layoutMode, values->options, values->feedFlags, values->finishing);
}

// Works on a copy: paper kind 1 with value 9 sets only paperId to 9 and leaves the other fields
// current. The proposed value is not written to the device mode here, so the caller stores it
// after an answer of 1.
int ProposePageChange(HWND page, SheetContext* context, SHORT kind, SHORT value) {
  PageCheckValues values;
  ReadPageCheckValues(context, &values);
  for (const ChangeTarget& target : kChangeTargets) {
    if (target.kind != kind) continue;
    switch (target.field) {
      case kFieldPaper: values.paperId = value; break;
      case kFieldSource: values.source = static_cast<WORD>(value); break;
      case kFieldMedia: values.media = value; break;
      case kFieldDuplex: values.duplex = value; break;
      case kFieldBin: values.outputBin = value; break;
      // The layout comes from the table row: a poster change weighs layout 2 whatever its value
      // is, while the value itself still goes into the stored change.
      case kFieldLayout: values.layoutMode = target.layoutMode; break;
      case kFieldFeed: values.feedFlags = static_cast<WORD>(value); break;
    }
  }
  return CheckPageChange(page, context, kind, value, &values);
}

int ProposeExclusiveChange(HWND page, SheetContext* context, SHORT kind, WORD a, WORD b) {
  if (context == NULL || context->pdmCurrent == NULL) return 0;
  // The value half is stored as 0, because the two options reach the checker as a and b.
  StoreChange(context, kind, 0);
  return CheckExclusiveOptions(page, context, a, b);
}

void ReportPageChange(HWND page, SheetContext*) { NotifyPageChanged(page); }

BOOL IsSettingNotification(HWND control, WORD code) {
  WCHAR className[16];
  // Sixteen characters are enough: a longer class name is cut to 15 and cannot equal the eight of
  // "ComboBox". Opening or closing a combo list thus returns FALSE, while a NULL control or
  // another class returns TRUE for any code.
  if (control != NULL && GetClassNameW(control, className, 16) > 0 && lstrcmpiW(className, TEXT("ComboBox")) == 0)
    return code == CBN_SELCHANGE;
  return TRUE;
}
