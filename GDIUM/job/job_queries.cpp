// Job queries shared by the job header and the page set-ups (see job_queries.h).
#include "job/job_queries.h"

namespace {

const DEVMODEW& Pub(const RenderDevice* device) { return device->devmode.Public; }
const PrivateDevmode& Priv(const RenderDevice* device) { return device->devmode.Private; }

struct TrayMedia {
  LPCSTR mediaKeyword;
  LPCSTR weightKeyword;
  LPCSTR mediaName;
};

// By media number 0..32 for a paper fed from a tray; numbers outside have no keywords.
constexpr TrayMedia kTrayMedia[] = {
    {nullptr, nullptr, ""},                       // 0
    {"PLAIN\n", "LIGHT\n", "Plain"},              // 1
    {"PLAIN\n", "MEDIUMLIGHT\n", "Plain"},        // 2
    {"PLAIN\n", "MEDIUM\n", "Plain"},             // 3
    {"PLAIN\n", "MEDIUMHEAVY\n", "Plain"},        // 4
    {"PLAIN\n", "HEAVY\n", "Plain"},              // 5
    {"TRANSPARENCY\n", nullptr, "Transparency"},  // 6
    {"PLAIN\n", "ULTRAHEAVY\n", "Plain"},         // 7
    {nullptr, nullptr, ""},                       // 8
    {"LABELS\n", "HEAVY\n", "Labels"},            // 9
    {"LABELS\n", "ULTRAHEAVY\n", "Labels"},       // 10
    {"GLOSSY\n", nullptr, "Glossy"},              // 11
    {"PLAIN\n", "ULTRAHEAVY2\n", "Plain"},        // 12
    {"PLAIN\n", "ULTRAHEAVY3\n", "Plain"},        // 13
    {nullptr, nullptr, ""},                       // 14
    {nullptr, nullptr, ""},                       // 15
    {nullptr, nullptr, ""},                       // 16
    {nullptr, nullptr, ""},                       // 17
    {nullptr, nullptr, ""},                       // 18
    {"USERTYPE1\n", nullptr, ""},                 // 19
    {"USERTYPE2\n", nullptr, ""},                 // 20
    {"USERTYPE3\n", nullptr, ""},                 // 21
    {"USERTYPE4\n", nullptr, ""},                 // 22
    {"USERTYPE5\n", nullptr, ""},                 // 23
    {"GLOSSY1\n", "MEDIUM\n", "Glossy"},          // 24
    {"GLOSSY1\n", "ULTRAHEAVY\n", "Glossy"},      // 25
    {"GLOSSY1\n", "HEAVY\n", "Glossy"},           // 26
    {"PLAIN\n", "ULTRAHEAVY4\n", "Plain"},        // 27
    {"USERTYPE6\n", nullptr, ""},                 // 28
    {"USERTYPE7\n", nullptr, ""},                 // 29
    {"USERTYPE8\n", nullptr, ""},                 // 30
    {"USERTYPE9\n", nullptr, ""},                 // 31
    {"USERTYPE10\n", nullptr, ""},                // 32
};

// Media names of the paper types 512..520 chosen instead of a tray.
constexpr LPCSTR kPaperTypeNames[] = {"Plain",  "Letterhead", "Transparency", "Labels", "Bond",
                                      "Recycled", "Card Stock", "Rough",        "Glossy"};
constexpr LONG kPaperTypeFirst = 512;
constexpr LONG kKindPaperType = 7;

bool IsTraySource(LONG source) { return source == 1 || source == 4 || (source >= SOURCE_ID_TRAY1 && source <= SOURCE_ID_TRAY7); }

LONG PclSourceOfKind(LONG kind, LONG manualFlag) {
  switch (kind) {
    case 1: return 1;
    case 4: return manualFlag != 0 ? 2 : 4;
    case SOURCE_ID_TRAY1:
    case SOURCE_ID_TRAY1_FEED2: return 4;
    case SOURCE_ID_TRAY3: return 5;
    case SOURCE_ID_TRAY5: return 20;
    case SOURCE_ID_TRAY6: return 21;
    case SOURCE_ID_TRAY7: return 22;
    default: return 7;
  }
}

}  // namespace

void GetMediaKeywords(LONG source, LONG media, LONG manualFlag, MediaKeywords* out, const RenderDevice* device) {
  if (out == nullptr) return;
  out->kind = source;
  out->mediaKeyword = nullptr;
  out->weightKeyword = nullptr;
  out->mediaName = "";
  if (IsTraySource(source)) {
    if (media >= 0 && media < static_cast<LONG>(sizeof(kTrayMedia) / sizeof(kTrayMedia[0]))) {
      out->mediaKeyword = kTrayMedia[media].mediaKeyword;
      out->weightKeyword = kTrayMedia[media].weightKeyword;
      out->mediaName = kTrayMedia[media].mediaName;
    }
  } else if (source >= kPaperTypeFirst &&
             source < kPaperTypeFirst + static_cast<LONG>(sizeof(kPaperTypeNames) / sizeof(kPaperTypeNames[0]))) {
    out->kind = kKindPaperType;
    out->mediaName = kPaperTypeNames[source - kPaperTypeFirst];
  } else if (source >= 521 && source <= 523 && device != nullptr && device->envModeFlag != 0) {
    out->kind = kKindPaperType;
  }
  out->pclSource = PclSourceOfKind(out->kind, manualFlag);
}

int IsCoverPage(const RenderDevice* device) {
  if (device == nullptr) return 0;
  const PrivateDevmode& priv = Priv(device);
  if (priv.CoverPrint == 0) return 0;
  const LONG page = static_cast<LONG>(device->pageCount);
  const bool booklet = priv.FinishingMode == 1;
  if (booklet && (priv.BookletFlags & kBookletReverse) != 0) {
    // A reverse booklet: the covers are the last sheet's pages.
    const LONG n = priv.BookletCapsFlag & 0xFFFF;
    const LONG sheets = (priv.BookletFlags & kBookletTwoPerHalf) != 0 ? ((n + 7) >> 2) & 0x3FFE : ((n + 3) >> 1) & 0x7FFE;
    return page == sheets - 1 || page == sheets - 2 ? 1 : 0;
  }
  if (booklet || Pub(device).dmDuplex != DMDUP_SIMPLEX) return page == 0 || page == 1 ? 1 : 0;
  return page == 0 ? 1 : 0;
}
