// Icons drawn with DrawIconEx: the colour where the mask is opaque, the destination left as it
// was where it is transparent.
#include <gtest/gtest.h>

#include "test_libraries.h"
#include "user_dialog_ids.h"
#include "windows.h"

using testing_support::TestMachine;

TEST(Icons, DrawIconExKeepsTheTransparentPixels) {
  TestMachine machine;
  HMODULE module = LoadLibraryW(test_libraries::InstallDriverFile(machine, "KTESTDLG.DLL").c_str());
  ASSERT_NE(module, nullptr);
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(IDI_DIALOG_ICON));
  ASSERT_NE(icon, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 20, -20, 1, 32, 0, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 20, 20};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  ASSERT_TRUE(DrawIconEx(dc, 2, 2, icon, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));     // outside
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));     // the icon's transparent corner (top left)
  EXPECT_EQ(GetPixel(dc, 2 + 8, 2 + 0), RGB(0, 0, 0));        // its black frame
  EXPECT_EQ(GetPixel(dc, 2 + 3, 2 + 3), RGB(0, 0, 200));      // blue top half
  EXPECT_EQ(GetPixel(dc, 2 + 3, 2 + 12), RGB(200, 80, 0));    // orange bottom half
  EXPECT_EQ(GetPixel(dc, 2 + 7, 2 + 7), RGB(255, 255, 255));  // white middle
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteObject(green);
  DeleteDC(dc);
  FreeLibrary(module);
}
