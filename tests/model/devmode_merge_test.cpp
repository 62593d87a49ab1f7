// Merging device modes from outside into the defaults of the sample models, in both builds: one
// table of cases per group of merge steps, device modes of other drivers, other models, older
// versions and of every size, and garbage. Every caller device mode lies in a heap block of
// exactly the size it states, so that the sanitizer build catches a read past it, and every
// result is checked against the rules a merged device mode keeps (devmode_checks.h).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "model/devmode_checks.h"
#include "model/devmode_fixture.h"
#include "model/devmode_merge.h"
#include "model/devmode_validate.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"

namespace {

using devmode_testing::BuildName;
using devmode_testing::CallerDevmode;
using devmode_testing::CheckMerged;
using devmode_testing::kBuilds;
using devmode_testing::kSampleColourModel;
using devmode_testing::kSampleSmallModel;
using sample_models::Narrow;

// Fields of an incoming device mode that mark the request.
const DWORD kAllFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE |
                         DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX |
                         DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_BITSPERPEL;

// One merge: the incoming device mode starts as the defaults of inModel (the model itself when
// NULL) with dmFields 0, prepare changes it (sizes included), and check looks at the result.
struct MergeCase {
  const char* name;
  void (*prepare)(DriverDevmode& in);
  void (*check)(const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild build);
  const char16_t* model = kSampleColourModel;
  const char16_t* inModel = nullptr;
};

class DevmodeMerge : public devmode_testing::DevmodeMachine {
 protected:
  // Merges `in` (its first dmSize + dmDriverExtra bytes, zero beyond 4356) into fresh defaults.
  DriverDevmode Merge(const char16_t* model, const DriverDevmode& in, DevmodeBuild build) {
    DriverDevmode cur = Defaults(model, build);
    CallerDevmode caller(in, in.Public.dmSize, in.Public.dmDriverExtra);
    const std::string before(reinterpret_cast<const char*>(caller.bytes()), caller.size());
    EXPECT_EQ(MergeDevmodeBounded(&cur, caller.devmode(), DEVMODE_STATED_SIZE, build), 1);
    EXPECT_EQ(std::memcmp(before.data(), caller.bytes(), caller.size()), 0) << "in was changed";
    ExpectValid(cur, model, build);
    return cur;
  }

  void ExpectValid(const DriverDevmode& d, const char16_t* model, DevmodeBuild build) {
    devmode_testing::Violations v = CheckMerged(d, FindDevmodeModel(model, build), Record(model)->Defaults, build);
    EXPECT_TRUE(v.list().empty()) << v.Text();
  }

  void Run(const MergeCase* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
      const MergeCase& c = cases[i];
      for (DevmodeBuild build : kBuilds) {
        SCOPED_TRACE(std::string(c.name) + ", " + BuildName(build));
        DriverDevmode in = Defaults(c.inModel != nullptr ? c.inModel : c.model, build);
        in.Public.dmFields = 0;
        c.prepare(in);
        DriverDevmode cur = Defaults(c.model, build);
        DriverDevmode out = Merge(c.model, in, build);
        c.check(out, cur, build);
      }
    }
  }

  template <size_t N>
  void Run(const MergeCase (&cases)[N]) {
    Run(cases, N);
  }
};

bool SamePrivate(const DriverDevmode& a, const DriverDevmode& b, size_t from, size_t to) {
  return std::memcmp(reinterpret_cast<const BYTE*>(&a.Private) + from,
                     reinterpret_cast<const BYTE*>(&b.Private) + from, to - from) == 0;
}

// ---- Identity: whose private block is taken over, and the version stamps --------------------

const MergeCase kIdentityCases[] = {
    {"own device mode: its private block and stamp travel",
     [](DriverDevmode& in) {
       in.Private.FinishingMode = 2;
       in.Private.JobPin = 1234;
       const WORD stamp[6] = {12, 4, 8, 4, 0, 0};
       std::memcpy(in.Private.DataFileVersionStamp, stamp, sizeof(stamp));
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.FinishingMode, 2);
       EXPECT_EQ(out.Private.JobPin, 1234u);
       EXPECT_EQ(out.Private.DataFileVersionStamp[0], 12);
       EXPECT_EQ(out.Private.DataFileVersionStamp[2], 8);
     }},
    {"a private part of 659 bytes is foreign",
     [](DriverDevmode& in) {
       in.Private.FinishingMode = 2;
       in.Public.dmDriverExtra = 659;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.FinishingMode, 0); }},
    {"a private part of 660 bytes replaces the first 660 bytes",
     [](DriverDevmode& in) {
       in.Private.FinishingMode = 2;
       in.Private.TonerSave = 2;
       in.Private.JobPin = 1234;  // behind the 660 bytes: cut off
       in.Public.dmDriverExtra = 660;
     },
     [](const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild) {
       EXPECT_EQ(out.Private.FinishingMode, 2);
       EXPECT_EQ(out.Private.TonerSave, 2);
       EXPECT_EQ(out.Private.JobPin, 0u);
       EXPECT_EQ(out.Private.MaxPageLength, cur.Private.MaxPageLength);
     }},
    {"an oversized private part gives its first 4136 bytes",
     [](DriverDevmode& in) {
       in.Private.JobPin = 4321;
       in.Private.AccessControlText2[70] = 'x';
       in.Public.dmDriverExtra = 5000;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.JobPin, 4321u);
       EXPECT_EQ(out.Private.AccessControlText2[70], 'x');
     }},
    {"another dmSpecVersion is foreign",
     [](DriverDevmode& in) {
       in.Private.JobPin = 1234;
       in.Public.dmSpecVersion = 0x0400;
       in.Public.dmFields = DM_COPIES;
       in.Public.dmCopies = 7;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.JobPin, 0u);
       EXPECT_EQ(out.Public.dmCopies, 7);  // its public fields still count
     }},
    {"another driver version is foreign",
     [](DriverDevmode& in) {
       in.Private.JobPin = 1234;
       in.Public.dmDriverVersion = 0x0400;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.JobPin, 0u); }},
    {"another model's device mode gives only its public fields",
     [](DriverDevmode& in) {
       in.Private.JobPin = 1234;
       in.Public.dmFields = DM_ORIENTATION;
       in.Public.dmOrientation = DMORIENT_LANDSCAPE;
     },
     [](const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild) {
       EXPECT_EQ(out.Private.JobPin, 0u);
       EXPECT_EQ(std::u16string(out.Private.ModelName), kSampleColourModel);
       EXPECT_EQ(out.Public.dmOrientation, DMORIENT_LANDSCAPE);
       EXPECT_TRUE(SamePrivate(out, cur, offsetof(PrivateDevmode, ModelName), offsetof(PrivateDevmode, MaxPageLength)));
     },
     kSampleColourModel, kSampleSmallModel},
    {"the model name compares without regard to case",
     [](DriverDevmode& in) {
       in.Private.JobPin = 1234;
       lstrcpyW(in.Private.ModelName, u"kelv COLOUR 5400 pcl");
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.JobPin, 1234u); }},
    {"a model name without its end is no name",
     [](DriverDevmode& in) {
       in.Private.JobPin = 1234;
       for (WCHAR& c : in.Private.ModelName) c = u'K';
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.JobPin, 0u);
       EXPECT_EQ(std::u16string(out.Private.ModelName), kSampleColourModel);
     }},
    {"the Windows NT 3.51 form gives its form name, log pixels and display fields",
     [](DriverDevmode& in) {
       // 188 public bytes, then the private block: laid out as the NT 3.51 conversion writes it.
       DriverDevmode copy = in;
       BYTE* bytes = reinterpret_cast<BYTE*>(&in);
       std::memmove(bytes + 188, &copy.Private, sizeof(copy.Private) - 32);
       in.Public.dmSize = 188;
       in.Public.dmSpecVersion = 0x0320;
       in.Public.dmDriverVersion = 0x0350;
       std::memcpy(in.Public.dmFormName, u"Letter", sizeof(u"Letter"));
       in.Public.dmLogPixels = 96;
       in.Public.dmPelsWidth = 1024;
       in.Public.dmDisplayFrequency = 60;
       in.Public.dmFields = DM_COPIES;
       in.Public.dmCopies = 3;
     },
     [](const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild) {
       EXPECT_EQ(std::u16string(out.Public.dmFormName), u"Letter");
       EXPECT_EQ(out.Public.dmLogPixels, 96);
       EXPECT_EQ(out.Public.dmPelsWidth, 1024u);
       EXPECT_EQ(out.Public.dmDisplayFrequency, 60u);
       EXPECT_EQ(out.Public.dmCopies, 3);
       EXPECT_EQ(out.Private.FinishingMode, cur.Private.FinishingMode);
     }},
    {"another driver's device mode with its own private part",
     [](DriverDevmode& in) {
       BYTE* priv = reinterpret_cast<BYTE*>(&in.Private);
       for (int i = 0; i < 100; i++) priv[i] = static_cast<BYTE>(0xA5 ^ i);
       in.Public.dmDriverExtra = 100;
       in.Public.dmDriverVersion = 0x0123;
       in.Public.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
       in.Public.dmOrientation = DMORIENT_LANDSCAPE;
       in.Public.dmPaperSize = 8;  // A3
     },
     [](const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmOrientation, DMORIENT_LANDSCAPE);
       EXPECT_EQ(out.Public.dmPaperSize, 8);
       EXPECT_EQ(out.Public.dmPaperWidth, 2970);
       EXPECT_EQ(out.Public.dmPaperLength, 4200);
       EXPECT_EQ(out.Private.FinishingMode, cur.Private.FinishingMode);
     }},
    {"a public part alone",
     [](DriverDevmode& in) {
       in.Public.dmDriverExtra = 0;
       in.Public.dmFields = DM_COPIES;
       in.Public.dmCopies = 2;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmCopies, 2); }},
};

TEST_F(DevmodeMerge, IdentityDecidesWhosePrivateBlockIsTaken) { Run(kIdentityCases); }

TEST_F(DevmodeMerge, NamesCompareAsEachBuildCompares) {
  // Only the letters a-z fold in the renderer; the interface compares as the platform does.
  AddColourModelCopy(u"KELV CAFÉ 5400", "KVCAFE");
  for (DevmodeBuild build : kBuilds) {
    SCOPED_TRACE(BuildName(build));
    DriverDevmode in = Defaults(u"KELV CAFÉ 5400", build);
    in.Public.dmFields = 0;
    in.Private.JobPin = 1234;
    lstrcpyW(in.Private.ModelName, u"kelv café 5400");
    DriverDevmode out = Merge(u"KELV CAFÉ 5400", in, build);
    EXPECT_EQ(out.Private.JobPin, build == DEVMODE_BUILD_INTERFACE ? 1234u : 0u);
  }
}

TEST_F(DevmodeMerge, UnknownModelLeavesTheDeviceModeAlone) {
  DriverDevmode cur = Defaults(kSampleColourModel);
  lstrcpyW(cur.Private.ModelName, u"KELV Colour 9999 PCL");
  DriverDevmode before = cur;
  DriverDevmode in = Defaults(kSampleColourModel);
  for (DevmodeBuild build : kBuilds) {
    EXPECT_EQ(MergeDevmodeBounded(&cur, &in.Public, DEVMODE_STATED_SIZE, build), 0);
    EXPECT_EQ(std::memcmp(&cur, &before, sizeof(cur)), 0);
  }
  EXPECT_EQ(MergeDevmode(nullptr, &in.Public), 0);
  EXPECT_EQ(MergeDevmode(&cur, nullptr), 0);
}

TEST_F(DevmodeMerge, ADeviceModeMergedIntoItselfIsReadBeforeItChanges) {
  for (DevmodeBuild build : kBuilds) {
    SCOPED_TRACE(BuildName(build));
    DriverDevmode d = Defaults(kSampleSmallModel, build);
    d.Public.dmFields = DM_COLOR | DM_PAPERSIZE;
    d.Public.dmPaperSize = 8;
    d.Private.MultiPage = 3;
    DriverDevmode copy = d;
    DriverDevmode expected = Defaults(kSampleSmallModel, build);
    std::memcpy(&expected, &copy, sizeof(expected));
    ASSERT_EQ(MergeDevmodeBounded(&expected, &copy.Public, DEVMODE_STATED_SIZE, build), 1);
    ASSERT_EQ(MergeDevmodeBounded(&d, &d.Public, DEVMODE_STATED_SIZE, build), 1);
    EXPECT_EQ(std::memcmp(&d, &expected, sizeof(d)), 0);
    EXPECT_EQ(d.Private.NupColumns, 2);
  }
}

// Device modes of every size: each in a block of exactly its stated size (but never less than the
// header that states it), with this driver's identity, so the longest possible reads are tried.
TEST_F(DevmodeMerge, EverySizeIsReadWithinItself) {
  const WORD publicSizes[] = {0, 10, 72, 156, 188, 212, 219, 220, 221, 300, 4356};
  const WORD privateSizes[] = {0, 1, 659, 660, 661, 852, 1000, 4135, 4136, 4137, 6000};
  DriverDevmode source = Defaults(kSampleColourModel);
  for (DevmodeBuild build : kBuilds) {
    for (WORD size : publicSizes) {
      for (WORD extra : privateSizes) {
        SCOPED_TRACE(std::string(BuildName(build)) + " " + std::to_string(size) + " + " + std::to_string(extra));
        size_t stated = static_cast<size_t>(size) + extra;
        size_t bytes = stated < 72 ? 72 : stated;
        CallerDevmode caller(bytes);
        std::memcpy(caller.bytes(), &source, bytes < sizeof(source) ? bytes : sizeof(source));
        caller.devmode()->dmSize = size;
        caller.devmode()->dmDriverExtra = extra;
        if (bytes >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) caller.devmode()->dmFields = kAllFields;
        DriverDevmode cur = Defaults(kSampleColourModel, build);
        ASSERT_EQ(MergeDevmodeBounded(&cur, caller.devmode(), DEVMODE_STATED_SIZE, build), 1);
        ExpectValid(cur, kSampleColourModel, build);
      }
    }
  }
}

TEST_F(DevmodeMerge, ABufferShorterThanItsStatedSizeIsReadOnlyAsFarAsItGoes) {
  DriverDevmode source = Defaults(kSampleColourModel);
  source.Public.dmFields = DM_COPIES | DM_ORIENTATION;
  source.Public.dmCopies = 9;
  source.Public.dmOrientation = DMORIENT_LANDSCAPE;
  source.Private.JobPin = 1234;
  for (DevmodeBuild build : kBuilds) {
    for (size_t bytes : {size_t(0), size_t(40), size_t(72), size_t(90), size_t(880), size_t(4355)}) {
      SCOPED_TRACE(std::string(BuildName(build)) + " " + std::to_string(bytes));
      CallerDevmode caller(bytes == 0 ? 1 : bytes);
      std::memcpy(caller.bytes(), &source, bytes);
      DriverDevmode cur = Defaults(kSampleColourModel, build);
      ASSERT_EQ(MergeDevmodeBounded(&cur, caller.devmode(), static_cast<DWORD>(bytes), build), 1);
      ExpectValid(cur, kSampleColourModel, build);
      // The header alone holds none of the copies; 90 bytes reach dmCopies, 880 the first 660
      // private bytes, 4355 all but the last private byte.
      EXPECT_EQ(cur.Public.dmCopies, bytes >= 88 ? 9 : 1);
      EXPECT_EQ(cur.Private.JobPin, bytes >= 4355 ? 1234u : 0u);
    }
  }
}

// Garbage: random bytes everywhere, sometimes under this driver's identity and model name so that
// the private block is taken over, in random sizes. The result is always a valid device mode.
TEST_F(DevmodeMerge, GarbageAlwaysGivesAValidDeviceMode) {
  std::mt19937 random(20240601);
  for (DevmodeBuild build : kBuilds) {
    for (const char16_t* model : {kSampleColourModel, kSampleSmallModel}) {
      for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(std::string(BuildName(build)) + " " + Narrow(model) + " round " + std::to_string(round));
        bool ours = round % 3 != 0;
        WORD size = ours ? 220 : static_cast<WORD>(random() % 400);
        WORD extra = ours ? static_cast<WORD>(round % 4 == 0 ? 660 + random() % 4000 : 4136)
                          : static_cast<WORD>(random() % 6000);
        size_t stated = static_cast<size_t>(size) + extra;
        CallerDevmode caller(stated < 72 ? 72 : stated);
        for (size_t i = 0; i < caller.size(); i++) caller.bytes()[i] = static_cast<BYTE>(random());
        DEVMODEW* in = caller.devmode();
        in->dmSize = size;
        in->dmDriverExtra = extra;
        if (ours) {
          in->dmSpecVersion = 0x0401;
          in->dmDriverVersion = 0x0500;
          std::memcpy(caller.privatePart()->ModelName, model,
                      (std::char_traits<char16_t>::length(model) + 1) * sizeof(char16_t));
          // Small values in some words so that the rules between them are reached too.
          if (round % 2 == 0 && extra >= sizeof(PrivateDevmode)) {
            PrivateDevmode* p = caller.privatePart();
            p->PosterFlags = 1;
            p->PosterColumns = static_cast<LONG>(random() % 5);
            p->PosterRows = static_cast<LONG>(random() % 5);
            p->ColorMode = static_cast<SHORT>(random() % 2);
            p->ColorKind = static_cast<SHORT>(random() % 2);
            p->InstalledOptions = static_cast<WORD>(random() % 16);
            p->FinishingFlags = static_cast<DWORD>(random() % 2);
            p->OutputBin = (round % 8 == 0) ? 18 : 1;
          }
        }
        DriverDevmode cur = Defaults(model, build);
        ASSERT_EQ(MergeDevmodeBounded(&cur, in, DEVMODE_STATED_SIZE, build), 1);
        ExpectValid(cur, model, build);
        // Merging the result again keeps it valid.
        DriverDevmode again = Defaults(model, build);
        ASSERT_EQ(MergeDevmodeBounded(&again, &cur.Public, DEVMODE_STATED_SIZE, build), 1);
        ExpectValid(again, model, build);
      }
    }
  }
}

// ---- Public fields: orientation, copies, duplex, zoom, TrueType, colour, collate -------------

const MergeCase kPublicCases[] = {
    {"orientation 3 is portrait",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_ORIENTATION;
       in.Public.dmOrientation = 3;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmOrientation, 1); }},
    {"orientation without DM_ORIENTATION stays",
     [](DriverDevmode& in) { in.Public.dmOrientation = 2; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmOrientation, 1); }},
    {"copies are limited to 1..999",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_COPIES;
       in.Public.dmCopies = 1500;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmCopies, 999); }},
    {"no copies is one copy",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_COPIES;
       in.Public.dmCopies = -5;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmCopies, 1); }},
    {"with a duplex unit the caller's duplex mode counts",
     [](DriverDevmode& in) { in.Public.dmDuplex = DMDUP_HORIZONTAL; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmDuplex, DMDUP_HORIZONTAL);
       EXPECT_NE(out.Public.dmFields & DM_DUPLEX, 0u);
     }},
    {"with a duplex unit a duplex mode of 7 is one-sided",
     [](DriverDevmode& in) { in.Public.dmDuplex = 7; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmDuplex, 1); }},
    {"without a duplex unit printing is one-sided",
     [](DriverDevmode& in) {
       in.Private.InstalledOptions &= ~0x8;
       in.Public.dmDuplex = DMDUP_VERTICAL;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmDuplex, 1);
       EXPECT_EQ(out.Public.dmFields & DM_DUPLEX, 0u);
     }},
    {"manual duplex keeps the caller's duplex mode",
     [](DriverDevmode& in) {
       in.Private.InstalledOptions &= ~0x8;
       in.Private.ManualDuplex = 1;
       in.Public.dmDuplex = DMDUP_VERTICAL;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmDuplex, DMDUP_VERTICAL); }},
    {"installed options keep bits 0-3, encrypted-only cleared",
     [](DriverDevmode& in) { in.Private.InstalledOptions = 0xFFFF; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.InstalledOptions, 0xB); }},
    {"a preset zoom sets its index",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_SCALE;
       in.Public.dmScale = 141;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmScale, 141);
       EXPECT_EQ(out.Private.ScaleIndex, 1);
       EXPECT_NE(out.Public.dmFields & DM_SCALE, 0u);
     }},
    {"zoom 1000 is 400, another value",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_SCALE;
       in.Public.dmScale = 1000;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmScale, 400);
       EXPECT_EQ(out.Private.ScaleIndex, 6);
     }},
    {"zoom 0 keeps the zoom and finds its index",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_SCALE;
       in.Public.dmScale = 0;
     },
     [](const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmScale, cur.Public.dmScale);
       EXPECT_EQ(out.Private.ScaleIndex, 0);
     }},
    {"without DM_SCALE the zoom bit is cleared and a wild index is -1",
     [](DriverDevmode& in) { in.Private.ScaleIndex = 99; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmFields & DM_SCALE, 0u);
       EXPECT_EQ(out.Private.ScaleIndex, -1);
     }},
    {"TrueType option 7 is download", [](DriverDevmode& in) { in.Public.dmTTOption = 7; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmTTOption, 2); }},
    {"TrueType option 3 stays", [](DriverDevmode& in) { in.Public.dmTTOption = 3; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmTTOption, 3); }},
    {"collate 5 is off", [](DriverDevmode& in) { in.Public.dmCollate = 5; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmCollate, 0); }},
    {"y resolution with DM_YRESOLUTION",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_YRESOLUTION;
       in.Public.dmYResolution = 1200;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmYResolution, 1200); }},
    {"monochrome on a colour job",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_COLOR;
       in.Public.dmColor = DMCOLOR_MONOCHROME;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmColor, DMCOLOR_MONOCHROME);
       EXPECT_EQ(out.Private.ColorMode, 0);
       EXPECT_EQ(out.Private.ColorKind, 1);
     }},
    {"colour on a grey job of a colour model",
     [](DriverDevmode& in) {
       in.Private.ColorMode = 0;
       in.Public.dmFields = DM_COLOR;
       in.Public.dmColor = DMCOLOR_COLOR;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.ColorMode, 1);
       EXPECT_EQ(out.Private.ColorKind, 0);
       EXPECT_EQ(out.Private.ColorKindSaved, 0);
     }},
    {"colour 3 is no request",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_COLOR;
       in.Public.dmColor = 3;
     },
     [](const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild) { EXPECT_EQ(out.Public.dmColor, cur.Public.dmColor); }},
    {"bits per pixel with DM_BITSPERPEL",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_BITSPERPEL;
       in.Public.dmBitsPerPel = 24;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmBitsPerPel, 1u); }},
    {"bits per pixel at the best quality",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_BITSPERPEL;
       in.Public.dmPrintQuality = -4;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.QualityCode, -4);
       EXPECT_EQ(out.Public.dmBitsPerPel, 5u);
     }},
    {"AP quality hides the print quality",
     [](DriverDevmode& in) { in.Private.APQuality = 1; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmFields & DM_PRINTQUALITY, 0u); }},
    {"AP quality 5 is off",
     [](DriverDevmode& in) { in.Private.APQuality = 5; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.APQuality, 0);
       EXPECT_NE(out.Public.dmFields & DM_PRINTQUALITY, 0u);
     }},
    {"the display fields come along whatever dmFields says",
     [](DriverDevmode& in) {
       in.Public.dmPelsHeight = 768;
       in.Public.dmNup = 2;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmPelsHeight, 768u);
       EXPECT_EQ(out.Public.dmNup, 2u);
     }},
};

TEST_F(DevmodeMerge, PublicFields) { Run(kPublicCases); }

// ---- Print quality -------------------------------------------------------------------------

// The colour model offers all four codes (600 dpi for -4..-2, 300 dpi for -1), its default quality
// is -2 and its user-interface default -2; the small model lacks code -1 and prints 600 dpi.
struct QualityCase {
  const char* name;
  const char16_t* model;
  SHORT modelQuality;      // UDPrintQuality, 0: as the files give it
  SHORT highOnly;          // UiResHighOnly
  SHORT requested;         // in.dmPrintQuality
  SHORT requestedCode;     // in's QualityCode (its private block is taken over)
  SHORT dmPrintQuality;
  SHORT qualityCode;
};

const QualityCase kQualityCases[] = {
    // A code for a model whose default is a code.
    {"code -3", kSampleColourModel, 0, 0, -3, -2, -3, -3},
    {"best code", kSampleColourModel, 0, 0, -4, -2, -4, -4},
    {"best code on a high-only model becomes -3", kSampleColourModel, 0, 1, -4, -2, -3, -3},
    {"best code on a high-only model asked as best stays", kSampleColourModel, 0, 1, -4, -4, -4, -4},
    {"a missing code searches downward", kSampleSmallModel, -2, 0, -1, -2, -2, -2},
    {"a code below -4 is the model default", kSampleColourModel, 0, 0, -9, -2, -2, -2},
    // A resolution for a model whose default is a code.
    {"300 dpi with its code", kSampleColourModel, 0, 0, 300, -1, -1, -1},
    {"600 dpi with the 300-dpi code gives the default code", kSampleColourModel, 0, 0, 600, -1, -2, -2},
    {"300 dpi with a 600-dpi code gives the code of 300", kSampleColourModel, 0, 0, 300, -4, -1, -1},
    {"1200 dpi is not offered", kSampleColourModel, 0, 0, 1200, -1, -2, -2},
    // A code for a model whose default is a resolution.
    {"code -3 at a 600-dpi default", kSampleColourModel, 600, 0, -3, -2, 600, -3},
    {"code -1 at a 600-dpi default prints 300 dpi", kSampleColourModel, 600, 0, -1, -2, 300, -1},
    {"a code below -4 at a 600-dpi default", kSampleColourModel, 600, 0, -8, -3, 600, -2},
    // A resolution for a model whose default is a resolution.
    {"300 dpi with its code at a 600-dpi default", kSampleColourModel, 600, 0, 300, -1, 300, -1},
    {"300 dpi with another code finds its own", kSampleColourModel, 600, 0, 300, -4, 300, -1},
    {"1200 dpi at a 600-dpi default", kSampleColourModel, 600, 0, 1200, -1, 600, -2},
    {"600 dpi with a missing code takes the interface default", kSampleSmallModel, 0, 0, 600, -1, 600, -2},
    {"600 dpi with a code that is no code", kSampleSmallModel, 0, 0, 600, 600, 600, -2},
};

TEST_F(DevmodeMerge, PrintQualityMatrix) {
  for (const QualityCase& c : kQualityCases) {
    for (DevmodeBuild build : kBuilds) {
      SCOPED_TRACE(std::string(c.name) + ", " + BuildName(build));
      ModelRecord* record = Record(c.model);
      const ModelRecord saved = *record;
      if (c.modelQuality != 0) record->Defaults.UDPrintQuality = c.modelQuality;
      record->Info.UiResHighOnly = c.highOnly;
      DriverDevmode in = Defaults(c.model, build);
      in.Public.dmFields = DM_PRINTQUALITY;
      in.Public.dmPrintQuality = c.requested;
      in.Private.QualityCode = c.requestedCode;
      DriverDevmode out = Merge(c.model, in, build);
      EXPECT_EQ(out.Public.dmPrintQuality, c.dmPrintQuality);
      EXPECT_EQ(out.Private.QualityCode, c.qualityCode);
      *record = saved;
    }
  }
}

// ---- Paper ---------------------------------------------------------------------------------

const char kUserPapers[] =
    "[UserDefPaper]\r\n"
    "UpdateNo=7\r\n"
    "numDefine=1\r\n"
    "PaperEntry=400,\r\n"
    "Paper400=Wide card,3000,2000,0,0\r\n"
    "[UserDefLong]\r\n"
    "UpdateNo=7\r\n"
    "numDefine=1\r\n"
    "PaperEntry=620,\r\n"
    "Paper620=Banner 900mm,2970,9000,0,0,1,2,1,-1193,70000,118,-1988,116667,197,11693,35433,1\r\n";

class DevmodeMergePaper : public DevmodeMerge {
 protected:
  void SetUp() override {
    DevmodeMerge::SetUp();
    if (HasFatalFailure()) return;
    WriteSettings(kUserPapers);
    ReloadUserPaperList();
    ReloadUserLongPaperList();
  }
};

void AskPaper(DriverDevmode& in, SHORT paper, SHORT width, SHORT length) {
  in.Public.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
  in.Public.dmPaperSize = paper;
  in.Public.dmPaperWidth = width;
  in.Public.dmPaperLength = length;
}

const MergeCase kPaperCases[] = {
    {"a model paper takes the model's size",
     [](DriverDevmode& in) { AskPaper(in, 8, 1, 1); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmPaperSize, 8);
       EXPECT_EQ(out.Public.dmPaperWidth, 2970);
       EXPECT_EQ(out.Public.dmPaperLength, 4200);
       EXPECT_EQ(out.Public.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
     }},
    {"without DM_PAPERSIZE the paper stays",
     [](DriverDevmode& in) { in.Public.dmPaperSize = 8; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmPaperSize, 9); }},
    {"a custom size inside the limits",
     [](DriverDevmode& in) { AskPaper(in, 256, 2000, 3000); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmPaperSize, 256);
       EXPECT_EQ(out.Public.dmPaperWidth, 2000);
       EXPECT_EQ(out.Public.dmPaperLength, 3000);
       EXPECT_EQ(out.Private.CustomWidth, 2000);
       EXPECT_EQ(out.Private.CustomLength, 3000);
       EXPECT_EQ(out.Public.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
     }},
    {"a custom size beyond the limits is limited",
     [](DriverDevmode& in) { AskPaper(in, 256, 9000, 100); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       // The finisher is installed: the A3 printer's finisher limits 1000..2970 x 1480..4572.
       EXPECT_EQ(out.Public.dmPaperWidth, 2970);
       EXPECT_EQ(out.Public.dmPaperLength, 1480);
       EXPECT_EQ(out.Private.CustomWidth, 2970);
       EXPECT_EQ(out.Private.CustomLength, 1480);
     }},
    {"without a finisher the free-size limits hold",
     [](DriverDevmode& in) {
       in.Private.InstalledOptions &= ~0x1;
       AskPaper(in, 256, 3200, 11000);
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmPaperWidth, 3200);
       EXPECT_EQ(out.Public.dmPaperLength, 11000);
     }},
    {"an unlisted paper below 356 gives the default paper",
     [](DriverDevmode& in) { AskPaper(in, 266, 1, 1); },  // A3 Nobi: not a paper of the small model
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmPaperSize, 9);
       EXPECT_EQ(out.Public.dmPaperWidth, 2100);
       EXPECT_EQ(out.Public.dmPaperLength, 2970);
     },
     kSampleSmallModel},
    {"the long paper takes the caller's size and lowers the best quality",
     [](DriverDevmode& in) {
       AskPaper(in, 278, 2970, 9000);
       in.Public.dmPrintQuality = -4;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmPaperSize, 278);
       EXPECT_EQ(out.Public.dmPaperWidth, 2970);
       EXPECT_EQ(out.Public.dmPaperLength, 9000);
       EXPECT_EQ(out.Public.dmPrintQuality, -2);
       EXPECT_EQ(out.Private.QualityCode, -4);  // as the quality step left it
       EXPECT_EQ(out.Private.LongPaperFlags & 1, 1u);
     }},
    {"a user paper",
     [](DriverDevmode& in) { AskPaper(in, 400, 1000, 1500); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild build) {
       EXPECT_EQ(out.Public.dmPaperSize, 400);
       if (build == DEVMODE_BUILD_INTERFACE) {  // the size of the list entry
         EXPECT_EQ(out.Public.dmPaperWidth, 3000);
         EXPECT_EQ(out.Public.dmPaperLength, 2000);
       } else {  // the size that came with the device mode
         EXPECT_EQ(out.Public.dmPaperWidth, 1000);
         EXPECT_EQ(out.Public.dmPaperLength, 1500);
       }
     }},
    {"a wide user paper that only the renderer keeps, turned upright",
     [](DriverDevmode& in) { AskPaper(in, 401, 2500, 1200); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild build) {
       if (build == DEVMODE_BUILD_INTERFACE) {
         EXPECT_EQ(out.Public.dmPaperSize, 9);  // not in the user list
       } else {
         EXPECT_EQ(out.Public.dmPaperSize, 401);
         EXPECT_EQ(out.Public.dmPaperWidth, 1200);
         EXPECT_EQ(out.Public.dmPaperLength, 2500);
       }
     },
     kSampleSmallModel},
    {"a user long paper",
     [](DriverDevmode& in) {
       AskPaper(in, 620, 1, 1);
       in.Public.dmPrintQuality = -3;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild build) {
       EXPECT_EQ(out.Public.dmPaperSize, 620);
       EXPECT_EQ(out.Private.LongPaperFlags & 1, 1u);
       if (build == DEVMODE_BUILD_INTERFACE) {
         EXPECT_EQ(out.Public.dmPaperWidth, 2970);
         EXPECT_EQ(out.Public.dmPaperLength, 9000);
         EXPECT_EQ(out.Public.dmPrintQuality, -2);
         // The values in force come from the list entry; its cut position is beyond the range.
         EXPECT_EQ(out.Private.EffSLPPrtMode, 1);
         EXPECT_EQ(out.Private.EffSLPAdjMode, 2);
         EXPECT_EQ(out.Private.EffPaperCut, 1);
         EXPECT_EQ(out.Private.EffSLPStart, -1193);
         EXPECT_EQ(out.Private.EffSLPCut, 0);
         EXPECT_EQ(out.Private.EffSLPMargin, 118);
         EXPECT_EQ(out.Private.EffWidthThou, 11693);
         EXPECT_EQ(static_cast<WORD>(out.Private.EffLengthThou), 35433);
         EXPECT_EQ(out.Private.EffSLPCutFly, 1);
       } else {
         EXPECT_EQ(out.Public.dmPaperWidth, 1);
       }
     }},
    {"a long paper resets the layout",
     [](DriverDevmode& in) {
       AskPaper(in, 278, 2970, 9000);
       in.Private.FinishingMode = 1;
       in.Private.MultiPage = 2;
       in.Private.FitFlags = 1;
       in.Public.dmFields |= DM_SCALE;
       in.Public.dmScale = 50;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.FinishingMode, 0);
       EXPECT_EQ(out.Private.FitFlags, 0u);
       EXPECT_EQ(out.Private.PagesPerSheet, 1);
       EXPECT_EQ(out.Private.PageBorder, 1);
       EXPECT_EQ(out.Private.BindingEdgeNup, 1);
       EXPECT_EQ(out.Public.dmScale, 100);
       EXPECT_EQ(out.Public.dmFields & DM_SCALE, 0u);
     }},
    {"a booklet on a paper the model cannot bind is fitted",
     [](DriverDevmode& in) {
       AskPaper(in, 70, 0, 0);  // a paper whose source-type mask lacks 0x100
       in.Private.FinishingMode = 1;
       in.Private.FitOutputPaper = 70;
       in.Private.FitFlags = 0x10;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Public.dmPaperSize, 70);
       EXPECT_EQ(out.Private.FitFlags, 0x1u);
       EXPECT_EQ(out.Private.FitOutputPaper, 9);
     }},
    {"two-sided on a paper the model cannot turn is one-sided",
     [](DriverDevmode& in) {
       AskPaper(in, 70, 0, 0);
       in.Public.dmDuplex = DMDUP_VERTICAL;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmDuplex, 1); }},
    {"the renderer fits A3 pages on an A4 printer",
     [](DriverDevmode& in) { AskPaper(in, 8, 0, 0); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild build) {
       EXPECT_EQ(out.Public.dmPaperSize, 8);
       EXPECT_EQ(out.Private.FitFlags & 1, build == DEVMODE_BUILD_RENDERER ? 1u : 0u);
     },
     kSampleSmallModel},
    {"custom feed needs paper 264",
     [](DriverDevmode& in) { in.Private.CustomFeed = 1; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.CustomFeed, 0); },
     kSampleSmallModel},
    {"custom feed stays on a model with paper 264",
     [](DriverDevmode& in) { in.Private.CustomFeed = 1; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.CustomFeed, 1); }},
};

TEST_F(DevmodeMergePaper, PaperAndItsSize) { Run(kPaperCases); }

// ---- Paper source, media type, output bin and finishing ------------------------------------

void AskSource(DriverDevmode& in, SHORT source) {
  in.Public.dmFields |= DM_DEFAULTSOURCE;
  in.Public.dmDefaultSource = source;
}

const MergeCase kSourceCases[] = {
    {"a source of the model stays", [](DriverDevmode& in) { AskSource(in, 259); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmDefaultSource, 259); }},
    {"a paper type of the model stays", [](DriverDevmode& in) { AskSource(in, 515); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmDefaultSource, 515); }},
    {"an unknown source is the default source", [](DriverDevmode& in) { AskSource(in, 99); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmDefaultSource, 7); }},
    {"paper types are sources only on models that have them", [](DriverDevmode& in) { AskSource(in, 515); },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmDefaultSource, 7); },
     kSampleSmallModel},
    {"a source the paper cannot be fed from is manual feed",
     [](DriverDevmode& in) {
       AskPaper(in, 278, 2970, 9000);  // long paper: manual feed only
       AskSource(in, 1);
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Public.dmDefaultSource, 257); }},
    {"a media type the source cannot feed is plain paper",
     [](DriverDevmode& in) {
       AskSource(in, 1);
       in.Private.MediaType = 7;  // manual feed or bin 1 only
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.MediaType, 0); }},
    {"the high byte of the media type is cleared",
     [](DriverDevmode& in) { in.Private.MediaType = 0x0103; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.MediaType, 3); }},
    {"a bin the media cannot reach becomes the finisher's bin",
     [](DriverDevmode& in) {
       in.Private.MediaType = 5;  // not to bin 18
       in.Private.OutputBin = 18;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.OutputBin, 17); }},
    {"and from the finisher's bin the main bin",
     [](DriverDevmode& in) {
       in.Private.MediaType = 7;  // bin 1 only
       AskSource(in, 4);
       in.Private.OutputBin = 17;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.OutputBin, 0); }},
    {"without a finisher bin 1",
     [](DriverDevmode& in) {
       in.Private.InstalledOptions &= ~0x1;
       in.Private.MediaType = 7;
       AskSource(in, 4);
       in.Private.OutputBin = 0;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.OutputBin, 1); }},
    {"an unknown bin is bin 0", [](DriverDevmode& in) { in.Private.OutputBin = 5; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.OutputBin, 0); }},
    {"a staple request to bin 1 is cleared",
     [](DriverDevmode& in) {
       in.Private.FinishingFlags = 1;
       in.Private.OutputBin = 1;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.FinishingFlags, 0u); }},
    {"a staple request to the finisher bin stays",
     [](DriverDevmode& in) {
       in.Private.FinishingFlags = 0x11;
       in.Private.OutputBin = 18;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.FinishingFlags, 0x11u);
       EXPECT_EQ(out.Private.OutputBin, 18);
     }},
    {"punching needs a punch unit",
     [](DriverDevmode& in) {
       in.Private.FinishingFlags = 0x20001;
       in.Private.PunchHoles = 2;
       in.Private.OutputBin = 18;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.FinishingFlags, 0x1u);
       EXPECT_EQ(out.Private.PunchHoles, 0);
     }},
    {"finishing needs a finisher",
     [](DriverDevmode& in) {
       in.Private.InstalledOptions &= ~0x1;
       in.Private.FinishingFlags = 0x11;
       in.Private.StaplePosition = 3;
       in.Private.FinishingPosition = 2;
       in.Private.OutputBin = 18;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.FinishingFlags, 0u);
       EXPECT_EQ(out.Private.StaplePosition, 0);
       EXPECT_EQ(out.Private.FinishingPosition, 0);
       EXPECT_EQ(out.Private.OutputBin, 18);  // paper and media still reach the bin
     }},
    {"finishing bits that do not exist",
     [](DriverDevmode& in) {
       in.Private.FinishingFlags = 0x3;
       in.Private.OutputBin = 18;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.FinishingFlags, 0u); }},
};

TEST_F(DevmodeMerge, SourceMediaBinAndFinishing) { Run(kSourceCases); }

// Manual feed of A4, letter and B5: long edge first on A3 printers whose model checks the feed
// (EnvMode), and whenever the job goes to the finisher.
struct ManualFeedCase {
  const char* name;
  BOOL envMode;
  SHORT paper, width, length;
  SHORT source;
  WORD checkFlags;          // the caller's PaperCheckFlags
  SHORT bin;
  WORD expectedCheckFlags;
  SHORT expectedFeedFlags;
};

const ManualFeedCase kManualFeed[] = {
    {"A4 by hand, long edge asked", TRUE, 9, 0, 0, 4, 0x2, 0, 0x2, 2},
    {"letter by hand, long edge asked", TRUE, 1, 0, 0, 4, 0x2, 0, 0x2, 2},
    {"A4 from a tray", TRUE, 9, 0, 0, 1, 0x2, 0, 0x2, 0},
    {"A4 by hand, long edge not asked", TRUE, 9, 0, 0, 4, 0x0, 0, 0x0, 0},
    {"a short custom paper by hand", TRUE, 256, 2000, 3000, 4, 0x2, 0, 0x2, 2},
    {"a long custom paper by hand", TRUE, 256, 2000, 4000, 4, 0x2, 0, 0x2, 0},
    {"A4 by hand to the finisher", TRUE, 9, 0, 0, 4, 0x0, 18, 0x2, 2},
    {"without the feed check the flag alone", FALSE, 9, 0, 0, 4, 0x0, 18, 0x2, 0},
    {"without the feed check nothing else", FALSE, 9, 0, 0, 4, 0x2, 0, 0x2, 0},
};

TEST_F(DevmodeMerge, ManualFeed) {
  ModelRecord* record = Record(kSampleColourModel);
  const DWORD flags = record->Info.Flags;
  for (const ManualFeedCase& c : kManualFeed) {
    for (DevmodeBuild build : kBuilds) {
      SCOPED_TRACE(std::string(c.name) + ", " + BuildName(build));
      record->Info.Flags = c.envMode ? (flags | MODEL_FLAG_ENV_MODE) : (flags & ~MODEL_FLAG_ENV_MODE);
      DriverDevmode in = Defaults(kSampleColourModel, build);
      in.Public.dmFields = 0;
      if (c.paper != 9) AskPaper(in, c.paper, c.width, c.length);
      AskSource(in, c.source);
      in.Private.PaperCheckFlags = c.checkFlags;
      in.Private.PaperFeedFlags = 0;
      in.Private.OutputBin = c.bin;
      DriverDevmode out = Merge(kSampleColourModel, in, build);
      EXPECT_EQ(out.Private.PaperCheckFlags & 0x2, c.expectedCheckFlags);
      EXPECT_EQ(out.Private.PaperFeedFlags, c.expectedFeedFlags);
    }
  }
  record->Info.Flags = flags;
}

// ---- Layout --------------------------------------------------------------------------------

struct GridCase {
  LONG multiPage;
  LONG pages, columns, rows;
};

TEST_F(DevmodeMerge, NupGridFollowsTheChoice) {
  const GridCase kGrids[] = {{0, 1, 1, 1}, {1, 2, 1, 2}, {2, 4, 2, 2}, {3, 6, 2, 3}, {4, 8, 2, 4},
                             {5, 9, 3, 3}, {6, 16, 4, 4}, {7, 1, 1, 1}, {-1, 1, 1, 1}};
  for (const GridCase& g : kGrids) {
    for (DevmodeBuild build : kBuilds) {
      SCOPED_TRACE(std::to_string(g.multiPage) + ", " + BuildName(build));
      DriverDevmode in = Defaults(kSampleColourModel, build);
      in.Private.MultiPage = g.multiPage;
      in.Private.PagesPerSheet = 77;  // whatever the words held
      in.Private.NupColumns = -3;
      in.Private.NupRows = 0;
      DriverDevmode out = Merge(kSampleColourModel, in, build);
      EXPECT_EQ(out.Private.PagesPerSheet, g.pages);
      EXPECT_EQ(out.Private.NupColumns, g.columns);
      EXPECT_EQ(out.Private.NupRows, g.rows);
    }
  }
}

const MergeCase kLayoutCases[] = {
    {"layout 3 is N-up", [](DriverDevmode& in) { in.Private.FinishingMode = 3; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.FinishingMode, 0); }},
    {"frame 7 is a solid frame", [](DriverDevmode& in) { in.Private.PageBorder = 7; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.PageBorder, 1); }},
    {"frame -1 is a solid frame", [](DriverDevmode& in) { in.Private.PageBorder = -1; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.PageBorder, 1); }},
    {"page order outside the order bits", [](DriverDevmode& in) { in.Private.NupOrder = 0x100; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.NupOrder, 0x20001u); }},
    {"signature 5 is the whole document", [](DriverDevmode& in) { in.Private.Signature = 5; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.Signature, -1); }},
    {"signature 3 stays", [](DriverDevmode& in) { in.Private.Signature = 3; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.Signature, 3); }},
    {"booklet bit 3 clears the booklet flags", [](DriverDevmode& in) { in.Private.BookletFlags = 0x82 | 0x8; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.BookletFlags, 0u); }},
    {"booklet flags that exist stay", [](DriverDevmode& in) { in.Private.BookletFlags = 0xE2; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.BookletFlags, 0xE2u); }},
    {"fit flags outside 0x13", [](DriverDevmode& in) { in.Private.FitFlags = 0x21; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.FitFlags, 0u); }},
    {"poster of nine sheets", [](DriverDevmode& in) { in.Private.Enlarge = 2; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.PosterSheets, 9); }},
    {"custom poster", [](DriverDevmode& in) { in.Private.Enlarge = 3; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.PosterSheets, -1); }},
    {"poster choice 9", [](DriverDevmode& in) { in.Private.Enlarge = 9; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.Enlarge, 0);
       EXPECT_EQ(out.Private.PosterSheets, 2);
     }},
    {"poster grid of five columns", [](DriverDevmode& in) { in.Private.PosterColumns = 5; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.PosterColumns, 2); }},
    {"poster flags outside 0xF", [](DriverDevmode& in) { in.Private.PosterFlags = 0x10; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.PosterFlags, 0xFu); }},
    {"registration mark colour loses its top byte", [](DriverDevmode& in) { in.Private.RegistMarkColor = 0x12345678; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.RegistMarkColor, 0x345678u); }},
    {"overlap 201", [](DriverDevmode& in) { in.Private.OverlapWidth = 201; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.OverlapWidth, 0); }},
    {"automatic tiling of a one-by-two poster is landscape",
     [](DriverDevmode& in) {
       in.Private.PosterFlags = 0x1 | 0x2;
       in.Private.PosterColumns = 1;
       in.Private.PosterRows = 2;
       in.Private.OverlapWidth = 0;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.PosterFlags, 0x1u); }},
    {"automatic tiling of a two-by-one poster is portrait",
     [](DriverDevmode& in) {
       in.Private.PosterFlags = 0x1;
       in.Private.PosterColumns = 2;
       in.Private.PosterRows = 1;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.PosterFlags, 0x3u); }},
    {"offsets and binding margins beyond 300",
     [](DriverDevmode& in) {
       in.Private.OffsetX = 301;
       in.Private.OffsetY = -1;
       in.Private.BindingMargin = 400;
       in.Private.BindingMarginNup = -2;
       in.Private.BindingMarginBooklet = 300;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.OffsetX, 0);
       EXPECT_EQ(out.Private.OffsetY, 0);
       EXPECT_EQ(out.Private.BindingMargin, 0);
       EXPECT_EQ(out.Private.BindingMarginNup, 0);
       EXPECT_EQ(out.Private.BindingMarginBooklet, 300);
     }},
    {"rotation words", [](DriverDevmode& in) {
       in.Private.LandDirect = 2;
       in.Private.PortDirect = 2;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.LandDirect, 1);
       EXPECT_EQ(out.Private.PortDirect, 0);  // no ReversePortrait
     }},
};

TEST_F(DevmodeMerge, Layout) { Run(kLayoutCases); }

// ---- Colour, render mode, collation and the job words ---------------------------------------

const MergeCase kColourCases[] = {
    {"colour words out of range",
     [](DriverDevmode& in) {
       in.Private.ColorMode = 5;
       in.Private.Halftone = 3;
       in.Private.ColorSubMode = 3;
       in.Private.ColorDarkness = 101;
       in.Private.ColorContrast = -101;
       in.Private.ColorAdjustMode = 4;
       in.Private.ColorAdjustOpt = 6;
       in.Private.ColorSettingList = 2;
       in.Private.ColorSettingId = 101;
       in.Private.ColorKind = 5;
       in.Private.AutoColorBkMode = 4;
       in.Private.ColorImageSmooth = 2;
       in.Private.ColorChoiceWord = 2;
       in.Private.ColorFlag = 2;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       const PrivateDevmode& p = out.Private;
       EXPECT_EQ(p.ColorMode, 1);
       EXPECT_EQ(p.Halftone, 0);
       EXPECT_EQ(p.ColorSubMode, 0);
       EXPECT_EQ(p.ColorDarkness, 0);
       EXPECT_EQ(p.ColorContrast, 0);
       EXPECT_EQ(p.ColorAdjustMode, 0);
       EXPECT_EQ(p.ColorAdjustOpt, 0);
       EXPECT_EQ(p.ColorSettingList, 0);
       EXPECT_EQ(p.ColorSettingId, 0);
       EXPECT_EQ(p.ColorKind, 0);
       EXPECT_EQ(p.AutoColorBkMode, 1);
       EXPECT_EQ(p.ColorImageSmooth, 0);
       EXPECT_EQ(p.ColorChoiceWord, 1);
       EXPECT_EQ(p.ColorFlag, 1);
     }},
    {"the colour choice is remembered while in colour",
     [](DriverDevmode& in) {
       in.Private.ColorKind = 1;
       in.Private.ColorSubMode = 2;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.ColorKindSaved, 1);
       EXPECT_EQ(out.Private.ColorSubModeSaved, 2);
     }},
    {"a remembered choice out of range while grey",
     [](DriverDevmode& in) {
       in.Private.ColorMode = 0;
       in.Private.ColorKindSaved = 9;
       in.Private.ColorSubModeSaved = 2;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.ColorKindSaved, 0);
       EXPECT_EQ(out.Private.ColorSubModeSaved, 2);
     }},
    {"black choice 1 of the colour page: process black",
     [](DriverDevmode& in) {
       in.Private.ColorKind = 1;
       in.Private.ColorSubMode = 1;
       in.Private.ColorOptionFlags = 0x1001;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.BlackFinish, 1);
       EXPECT_EQ(out.Private.BlackGenerateMode, 1);
       EXPECT_EQ(out.Private.TextBlackMode2, 1);
       EXPECT_EQ(out.Private.ColorOptionFlags, 0x1001);
     }},
    {"black choice 4: true black",
     [](DriverDevmode& in) {
       in.Private.ColorKind = 1;
       in.Private.ColorOptionFlags = 0x4;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.BlackFinish, 0);
       EXPECT_EQ(out.Private.BlackGenerateMode, 3);
     }},
    {"colour option bit 4 forces black finish 2",
     [](DriverDevmode& in) {
       in.Private.ColorKind = 1;
       in.Private.ColorOptionFlags = 0x11;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.BlackFinish, 2); }},
    {"halftone 2 gives the fine screen",
     [](DriverDevmode& in) {
       in.Private.ColorKind = 1;
       in.Private.Halftone = 2;
       in.Private.ColorOptionFlags = 0x1;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.FineScreen, 1);
       // Fine screen with black choice 1 is taken as choice 2: no composite black generation.
       EXPECT_EQ(out.Private.BlackGenerateMode, 0);
     }},
    {"automatic colour takes the model's black finish",
     [](DriverDevmode& in) {
       in.Private.ColorKind = 0;
       in.Private.ColorOptionFlags = 0x4;
       in.Private.BlackFinish = 0;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.BlackFinish, 1);  // UDBlackFinish 1
       EXPECT_EQ(out.Private.BlackGenerateMode, 0);
     }},
    {"colour option bits that do not exist",
     [](DriverDevmode& in) { in.Private.ColorOptionFlags = 0x8; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.ColorOptionFlags, 0); }},
    {"every merged device mode renders vector",
     [](DriverDevmode& in) { in.Private.RenderMode = 1; },
     [](const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild) {
       EXPECT_EQ(cur.Private.RenderMode, 1);  // the small model's defaults choose raster
       EXPECT_EQ(out.Private.RenderMode, 0);
       EXPECT_EQ(out.Private.RenderModeDefault, 1);
     },
     kSampleSmallModel},
    {"even a foreign device mode",
     [](DriverDevmode& in) { in.Public.dmDriverVersion = 0x0123; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.RenderMode, 0); },
     kSampleSmallModel},
    {"the printer font choice out of range follows the model",
     [](DriverDevmode& in) { in.Private.UsePrinterFont = 3; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.UsePrinterFont, 1); }},
    {"the grey renderer drops the colour adjustments of automatic colour",
     [](DriverDevmode& in) {
       in.Private.ColorKind = 0;
       in.Private.ColorDarkness = 20;
       in.Private.ColorContrast = -20;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild build) {
       EXPECT_EQ(out.Private.ColorDarkness, build == DEVMODE_BUILD_RENDERER ? 0 : 20);
       EXPECT_EQ(out.Private.ColorContrast, build == DEVMODE_BUILD_RENDERER ? 0 : -20);
     }},
    {"colour-matching blocks without colour matching",
     [](DriverDevmode& in) {
       in.Private.ColorMatchLength1 = 3;
       in.Private.ColorMatchLength2 = 4;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild build) {
       // The interface drops them; the renderer sends what the interface library left.
       EXPECT_EQ(out.Private.ColorMatchLength1, build == DEVMODE_BUILD_RENDERER ? 3 : 0);
       EXPECT_EQ(out.Private.ColorMatchLength2, build == DEVMODE_BUILD_RENDERER ? 4 : 0);
     }},
    {"colour matching by files loads the blocks in the interface",
     [](DriverDevmode& in) {
       in.Private.ColorKind = 1;
       in.Private.ColorAdjustMode = 1;
       in.Private.ColorAdjustOpt = 0;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild build) {
       if (build == DEVMODE_BUILD_INTERFACE) {
         EXPECT_GT(out.Private.ColorMatchLength1, 0);
         EXPECT_GT(out.Private.ColorMatchLength2, 0);
       } else {
         EXPECT_EQ(out.Private.ColorMatchLength1, 0);
       }
     }},
    {"collation words", [](DriverDevmode& in) { in.Private.Collate = 3; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.Collate, 0);
       EXPECT_NE(out.Public.dmFields & DM_COLLATE, 0u);
     }},
    {"advanced options outside the known bits",
     [](DriverDevmode& in) { in.Private.DetailFlags = 0x0104; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.DetailFlags, 0x8018); }},
    {"advanced option bit 1 is always cleared",
     [](DriverDevmode& in) { in.Private.DetailFlags = 0x8803; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.DetailFlags, 0x8801); }},
    {"job words out of range",
     [](DriverDevmode& in) {
       in.Private.JobType = 3;
       in.Private.JobTypeOption = 0x1F;
       in.Private.OverlayMode = 3;
       in.Private.JobLevelWord = 3;
       in.Private.JobModeWord = -1;
       in.Private.LowResOption = 1;  // at 600 dpi
       in.Private.NoticeFlags = 0x4;
       in.Private.AdvancedCount = 1000;
       in.Private.OverPrint = 0x4;
       in.Private.ImageThinOut = 32;
       in.Private.CompressionLevel = 10;
       in.Private.CompressionMode = 9;
       in.Private.ColorProcessMode = 4;
       in.Private.MonoStupDlg = 2;
       in.Private.ReducedCaps = 2;
     },
     [](const DriverDevmode& out, const DriverDevmode& cur, DevmodeBuild) {
       const PrivateDevmode& p = out.Private;
       EXPECT_EQ(p.JobType, 0);
       EXPECT_EQ(p.JobTypeOption, 0xFu);
       EXPECT_EQ(p.OverlayMode, 0);
       EXPECT_EQ(p.JobLevelWord, 1);
       EXPECT_EQ(p.JobModeWord, 2);
       EXPECT_EQ(p.LowResOption, 0);
       EXPECT_EQ(p.NoticeFlags, 0u);
       EXPECT_EQ(p.AdvancedCount, 2);
       EXPECT_EQ(p.OverPrint, 0);
       EXPECT_EQ(p.ImageThinOut, 100);
       EXPECT_EQ(p.CompressionLevel, 6);
       EXPECT_EQ(p.CompressionMode, cur.Private.CompressionMode);
       EXPECT_EQ(p.ColorProcessMode, 0);
       EXPECT_EQ(p.MonoStupDlg, 0);
       EXPECT_EQ(p.ReducedCaps, 0);
     }},
    {"the low-resolution option stays at 300 dpi",
     [](DriverDevmode& in) {
       in.Public.dmFields = DM_PRINTQUALITY;
       in.Public.dmPrintQuality = -1;
       in.Private.LowResOption = 1;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.LowResOption, 1); }},
    {"monochrome tone words",
     [](DriverDevmode& in) {
       in.Private.DitherPattern = 0x0704;
       in.Private.Darkness = 60;
       in.Private.RenderFlags = 0xF;
       in.Private.StartPageMode = 5;
       in.Private.ToneFlags = 0x7;
       in.Private.DitherTurn = 3;
       in.Private.PatternScale = 5;
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.DitherPattern, 0xFD01);
       EXPECT_EQ(out.Private.Darkness, 0);
       EXPECT_EQ(out.Private.RenderFlags, 0x7);
       EXPECT_EQ(out.Private.StartPageMode, 1);
       EXPECT_EQ(out.Private.ToneFlags, 0x3);
       EXPECT_EQ(out.Private.DitherTurn, 0);
       EXPECT_EQ(out.Private.PatternScale, 0);
     }},
    {"watermark flags 0x8000 stay", [](DriverDevmode& in) {
       in.Private.WatermarkFlags = 0x8000;
       lstrcpyW(in.Private.WatermarkName, u"Draft");
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.WatermarkFlags, 0x8000);
       EXPECT_EQ(std::u16string(out.Private.WatermarkName), u"Draft");
     }},
    {"watermark flags 4 empty the name", [](DriverDevmode& in) {
       in.Private.WatermarkFlags = 0x4;
       lstrcpyW(in.Private.WatermarkName, u"Draft");
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(out.Private.WatermarkFlags, 0);
       EXPECT_EQ(out.Private.WatermarkName[0], 0);
     }},
    {"watermark flags 6 stay", [](DriverDevmode& in) { in.Private.WatermarkFlags = 0x6; },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) { EXPECT_EQ(out.Private.WatermarkFlags, 0x6); }},
    {"texts taken over end inside their fields",
     [](DriverDevmode& in) {
       for (WCHAR& c : in.Private.JobName) c = u'J';
       for (WCHAR& c : in.Private.WatermarkText) c = u'W';
       for (WCHAR& c : in.Private.UAPassword) c = u'P';
       for (CHAR& c : in.Private.ValCodePasswordScrambled) c = 'S';
     },
     [](const DriverDevmode& out, const DriverDevmode&, DevmodeBuild) {
       EXPECT_EQ(std::u16string(out.Private.JobName), std::u16string(19, u'J'));
       EXPECT_EQ(std::u16string(out.Private.WatermarkText), std::u16string(63, u'W'));
       EXPECT_EQ(std::u16string(out.Private.UAPassword), std::u16string(255, u'P'));
       EXPECT_EQ(out.Private.ValCodePasswordScrambled[31], 0);
     }},
};

TEST_F(DevmodeMerge, ColourRenderModeCollateAndJobWords) { Run(kColourCases); }

TEST_F(DevmodeMerge, CollationOnModelsWithTheirOwnCollateStyle) {
  ModelRecord* record = Record(kSampleColourModel);
  record->Defaults.UDCollateStyle = 1;
  for (DevmodeBuild build : kBuilds) {
    SCOPED_TRACE(BuildName(build));
    DriverDevmode in = Defaults(kSampleColourModel, build);
    in.Public.dmCollate = 1;
    in.Private.DetailFlags |= 0x10;  // the printer collates
    in.Private.Collate = 0;
    DriverDevmode out = Merge(kSampleColourModel, in, build);
    EXPECT_EQ(out.Public.dmFields & DM_COLLATE, 0u);
    EXPECT_EQ(out.Public.dmCollate, 0);
    in.Private.Collate = 1;  // the driver collates
    out = Merge(kSampleColourModel, in, build);
    EXPECT_NE(out.Public.dmFields & DM_COLLATE, 0u);
    EXPECT_EQ(out.Public.dmCollate, 1);
  }
}

TEST_F(DevmodeMerge, TheFinisherOptionSteersTheModelsCustomLimits) {
  ModelInfo* info = Model(kSampleColourModel);
  for (DevmodeBuild build : kBuilds) {
    DriverDevmode in = Defaults(kSampleColourModel, build);
    in.Private.InstalledOptions = 0x8;
    Merge(kSampleColourModel, in, build);
    EXPECT_EQ(info->FinisherType & FINISHER_INSTALLED, 0);
    EXPECT_EQ(GetCustomPaperLimits(info)->maxLengthMm, 12000);
    in.Private.InstalledOptions = 0x9;
    Merge(kSampleColourModel, in, build);
    EXPECT_EQ(info->FinisherType & FINISHER_INSTALLED, FINISHER_INSTALLED);
    EXPECT_EQ(GetCustomPaperLimits(info)->maxLengthMm, 4572);
  }
}

// The renderer falls back to 600 dpi when a 1200-dpi page is longer than the colour model's
// 1200-dpi block allows (4572). Code -4 is made a 1200-dpi code for these cases, so that -3 is the
// first code of 600 dpi.
struct FineResolutionCase {
  const char* name;
  SHORT modelQuality;                  // UDPrintQuality
  SHORT paper, width, length;          // asked with DM_PAPERSIZE when paper is not 0
  LONG finishingMode, enlarge;
  SHORT quality;                       // the caller's dmPrintQuality
  SHORT interfaceQuality, interfaceCode;
  SHORT rendererQuality, rendererCode;
};

const FineResolutionCase kFineResolution[] = {
    {"a custom page that fits", -2, 256, 2970, 4500, 0, 0, -4, -4, -4, -4, -4},
    {"a custom page of exactly the limit", -2, 256, 2970, 4572, 0, 0, 1200, -4, -4, -4, -4},
    {"a custom page beyond the limit", -2, 256, 2970, 5000, 0, 0, 1200, -4, -4, -3, -3},
    {"a resolution falls back to 600", 600, 256, 2970, 5000, 0, 0, 1200, 1200, -4, 600, -3},
    {"the long paper: lowered by the paper, then the code falls back", -2, 278, 2970, 9000, 0, 0, -4, -2, -4, -3, -3},
    {"a poster of two A3 sheets is one page long", -2, 8, 0, 0, 2, 0, -4, -4, -4, -4, -4},
    {"a poster of four A4 sheets is two pages long", -2, 0, 0, 0, 2, 1, -4, -4, -4, -3, -3},
    {"a poster of nine A4 sheets is three pages long", 600, 0, 0, 0, 2, 2, 1200, 1200, -4, 600, -3},
    {"600 dpi is never lowered", -2, 256, 2970, 9000, 0, 0, -3, -3, -3, -3, -3},
};

TEST_F(DevmodeMerge, RendererFallsBackFrom1200DpiOnLongPages) {
  ModelRecord* record = Record(kSampleColourModel);
  record->Info.QualityType[0] = 5;  // code -4 at 1200 dpi
  const ModelRecord saved = *record;
  for (const FineResolutionCase& c : kFineResolution) {
    for (DevmodeBuild build : kBuilds) {
      SCOPED_TRACE(std::string(c.name) + ", " + BuildName(build));
      *record = saved;
      record->Defaults.UDPrintQuality = c.modelQuality;
      DriverDevmode in = Defaults(kSampleColourModel, build);
      in.Private.InstalledOptions = 0x8;  // no finisher: the free-size limits
      in.Private.FinishingMode = c.finishingMode;
      in.Private.Enlarge = c.enlarge;
      in.Private.QualityCode = -4;
      in.Public.dmFields = DM_PRINTQUALITY;
      in.Public.dmPrintQuality = c.quality;
      if (c.paper != 0) AskPaper(in, c.paper, c.width, c.length);
      DriverDevmode out = Merge(kSampleColourModel, in, build);
      EXPECT_EQ(out.Public.dmPrintQuality, build == DEVMODE_BUILD_RENDERER ? c.rendererQuality : c.interfaceQuality);
      EXPECT_EQ(out.Private.QualityCode, build == DEVMODE_BUILD_RENDERER ? c.rendererCode : c.interfaceCode);
    }
  }
  *record = saved;
}

TEST_F(DevmodeMerge, ColourManagementFromTheModel) {
  ModelRecord* record = Record(kSampleColourModel);
  record->Defaults.UDICMMethod = 2;
  record->Defaults.UDICMIntent = -1;
  for (DevmodeBuild build : kBuilds) {
    SCOPED_TRACE(BuildName(build));
    DriverDevmode in = Defaults(kSampleColourModel, build);
    in.Private.ColorAdjustMode = 2;
    DriverDevmode out = Merge(kSampleColourModel, in, build);
    EXPECT_EQ(out.Public.dmFields & (DM_ICMMETHOD | DM_ICMINTENT), DWORD(DM_ICMMETHOD | DM_ICMINTENT));
    EXPECT_EQ(out.Public.dmICMMethod, 2u);
    EXPECT_EQ(out.Public.dmICMIntent, 0xFFFFFFFFu);  // widened with its sign
    in.Private.ColorSubMode = 1;
    out = Merge(kSampleColourModel, in, build);
    EXPECT_EQ(out.Public.dmFields & (DM_ICMMETHOD | DM_ICMINTENT), 0u);
    EXPECT_EQ(out.Public.dmICMMethod, 0u);
  }
}

}  // namespace
