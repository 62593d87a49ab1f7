#include "user/window.h"
namespace platform::user {
bool IsPropertySheet(HWND) { return false; }
bool SheetUserSelectPage(HWND, int, const std::u16string&, std::string* why) { *why = "no sheet"; return false; }
}
