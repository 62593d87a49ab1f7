// The common dialogs: file open and save, and colour, answered by the scripted user
// (scripted_user.h). A file answer is checked as the dialog would (a file that must exist, a
// buffer that must hold it), gets the default extension when it has none, and fills the offsets
// of the record; a colour answer becomes rgbResult.
#include <commdlg.h>

#include <string>

#include "user/scripted_user.h"

namespace {

thread_local DWORD t_lastError = 0;

BOOL AskFile(LPOPENFILENAMEW ofn, const char* kind) {
  t_lastError = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  std::u16string file;
  if (!platform::user::TakeCommonDialogAnswer(kind, &file, nullptr) || file.empty()) return FALSE;
  // A name without an extension gets the default one.
  const size_t slash = file.find_last_of(u"\\/");
  const size_t name = slash == std::u16string::npos ? 0 : slash + 1;
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt && file.find(u'.', name) == std::u16string::npos)
    file += u"." + std::u16string(ofn->lpstrDefExt);
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && GetFileAttributesW(reinterpret_cast<LPCWSTR>(file.c_str())) == INVALID_FILE_ATTRIBUTES)
    return FALSE;  // a person cannot pick a file that is not there
  if (file.size() + 1 > ofn->nMaxFile) {
    // Windows reports the size needed in the first word of the buffer.
    if (ofn->nMaxFile >= 2) reinterpret_cast<WORD*>(ofn->lpstrFile)[0] = static_cast<WORD>(file.size() + 1);
    t_lastError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::copy(file.begin(), file.end(), ofn->lpstrFile);
  ofn->lpstrFile[file.size()] = 0;
  ofn->nFileOffset = static_cast<WORD>(name);
  const size_t dot = file.find_last_of(u'.');
  ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= name ? dot + 1 : file.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::u16string title = file.substr(name).substr(0, ofn->nMaxFileTitle - 1);
    std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[title.size()] = 0;
  }
  return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return AskFile(lpofn, "open"); }
extern "C" BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return AskFile(lpofn, "save"); }

extern "C" BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc) {
  t_lastError = 0;
  if (!lpcc || lpcc->lStructSize != sizeof(CHOOSECOLORW)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!lpcc->lpCustColors) {
    t_lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  COLORREF color = lpcc->rgbResult;
  if (!platform::user::TakeCommonDialogAnswer("color", nullptr, &color)) return FALSE;
  lpcc->rgbResult = color & 0x00FFFFFF;
  return TRUE;
}

extern "C" DWORD WINAPI CommDlgExtendedError(void) { return t_lastError; }
