// The dialog font and the dialog base units measured from it, as Windows measures them: the
// average width of the 52 letters of the alphabet, rounded ((cx / 26 + 1) / 2), and the font's
// character height. The template's point size is at 96 dpi; "MS Shell Dlg" and the other
// Windows faces are mapped by GDI's font mapper (DejaVu Sans here).
#include "kernel/resources.h"
#include "user/window.h"

namespace platform::user {

HFONT CreateDialogFont(const DialogTemplate& t) {
  int height = -MulDiv(t.pointSize ? t.pointSize : 8, 96, 72);
  int weight = t.weight ? t.weight : FW_NORMAL;
  return CreateFontW(height, 0, 0, 0, weight, t.italic, FALSE, FALSE, t.charset ? t.charset : DEFAULT_CHARSET, 0, 0, 0,
                     0, t.typeface.c_str());
}

void MeasureDialogFont(HFONT font, int* baseX, int* baseY) {
  *baseX = 6;
  *baseY = 13;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  SIZE size{};
  static const WCHAR kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  if (GetTextMetricsW(dc, &tm) && GetTextExtentPoint32W(dc, kAlphabet, 52, &size) && size.cx > 0) {
    *baseX = (size.cx / 26 + 1) / 2;
    *baseY = tm.tmHeight;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
}

}  // namespace platform::user
