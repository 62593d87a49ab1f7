// What every merged device mode must satisfy, whatever came in: the identity values, texts that end
// inside their fields, every value inside the range its merge rule keeps, the words that follow
// other words (the N-up grid, the poster sheets, the colour words derived from the colour
// options, the words the model dictates) and vector output.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/devmode_model.h"
#include "model/devmode_validate.h"
#include "model/model_defaults.h"
#include "model/model_queries.h"
#include "model/paper_queries.h"

namespace devmode_testing {

class Violations {
 public:
  void Expect(bool ok, const std::string& what) {
    if (!ok) list_.push_back(what);
  }
  template <typename T>
  void In(T value, long long low, long long high, const char* name) {
    Expect(value >= low && value <= high, std::string(name) + " = " + std::to_string(value));
  }
  template <typename T>
  void Mask(T value, unsigned long long allowed, const char* name) {
    Expect((static_cast<unsigned long long>(value) & ~allowed) == 0, std::string(name) + " = " + std::to_string(value));
  }
  const std::vector<std::string>& list() const { return list_; }
  std::string Text() const {
    std::string text;
    for (const std::string& v : list_) text += v + "; ";
    return text;
  }

 private:
  std::vector<std::string> list_;
};

template <typename T, size_t N>
bool EndsInside(const T (&field)[N]) {
  for (size_t i = 0; i < N; i++) {
    if (field[i] == 0) return true;
  }
  return false;
}

#define DEVMODE_IN(v, lo, hi) out.In((v), (lo), (hi), #v)
#define DEVMODE_MASK(v, m) out.Mask((v), (m), #v)

inline Violations CheckMerged(const DriverDevmode& d, const ModelInfo* info, const ModelDefaults& md,
                              DevmodeBuild build) {
  Violations out;
  const DEVMODEW& pub = d.Public;
  const PrivateDevmode& p = d.Private;

  out.Expect(pub.dmSpecVersion == 0x0401 && pub.dmDriverVersion == 0x0500 && pub.dmSize == 220 &&
                 pub.dmDriverExtra == 4136,
             "identity");
  out.Expect(EndsInside(pub.dmDeviceName), "dmDeviceName ends");
  out.Expect(EndsInside(p.ModelName) && EndsInside(p.WatermarkName) && EndsInside(p.WatermarkText) &&
                 EndsInside(p.WatermarkFace) && EndsInside(p.JobName) && EndsInside(p.JobNameSaved) &&
                 EndsInside(p.FavoriteName) && EndsInside(p.EfiCustom1) && EndsInside(p.EfiCustom2) &&
                 EndsInside(p.EfiDeptPassword) && EndsInside(p.EfiCustom3) && EndsInside(p.ValCodePass) &&
                 EndsInside(p.UAUserName) && EndsInside(p.UAPassword) && EndsInside(p.ApplicationName) &&
                 EndsInside(p.ValCodePasswordScrambled),
             "a text runs past its field");

  // Public fields.
  DEVMODE_IN(pub.dmOrientation, 1, 2);
  DEVMODE_IN(pub.dmCopies, 1, 999);
  DEVMODE_IN(pub.dmDuplex, 1, 3);
  DEVMODE_IN(pub.dmColor, 1, 2);
  DEVMODE_IN(pub.dmTTOption, 1, 4);
  DEVMODE_IN(pub.dmCollate, 0, 1);
  DEVMODE_IN(pub.dmScale, 1, 400);
  out.Expect((pub.dmPrintQuality >= -4 && pub.dmPrintQuality <= -1) || pub.dmPrintQuality == 300 ||
                 pub.dmPrintQuality == 600 || pub.dmPrintQuality == 1200,
             "dmPrintQuality = " + std::to_string(pub.dmPrintQuality));
  out.Expect(((pub.dmFields & DM_PRINTQUALITY) != 0) == (p.APQuality == 0), "DM_PRINTQUALITY follows APQuality");
  const DWORD sizeBits = DM_PAPERWIDTH | DM_PAPERLENGTH;
  out.Expect((pub.dmFields & sizeBits) == (pub.dmPaperSize == 256 ? sizeBits : 0), "size bits follow paper 256");
  if (pub.dmPaperSize == 256) {
    const PaperSizeLimits* limits = GetCustomPaperLimits(info);
    out.Expect(limits != nullptr && pub.dmPaperWidth >= limits->minWidthMm &&
                   pub.dmPaperWidth <= limits->maxWidthMm && pub.dmPaperLength >= limits->minLengthMm &&
                   pub.dmPaperLength <= limits->maxLengthMm,
               "custom size inside the limits");
  }

  // Layout.
  DEVMODE_IN(p.FinishingMode, 0, 2);
  DEVMODE_IN(p.MultiPage, 0, 6);
  static const LONG grids[7][3] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4}};
  BOOL longPaper = IsLongPaper(info, pub.dmPaperSize) ||
                   (build == DEVMODE_BUILD_RENDERER && pub.dmPaperSize == 278);
  if (p.MultiPage >= 0 && p.MultiPage <= 6) {
    const LONG* g = grids[p.MultiPage];
    bool followsChoice = p.PagesPerSheet == g[0] && p.NupColumns == g[1] && p.NupRows == g[2];
    bool longReset = p.PagesPerSheet == 1 && p.NupColumns == 1 && p.NupRows == 1;
    out.Expect(followsChoice || (longPaper && longReset), "N-up grid follows MultiPage");
  }
  DEVMODE_MASK(p.NupOrder, 0x000F000F);
  DEVMODE_IN(p.PageBorder, 0, 5);
  out.Expect((p.LongPaperFlags & 1) == ((pub.dmPaperSize == 278 || (pub.dmPaperSize >= 617 && pub.dmPaperSize <= 655)) ? 1u : 0u),
             "LongPaperFlags bit 0");
  out.Expect(p.Signature == -1 || (p.Signature >= 1 && p.Signature <= 4), "Signature");
  out.Expect((p.BookletFlags & 0x3FFFFF08u) == 0, "BookletFlags");
  DEVMODE_MASK(p.FitFlags, 0x13);
  DEVMODE_IN(p.Enlarge, 0, 3);
  if (p.Enlarge >= 0 && p.Enlarge <= 3) {
    static const LONG sheets[4] = {2, 4, 9, -1};
    out.Expect(p.PosterSheets == sheets[p.Enlarge], "PosterSheets follows Enlarge");
  }
  DEVMODE_IN(p.PosterColumns, 0, 4);
  DEVMODE_IN(p.PosterRows, 0, 4);
  DEVMODE_MASK(p.PosterFlags, 0xF);
  DEVMODE_IN(p.RegistMarkColor, 0, 0xFFFFFF);
  DEVMODE_IN(p.OverlapWidth, 0, 200);

  // Renderer words and raster options.
  DEVMODE_IN(p.ReducedCaps, 0, 1);
  DEVMODE_IN(p.ManualDuplex, 0, 1);
  out.Expect((p.DitherPattern & 0xFF) <= 3 && ((p.DitherPattern >> 8) <= 5 || (p.DitherPattern >> 8) >= 0xFD),
             "DitherPattern");
  DEVMODE_IN(p.Darkness, -50, 50);
  DEVMODE_IN(p.Contrast, -50, 50);
  DEVMODE_MASK(p.RenderFlags, 0x7);
  DEVMODE_IN(p.StartPageMode, 0, 4);
  out.Expect(p.DitherTurn == 0, "DitherTurn");
  DEVMODE_MASK(p.ToneFlags, 0x3);
  DEVMODE_IN(p.JobModeWord, 0, 2);
  DEVMODE_IN(p.ScaleIndex, -1, 6);
  DEVMODE_IN(p.PatternScale, 0, 4);
  out.Expect(p.Reserved228 == 1 && p.Reserved248 == 0, "reserved words 228 and 248");
  DEVMODE_IN(p.LowResOption, 0, 1);
  DEVMODE_IN(p.JobLevelWord, 0, 2);
  DEVMODE_IN(p.PrintDensity, 0, 4);
  DEVMODE_IN(p.MediaType, 0, 255);
  DEVMODE_IN(p.SetupFlag, 0, 1);
  out.Expect((p.ImageOptionWord & 0xFF) <= 3 && (p.ImageOptionWord >> 8) <= 1, "ImageOptionWord");
  DEVMODE_IN(p.TonerSave, 0, 2);
  out.Expect(p.WatermarkFlags == 0 || p.WatermarkFlags == 1 || p.WatermarkFlags == 0x8000 || (p.WatermarkFlags & 2) != 0,
             "WatermarkFlags");
  DEVMODE_IN(p.Reserved574, 0, 3);
  DEVMODE_IN(p.OffsetX, 0, 300);
  DEVMODE_IN(p.OffsetY, 0, 300);
  DEVMODE_IN(p.LandDirect, 0, 1);
  out.Expect(p.RenderMode == 0, "RenderMode is 0 after a merge");
  DEVMODE_IN(p.UsePrinterFont, 0, 1);

  // Binding, colour, job and finishing.
  DEVMODE_IN(p.BindingMargin, 0, 300);
  DEVMODE_IN(p.BindingMarginNup, 0, 300);
  DEVMODE_IN(p.BindingMarginBooklet, 0, 300);
  DEVMODE_IN(p.ColorMode, 0, 1);
  DEVMODE_IN(p.BlackFinish, 0, 2);
  DEVMODE_IN(p.ColorImageSmooth, 0, 1);
  DEVMODE_IN(p.ColorChoiceWord, 0, 1);
  DEVMODE_IN(p.Halftone, 0, 2);
  DEVMODE_IN(p.ColorSubMode, 0, 2);
  DEVMODE_IN(p.ColorAdjustMode, 0, 3);
  DEVMODE_IN(p.ColorAdjustOpt, 0, 5);
  DEVMODE_IN(p.ColorSettingList, 0, 1);
  DEVMODE_IN(p.ColorSettingId, 0, 100);
  DEVMODE_IN(p.ColorDarkness, -100, 100);
  DEVMODE_IN(p.ColorContrast, -100, 100);
  DEVMODE_IN(p.ScaleByRenderer, 0, 1);
  DEVMODE_IN(p.SetupFlag2, 0, 1);
  DEVMODE_IN(p.JobType, 0, 2);
  out.Expect(p.OutputBin == 0 || p.OutputBin == 1 || p.OutputBin == 17 || p.OutputBin == 18, "OutputBin");
  DEVMODE_MASK(p.InstalledOptions, 0xB);
  DEVMODE_IN(p.QualityCode, -4, -1);
  DEVMODE_MASK(p.SourceOption, 0x107);
  DEVMODE_IN(p.ColorKind, 0, 4);
  DEVMODE_MASK(p.JobTypeOption, 0xF);
  DEVMODE_IN(p.OverlayMode, 0, 2);
  DEVMODE_IN(p.ColorFlag, 0, 1);
  DEVMODE_IN(p.Collate, 0, 1);
  DEVMODE_IN(p.ColorProcessMode, 0, 3);
  DEVMODE_IN(p.ImageThinOut, 33, 100);
  DEVMODE_IN(p.PortDirect, 0, 1);
  DEVMODE_MASK(p.DetailFlags, 0x88F9);
  DEVMODE_MASK(p.ColorOptionFlags, 0x1137);
  DEVMODE_IN(p.AdvancedCount, 0, 999);
  DEVMODE_MASK(p.OverPrint, 0x3);
  out.Expect((p.FinishingFlags & 0xFF88E80Eu) == 0, "FinishingFlags");
  if ((p.InstalledOptions & 1) == 0) out.Expect(p.FinishingFlags == 0, "no finishing without a finisher");
  if (p.PunchUnit == 0) out.Expect((p.FinishingFlags >> 16) == 0 && p.PunchHoles == 0, "no punching without a punch unit");
  DEVMODE_MASK(p.NoticeFlags, 0x3);
  DEVMODE_IN(p.CompressionLevel, 0, 9);
  out.Expect(p.CompressionMode == md.CompressionMethod, "CompressionMode from the model");
  if (p.ColorMode == 1) out.Expect(p.ColorKindSaved == p.ColorKind && p.ColorSubModeSaved == p.ColorSubMode, "saved colour choice");
  DEVMODE_IN(p.ColorKindSaved, 0, 4);
  DEVMODE_IN(p.ColorSubModeSaved, 0, 2);
  if (build == DEVMODE_BUILD_INTERFACE) {
    bool matching = p.ColorMode != 0 && p.ColorKind == 1 && (p.ColorAdjustMode == 1 || p.ColorAdjustMode == 3);
    if (!matching) out.Expect(p.ColorMatchLength1 == 0 && p.ColorMatchLength2 == 0, "no colour-matching blocks");
    out.Expect(p.DisableFontAlias == static_cast<DWORD>(md.UDbDisableFontAlias) && p.PatternSize == md.UDPatternSize,
               "font alias and pattern size from the model");
  }

  // Super-long paper, validation code, authentication and the rest.
  out.Expect(p.CMYDensity == 0 || p.CMYDensity == 16 || p.CMYDensity == 17 || p.CMYDensity == 18, "CMYDensity");
  DEVMODE_IN(p.PaperCut, 0, 1);
  DEVMODE_IN(p.SLPPrtMode, 0, 1);
  DEVMODE_IN(p.SLPAdjMode, 0, 2);
  DEVMODE_IN(p.SLPStart, -32768, 32767);
  DEVMODE_IN(p.SLPCut, 0, 32767);
  DEVMODE_IN(p.EffPaperCut, 0, 1);
  DEVMODE_IN(p.EffSLPPrtMode, 0, 1);
  DEVMODE_IN(p.EffSLPAdjMode, 0, 2);
  DEVMODE_IN(p.EffSLPStart, -31575, 33960);
  DEVMODE_IN(p.EffSLPCut, 0, 32767);
  DEVMODE_IN(p.SLPCutFly, 0, 1);
  DEVMODE_IN(p.EffSLPCutFly, 0, 1);
  DEVMODE_IN(p.SLPPrtRgnOff, 0, 1);
  DEVMODE_IN(p.APQuality, 0, 1);
  DEVMODE_IN(p.ValCode, 0, 1);
  DEVMODE_IN(p.ValCodeDel, 0, 1);
  DEVMODE_IN(p.ValCodeCustom1, 0, 1);
  DEVMODE_IN(p.ValCodeCustom2, 0, 1);
  DEVMODE_IN(p.ValCodeCustom3, 0, 1);
  DEVMODE_IN(p.ValCodeDensity, 0, 16);
  DEVMODE_IN(p.ValCodeRegions, 0, 1);
  DEVMODE_IN(p.ValCodeOffLev, 0, 2);
  DEVMODE_IN(p.ValCodeLite, 0, 1);
  DEVMODE_IN(p.ValCodeAccess, 0, 1);
  DEVMODE_IN(p.ValCodeType, 0, 1);
  DEVMODE_IN(p.ValCodeAnswer, 0, 1);
  out.Expect(p.JobTypeReset == 0, "JobTypeReset");
  DEVMODE_IN(p.ZazezIzova, 0, 1);
  DEVMODE_IN(p.Reserved2570, 0, 1);
  DEVMODE_IN(p.ColorDensity, 0, 1);
  DEVMODE_IN(p.AutoColorBkMode, 0, 3);
  DEVMODE_IN(p.MonoStupDlg, 0, 1);
  DEVMODE_IN(p.CustomSizeMaxNum, 32, 200);
  DEVMODE_IN(p.UAUseWinLogin, 0, 1);
  DEVMODE_IN(p.UAGuest, 0, 1);
  DEVMODE_IN(p.UASaveUserInfo, 0, 1);
  DEVMODE_IN(p.UALoginOption, 0, 1);
  DEVMODE_IN(p.FixWMK, 0, 1);

  // The derived colour words are those the rule computes.
  DriverDevmode again = d;
  UpdateDevmodeColorFinishFor(&again.Private, &md);
  out.Expect(std::memcmp(&again, &d, sizeof(d)) == 0, "derived colour words");
  return out;
}

#undef DEVMODE_IN
#undef DEVMODE_MASK

}  // namespace devmode_testing
