// Hostile input for the renderer: job-data escapes with every number of the private range, sizes
// around each record's size, random bytes and missing or short output buffers, followed by a whole
// job; and whole vector jobs on devices made from device modes whose private block is random,
// taken through device creation as an application's device mode is. Every case is made from its
// own fixed seed, so that a failure names the case that repeats it. Inputs, outputs and device
// modes are heap blocks of exactly the stated size, so that the sanitizer build catches any read
// or write past them; the exception guard of the DDI entries would hide a fault, so every case
// also checks that the guard wrote no record.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "advapi/eventlog.h"
#include "ddi/ddi_entries.h"
#include "device/render_layout.h"
#include "engine/engine.h"
#include "kernel/memory.h"
#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/job_data.h"
#include "record/render_device.h"
#include "renderer_machine.h"
#include "support/pcl_stream.h"

namespace {

using renderer_test::kColourPrinter;
using renderer_test::RendererMachine;
using testing_support::BrokenTokens;
using testing_support::JobTrailerLines;
using testing_support::StreamToken;
using testing_support::TokenizeStream;
using testing_support::TokenKind;

// A small generator of our own (splitmix64): the same numbers on every platform and library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  BYTE Byte() { return static_cast<BYTE>(Next()); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

// Bytes a printer stream treats specially, and a few the PJL value cleaner must handle.
constexpr BYTE kSpecialBytes[] = {0x00, 0x1B, '\r', '\n', '"', 0x0C, '@', '%', '-', ',', 0x81, 0xFF, 0x7F, '\t'};

std::vector<BYTE> RandomBytes(Random& r, size_t size) {
  std::vector<BYTE> bytes(size);
  const uint32_t style = r.Below(3);
  for (BYTE& b : bytes) {
    if (style == 0)
      b = r.Byte();
    else if (style == 1)
      b = r.OneIn(4) ? r.Pick(kSpecialBytes) : static_cast<BYTE>(0x20 + r.Below(0x5F));
    else
      b = r.OneIn(3) ? r.Pick(kSpecialBytes) : static_cast<BYTE>('0' + r.Below(10));
  }
  return bytes;
}

// Whole PJL comment lines, each ended by LF: a raw block the renderer writes as it stands, in a
// form that keeps the job header well formed.
std::vector<BYTE> PjlCommentLines(Random& r, size_t size) {
  std::string text;
  while (text.size() + 16 < size) {
    text += "@PJL COMMENT ";
    const size_t n = r.Below(40);
    for (size_t i = 0; i < n; ++i) text += static_cast<char>('A' + r.Below(26));
    text += r.OneIn(2) ? "\r\n" : "\n";
  }
  return std::vector<BYTE>(text.begin(), text.end());
}

// The escapes whose data the renderer passes to the printer as they are (the application's own
// PJL or printer bytes): random bytes in them break the stream by design.
bool IsRawEscape(ULONG escape) {
  return escape == PASSTHROUGH || escape == JOBDATA_JOB_INFO_BLOCK || escape == JOBDATA_JOB_ACCESS_BLOCK;
}

// The input sizes around each escape's record, and the output size of the queries.
struct EscapeShape {
  ULONG escape;
  ULONG recordSize;  // 0: no record of fixed size
  ULONG outputSize;  // 0: no output
};

constexpr EscapeShape kShapes[] = {
    {QUERYESCSUPPORT, 2, 0},
    {SETCOPYCOUNT, 4, 4},
    {PASSTHROUGH, 2, 0},
    {JOBDATA_WATERMARK_BEGIN, 0, 0},
    {JOBDATA_WATERMARK_END, 0, 0},
    {JOBDATA_FONT_SUBSTITUTIONS, sizeof(FontSubstitutionRecord), 0},
    {JOBDATA_OS_VERSION, kJobDataOsVersionSize, 0},
    {JOBDATA_JOB_NAME, kJobDataJobNameMaxBytes, 0},
    {JOBDATA_PRINT_TO_FILE, 0, 0},
    {JOBDATA_OVERLAY, sizeof(OverlayJobEntry), 0},
    {JOBDATA_COLOR_DATA_FILE1, 0, 0},
    {JOBDATA_COLOR_DATA_FILE2, 0, 0},
    {JOBDATA_QUERY_JOB_ID, 0, kJobDataJobIdBytes},
    {JOBDATA_DOCUMENT_TITLE, kJobDataTitleMaxBytes, 0},
    {JOBDATA_SPARE_BLOCK, 0, 0},
    {JOBDATA_PORT_NAME, kJobDataPortNameMaxChars, 0},
    {JOBDATA_VALCODE_AREA, 0, 0},
    {JOBDATA_VALCODE_DATA, 0, 0},
    {JOBDATA_VALCODE_TEXT1, 0, 0},
    {JOBDATA_VALCODE_TEXT2, 0, 0},
    {JOBDATA_VALCODE_TEXT3, 0, 0},
    {JOBDATA_QUERY_DOC_STARTED, 0, 0},
    {JOBDATA_QUERY_JOBINFO_WATERMARK, 0, 0},
    {JOBDATA_SUBMISSION_TIME, 0, 0},
    {JOBDATA_NETWORK_ADDRESS, kJobDataNetworkAddressMaxBytes, 0},
    {JOBDATA_ADAPTER_ADDRESS, kJobDataAdapterAddressChars, 0},
    {JOBDATA_VALCODE_ANSWER, 0, 0},
    {JOBDATA_VALCODE_PASSWORD, kJobDataValCodePasswordBytes, 0},
    {JOBDATA_RESERVED_11044, 0, 0},
    {JOBDATA_HEADER_STAMP, kJobDataHeaderStampBytes, sizeof(WatermarkStampBlock)},
    {JOBDATA_WATERMARK_FRAME_BEGIN, 0, 0},
    {JOBDATA_WATERMARK_FRAME_END, 0, 0},
    {JOBDATA_JOB_INFO_BLOCK, 0, 0},
    {JOBDATA_VALCODE_FILL, 0, 0},
    {JOBDATA_AUTH_USER_TAG, 0, 0},
    {JOBDATA_AUTH_USER_NAME, 0, 0},
    {JOBDATA_JOB_ACCESS_BLOCK, 0, 0},
    {JOBDATA_JOBINFO_WATERMARK, kJobDataJobInfoWatermarkBytes, 0},
    {JOBDATA_DRIVER_VERSION, 0, 0},
    {JOBDATA_PAPER_UNIT, 0, 0},
    {JOBDATA_APPLICATION_NAME, 0, 0},
    {JOBDATA_QUERY_COLLATE, kJobDataCollateMinInput, kJobDataCollateBytes},
    {JOBDATA_APPLICATION_JOB_NAME, 0, 0},
};

const EscapeShape* ShapeOf(ULONG escape) {
  for (const EscapeShape& s : kShapes) {
    if (s.escape == escape) return &s;
  }
  return nullptr;
}

// An input size for the escape: nothing, one byte, an odd size, just below, at and above its
// record (or a multiple of it), or a large block.
ULONG InputSize(Random& r, const EscapeShape* shape) {
  const ULONG record = shape != nullptr ? shape->recordSize : 0;
  switch (r.Below(record != 0 ? 9 : 5)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2 * r.Below(40) + 1;
    case 3: return r.Below(300);
    case 4: return r.OneIn(8) ? 4096 + r.Below(9000) : r.Below(1200);
    case 5: return record - 1;
    case 6: return record;
    case 7: return record + 1;
    default: return record * (1 + r.Below(120)) + (r.OneIn(2) ? 0 : r.Below(record));
  }
}

// Contents shaped like each escape's record, with hostile values in its fields.
void ShapeInput(Random& r, ULONG escape, std::vector<BYTE>& in, bool wellFormedRaw) {
  if (wellFormedRaw && IsRawEscape(escape)) {
    if (escape == PASSTHROUGH) {
      in.assign(2, 0);  // the application's own bytes are its business: none here
    } else {
      in = PjlCommentLines(r, in.size());
    }
    return;
  }
  switch (escape) {
    case PASSTHROUGH:
      if (in.size() >= 2) {
        // The count says all of it, one byte more than there is, nothing or everything.
        const ULONG have = static_cast<ULONG>(in.size() - 2);
        const ULONG choices[] = {have, have + 1, 0, 0xFFFF, r.Below(have + 2)};
        const WORD count = static_cast<WORD>(r.Pick(choices));
        std::memcpy(in.data(), &count, 2);
      }
      break;
    case QUERYESCSUPPORT:
      if (in.size() >= 2) {
        const WORD asked = static_cast<WORD>(r.OneIn(2) ? 10000 + r.Below(1203) : r.Below(0x10000));
        std::memcpy(in.data(), &asked, 2);
      }
      break;
    case JOBDATA_FONT_SUBSTITUTIONS:
      for (size_t at = 0; at + sizeof(FontSubstitutionRecord) <= in.size(); at += sizeof(FontSubstitutionRecord)) {
        const LONG indexes[] = {-1, 0, 1, 0x7FFFFFFF, static_cast<LONG>(0x80000000u), static_cast<LONG>(r.Next())};
        const LONG index = r.Pick(indexes);
        std::memcpy(in.data() + at + offsetof(FontSubstitutionRecord, deviceFontIndex), &index, sizeof(index));
      }
      break;
    case JOBDATA_OS_VERSION:
      if (in.size() >= 20) {
        // Version numbers of any size; the service-pack text may have no end.
        const DWORD numbers[] = {0, 0xFFFFFFFFu, 0x80000000u, static_cast<DWORD>(r.Next())};
        for (size_t at = 0; at < 20; at += 4) {
          const DWORD v = r.Pick(numbers);
          std::memcpy(in.data() + at, &v, 4);
        }
      }
      break;
    case JOBDATA_OVERLAY:
      if (in.size() >= sizeof(OverlayJobEntry)) {
        OverlayJobEntry entry;
        std::memcpy(&entry, in.data(), sizeof(entry));
        const SHORT forms[] = {-1, 0, 32767, -32768, -2, static_cast<SHORT>(r.Next())};
        for (SHORT& f : entry.formNumbers) f = r.Pick(forms);
        const SHORT modes[] = {0, 1, 2, 3, 4, 5, -1, static_cast<SHORT>(r.Next())};
        entry.printMode = r.Pick(modes);
        std::memcpy(in.data(), &entry, sizeof(entry));
      }
      break;
    case JOBDATA_QUERY_COLLATE:
      if (in.size() >= offsetof(DEVMODEW, dmDriverExtra) + 2) {
        DEVMODEW head;
        std::memcpy(&head, in.data(), offsetof(DEVMODEW, dmDriverExtra) + 2);
        const WORD sizes[] = {0, 220, 4356, 0xFFFF, static_cast<WORD>(r.Next())};
        head.dmSize = r.Pick(sizes);
        head.dmDriverExtra = r.OneIn(2) ? static_cast<WORD>(kDriverDevmodeSize - head.dmSize) : r.Pick(sizes);
        std::memcpy(in.data(), &head, offsetof(DEVMODEW, dmDriverExtra) + 2);
      }
      break;
    case JOBDATA_VALCODE_AREA: {
      // Lines of numbers, some far too large, some short of fields, with any line ends.
      std::string text;
      while (text.size() < in.size()) {
        const int fields = 5 + static_cast<int>(r.Below(4));
        for (int k = 0; k < fields; ++k) {
          const uint32_t digits = r.OneIn(4) ? 9 + r.Below(12) : 1 + r.Below(5);
          for (uint32_t d = 0; d < digits; ++d) text += static_cast<char>('0' + r.Below(10));
          if (k + 1 < fields) text += r.OneIn(20) ? ';' : ',';
        }
        const char* ends[] = {"\r\n", "\n", "\r", "", "\0"};
        const char* end = r.Pick(ends);
        text += *end == '\0' && r.OneIn(2) ? std::string(1, '\0') : std::string(end);
      }
      if (!in.empty()) std::memcpy(in.data(), text.data(), in.size());
      break;
    }
    case JOBDATA_VALCODE_ANSWER:
      if (!in.empty() && r.OneIn(2)) in[0] = '1';  // the answer that sends the password
      break;
    default: break;
  }
}

// Which escape a step sends: one the renderer lists, any number of the private range, or any
// number at all.
ULONG PickEscape(Random& r) {
  switch (r.Below(10)) {
    case 0: return 10000 + r.Below(1203);
    case 1: return static_cast<ULONG>(r.Next());
    default: return r.Pick(kShapes).escape;
  }
}

// One DrvEscape call with hostile arguments. wellFormedRaw keeps the raw blocks well-formed PJL.
ULONG SendHostileEscape(Random& r, SURFOBJ* surface, ULONG escape, bool wellFormedRaw) {
  const EscapeShape* shape = ShapeOf(escape);
  const ULONG size = InputSize(r, shape);
  std::vector<BYTE> in = RandomBytes(r, size);
  ShapeInput(r, escape, in, wellFormedRaw);
  // A NULL input that claims bytes; the paper unit takes the count alone and reads nothing.
  const ULONG cjIn = static_cast<ULONG>(in.size());
  PVOID pvIn = in.empty() || r.OneIn(12) ? nullptr : in.data();

  const ULONG need = shape != nullptr ? shape->outputSize : 0;
  ULONG outSize = 0;
  switch (r.Below(6)) {
    case 0: outSize = 0; break;
    case 1: outSize = need > 0 ? need - 1 : 1; break;
    case 2: outSize = need; break;
    case 3: outSize = need + 1 + r.Below(8); break;
    case 4: outSize = 1; break;
    default: outSize = r.Below(600); break;
  }
  std::vector<BYTE> out(outSize, 0xA5);
  const bool nullOutput = out.empty() || r.OneIn(6);
  // A NULL output may claim room it does not have.
  const ULONG cjOut = nullOutput && r.OneIn(2) ? need + 4 : outSize;
  return DrvEscape(surface, escape, cjIn, pvIn, cjOut, nullOutput ? nullptr : out.data());
}

// The guard's records of the renderer: a fault the guard caught shows here, not as a crash.
size_t RendererEventCount() {
  size_t n = 0;
  for (const auto& record : platform::ReadEventLog()) {
    if (record.source == u"KELV_UM") ++n;
  }
  return n;
}

// Ends the test program with the case's seed when a case runs far longer than any case should.
class Watchdog {
 public:
  explicit Watchdog(int seconds) : limit_(seconds) {
    thread_ = std::thread([this] {
      auto last = std::chrono::steady_clock::now();
      uint64_t seen = beat_.load();
      while (!stop_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const uint64_t now = beat_.load();
        if (now != seen) {
          seen = now;
          last = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(limit_)) {
          std::fprintf(stderr, "hostile input: case with seed %llu hangs\n",
                       static_cast<unsigned long long>(seed_.load()));
          std::abort();
        }
      }
    });
  }
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  void Case(uint64_t seed) {
    seed_ = seed;
    ++beat_;
  }

 private:
  int limit_;
  std::atomic<uint64_t> beat_{0};
  std::atomic<uint64_t> seed_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Checks the tokens of a whole job: nothing broken, a job header of PJL lines only (data blocks
// only behind the lines that announce them), and the job trailer at the end.
void ExpectWellFormedJob(const std::string& bytes, bool rawBytesSent) {
  const std::vector<StreamToken> tokens = TokenizeStream(bytes);
  if (!rawBytesSent) {
    EXPECT_EQ(BrokenTokens(tokens), std::vector<std::string>{});
    // The header: from the first UEL to "@PJL ENTER LANGUAGE=PCL".
    size_t i = 0;
    while (i < tokens.size() && tokens[i].kind != TokenKind::kUel) ++i;
    bool entered = false;
    bool dataAllowed = false;
    for (; i < tokens.size() && !entered; ++i) {
      const StreamToken& t = tokens[i];
      if (t.kind == TokenKind::kUel) {
        dataAllowed = false;
        continue;
      }
      if (t.kind == TokenKind::kPjlLine) {
        EXPECT_EQ(t.text.rfind("@PJL ", 0), 0u) << testing_support::RenderToken(t);
        entered = t.text == "@PJL ENTER LANGUAGE=PCL";
        dataAllowed = t.text.rfind("@PJL ZURRESOURCEWRITE ", 0) == 0 || t.text.rfind("@PJL ZURWRITE ", 0) == 0;
        continue;
      }
      EXPECT_TRUE(dataAllowed && t.kind == TokenKind::kBytes)
          << "not a PJL line in the job header: " << testing_support::RenderToken(t) << " after "
          << (i > 0 ? testing_support::RenderToken(tokens[i - 1]) : std::string("the start"));
      dataAllowed = false;
    }
    EXPECT_TRUE(entered) << "the job header does not enter PCL";
  }
  // The job ends with its trailer and the closing UEL.
  const std::vector<std::string> trailer = JobTrailerLines(tokens);
  ASSERT_FALSE(trailer.empty());
  EXPECT_EQ(trailer.back().rfind("@PJL EOJ", 0), 0u) << trailer.back();
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.back().kind, TokenKind::kUel);
}

// What a job case does: its pages, and how many hostile escapes it sends before the job and
// before and inside its pages; wellFormedRaw keeps the raw blocks well-formed PJL.
struct JobPlan {
  int pages = 1;
  int escapesBefore = 0;
  int escapesInJob = 0;
  bool wellFormedRaw = true;
};

// Private fields that steer the job's layout, finishing, colour and validation code: the cases set
// them to small and extreme values together, so that combinations come up that single random
// bytes would seldom make.
struct PrivateField {
  size_t offset;
  size_t size;
};
#define FIELD(name) PrivateField{offsetof(PrivateDevmode, name), sizeof(PrivateDevmode::name)}
const PrivateField kSteeringFields[] = {
    FIELD(FinishingMode), FIELD(PagesPerSheet), FIELD(NupColumns), FIELD(NupRows), FIELD(NupOrder),
    FIELD(PageBorder), FIELD(MultiPage), FIELD(LongPaperFlags), FIELD(BookletFlags), FIELD(BookletCapsFlag),
    FIELD(FitOutputPaper), FIELD(FitFlags), FIELD(FitOutputWidth), FIELD(FitOutputLength), FIELD(PosterSheets),
    FIELD(PosterColumns), FIELD(PosterRows), FIELD(PosterFlags), FIELD(OverlapWidth), FIELD(Enlarge),
    FIELD(DefaultCopies), FIELD(ManualDuplexState), FIELD(ManualDuplex), FIELD(CustomWidth), FIELD(CustomLength),
    FIELD(CustomFeed), FIELD(MediaType), FIELD(TonerSave), FIELD(WatermarkFlags), FIELD(WatermarkSize),
    FIELD(WatermarkAngle), FIELD(OffsetX), FIELD(OffsetY), FIELD(LandDirect), FIELD(BindingEdge),
    FIELD(BindingMargin), FIELD(BindingMarginNup), FIELD(BindingMarginBooklet), FIELD(ColorMode),
    FIELD(BlackFinish), FIELD(ColorSubMode), FIELD(ColorAdjustMode), FIELD(ColorKind), FIELD(JobType),
    FIELD(OutputBin), FIELD(InstalledOptions), FIELD(QualityCode), FIELD(JobPin), FIELD(JobTypeOption),
    FIELD(FineScreen), FIELD(BlackGenerateMode), FIELD(OverlayMode), FIELD(Collate), FIELD(ColorProcessMode),
    FIELD(PortDirect), FIELD(DetailFlags), FIELD(ColorOptionFlags), FIELD(FinishingFlags), FIELD(CoverPrint),
    FIELD(CoverSource), FIELD(CoverMedia), FIELD(InterleaveOn), FIELD(InterleaveSource), FIELD(MPFisManual),
    FIELD(ColorMatchLength1), FIELD(ColorMatchLength2), FIELD(PaperCheckFlags), FIELD(CompressionMode),
    FIELD(CompressionLevel), FIELD(PaperFeedFlags), FIELD(CMYDensity), FIELD(PaperCut), FIELD(SuperLongWidth),
    FIELD(SuperLongLength), FIELD(SLPPrtMode), FIELD(SLPAdjMode), FIELD(SLPStart), FIELD(SLPCut), FIELD(SLPMargin),
    FIELD(VexaColorMode), FIELD(VexaInRGBProf), FIELD(VexaInCMYKProf), FIELD(VexaOutProfile), FIELD(VexaRndrIntent),
    FIELD(VexaPrecision), FIELD(VexaBlackMode), FIELD(VexaTxeGraBlack), FIELD(PunchUnit), FIELD(FinishingPosition),
    FIELD(StaplePosition), FIELD(PunchHoles), FIELD(ValCode), FIELD(ValCodeDel), FIELD(ValCodeCustom1),
    FIELD(ValCodeCustom2), FIELD(ValCodeCustom3), FIELD(ValCodeRegions), FIELD(ValCodeOffLev), FIELD(ValCodeLite),
    FIELD(ValCodeType), FIELD(ValCodeAnswer), FIELD(ZazezIzova), FIELD(ColorDensity), FIELD(AutoColorBkMode),
    FIELD(TextBlackMode2), FIELD(EffPaperCut), FIELD(EffSLPPrtMode), FIELD(EffSLPAdjMode), FIELD(EffSLPStart),
    FIELD(EffSLPCut), FIELD(EffSLPMargin), FIELD(EffWidthThou), FIELD(EffLengthThou), FIELD(SLPCutFly),
    FIELD(EffSLPCutFly),
};
#undef FIELD

// A device mode of the printer with random private fields (and some random public ones), as an
// application may hand it over: a block of exactly its stated size.
std::vector<BYTE> HostileDevmode(Random& r, const DriverDevmode& defaults) {
  DriverDevmode devmode = defaults;
  BYTE* priv = reinterpret_cast<BYTE*>(&devmode.Private);
  const size_t nameFirst = offsetof(PrivateDevmode, ModelName);
  const size_t nameEnd = nameFirst + sizeof(PrivateDevmode::ModelName);
  const bool keepName = !r.OneIn(10);  // else the private block is not this model's
  switch (r.Below(5)) {
    case 3:
    case 4:  // the steering fields, many of them at once
      for (const PrivateField& f : kSteeringFields) {
        if (r.OneIn(2)) continue;
        const int32_t values[] = {-1, 5, 6, 8, 16, 17, 18, 255, 0x7FFF, -32768, static_cast<int32_t>(r.Next())};
        const int32_t v = r.OneIn(3) ? r.Pick(values) : static_cast<int32_t>(r.Below(4));
        std::memcpy(priv + f.offset, &v, f.size);  // little-endian: the low bytes
      }
      break;
    case 0:  // a few bytes anywhere
      for (uint32_t n = 1 + r.Below(48); n > 0; --n) priv[r.Below(sizeof(PrivateDevmode))] = r.Byte();
      break;
    case 1:  // a few 16- and 32-bit fields at their extremes
      for (uint32_t n = 1 + r.Below(24); n > 0; --n) {
        const size_t at = r.Below(sizeof(PrivateDevmode) / 2) * 2;
        const DWORD extremes[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x8000u, 0x7FFFu, 1, 2, 3, 17, 256};
        const DWORD v = r.Pick(extremes);
        std::memcpy(priv + at, &v, at + 4 <= sizeof(PrivateDevmode) && r.OneIn(2) ? 4 : 2);
      }
      break;
    default:  // all of it
      for (size_t i = 0; i < sizeof(PrivateDevmode); ++i) priv[i] = r.Byte();
      break;
  }
  if (keepName) std::memcpy(priv + nameFirst, reinterpret_cast<const BYTE*>(&defaults.Private) + nameFirst,
                            nameEnd - nameFirst);
  // Public fields the application sets.
  DEVMODEW& pub = devmode.Public;
  if (r.OneIn(2)) {
    const SHORT papers[] = {1, 9, 11, 82, 256, 263, 264, 275, 278, 356, 617, 640, 655, 0, -1, 32767,
                            static_cast<SHORT>(r.Next())};
    pub.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    pub.dmPaperSize = r.Pick(papers);
    const SHORT lengths[] = {0, 1, -1, 32767, -32768, 2100, 2970, 9000, static_cast<SHORT>(r.Next())};
    pub.dmPaperWidth = r.Pick(lengths);
    pub.dmPaperLength = r.Pick(lengths);
  }
  if (r.OneIn(2)) {
    const SHORT values[] = {0, 1, 2, 3, -1, -4, 99, 100, 32767, -32768};
    pub.dmFields |= DM_ORIENTATION | DM_COPIES | DM_SCALE | DM_DUPLEX | DM_PRINTQUALITY | DM_COLLATE;
    pub.dmOrientation = r.Pick(values);
    pub.dmCopies = r.Pick(values);
    pub.dmScale = r.Pick(values);
    pub.dmDuplex = r.Pick(values);
    pub.dmPrintQuality = r.Pick(values);
    pub.dmCollate = r.Pick(values);
  }
  if (r.OneIn(8)) pub.dmFields = static_cast<DWORD>(r.Next());
  // Sometimes shorter than the driver's whole device mode, as an older or foreign one is.
  DWORD total = kDriverDevmodeSize;
  if (r.OneIn(6)) {
    const DWORD extras[] = {0, 1, kDevmodeModelNameEnd - 1u, kDevmodeModelNameEnd, kDevmodeModelNameEnd + 1u,
                            kDevmodePrivateSize - 1u};
    pub.dmDriverExtra = static_cast<WORD>(r.Pick(extras));
    total = pub.dmSize + pub.dmDriverExtra;
  }
  std::vector<BYTE> block(total);
  std::memcpy(block.data(), &devmode, total);
  return block;

}

class HostileInput : public RendererMachine {
 protected:
  void SetUp() override {
    RendererMachine::SetUp();
    if (HasFatalFailure()) return;
    hdev_ = platform::engine::CreateDevice();
    printer_ = OpenSamplePrinter(kColourPrinter);
    ASSERT_NE(printer_, nullptr);
    LoadRenderModelData(testing_support::kSampleColourModel);
    ASSERT_EQ(GetPrinterDefaultDevmode(&defaults_, kColourPrinter, printer_), 1);
    std::filesystem::create_directories(machine_.host("hostile-jobs"));
    // The model table and the renderer's module stay loaded from the first device on: a warm-up
    // device, so that each case's memory check sees only its own blocks.
    RenderDevice* warm = Enable(&defaults_.Public);
    ASSERT_NE(warm, nullptr);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(warm));
  }
  void TearDown() override {
    if (printer_ != NULL) ClosePrinter(printer_);
    platform::engine::DeleteDevice(hdev_);
    RendererMachine::TearDown();
  }

  RenderDevice* Enable(const DEVMODEW* devmode) {
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV dhpdev = DrvEnablePDEV(const_cast<DEVMODEW*>(devmode), nullptr, 0, nullptr, sizeof(gdi),
                                  reinterpret_cast<ULONG*>(&gdi), sizeof(dev), &dev, hdev_,
                                  const_cast<LPWSTR>(kColourPrinter), printer_);
    if (dhpdev != NULL) {
      platform::engine::SetDeviceDriverPdev(hdev_, dhpdev);
      DrvCompletePDEV(dhpdev, hdev_);
    }
    return reinterpret_cast<RenderDevice*>(dhpdev);
  }

  // A spooler job whose bytes go to a file of the machine folder; its id.
  DWORD StartSpoolerJob() {
    const std::string name = "job" + std::to_string(++jobNumber_) + ".prn";
    jobHostPath_ = machine_.host("hostile-jobs/" + name);
    std::u16string output = u"C:\\hostile-jobs\\" + std::u16string(name.begin(), name.end());
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"hostile input"), output.data(), nullptr};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  }
  std::string JobBytes() const { return testing_support::TestMachine::ReadFile(jobHostPath_); }

  // Runs a vector job on the device's own surface, with the plan's escapes; returns its bytes, or
  // nothing when the device has no surface. *rawSent is set when a raw block got random bytes.
  std::optional<std::string> RunJob(RenderDevice* device, Random& r, const JobPlan& plan, bool* rawSent) {
    // A page with no extent (a paper smaller than its margins, or a size beyond what the paper
    // geometry holds) gets no surface: GDI's CreateDC fails, which is a clear failure.
    HSURF hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(device));
    if (hsurf == nullptr) {
      EXPECT_TRUE(device->pageWidth <= 0 || device->pageHeight <= 0)
          << "no surface for a page of " << device->pageWidth << " x " << device->pageHeight;
      return std::nullopt;
    }
    std::string out;
    {
      auto surface = platform::engine::ReferenceSurface(hsurf);
      SURFOBJ* so = surface->Object();
      auto escape = [&] {
        const ULONG number = PickEscape(r);
        if (IsRawEscape(number) && !plan.wellFormedRaw) *rawSent = true;
        SendHostileEscape(r, so, number, plan.wellFormedRaw);
      };
      for (int i = 0; i < plan.escapesBefore; ++i) escape();
      const DWORD jobId = StartSpoolerJob();
      EXPECT_NE(jobId, 0u);
      EXPECT_TRUE(DrvStartDoc(so, const_cast<LPWSTR>(u"hostile \"doc\"\r\n"), jobId));
      for (int i = 0; i < plan.escapesInJob; ++i) escape();
      for (int page = 0; page < plan.pages; ++page) {
        EXPECT_TRUE(DrvStartPage(so)) << "page " << page;
        for (int i = 0; i < plan.escapesInJob / 2; ++i) escape();
        EXPECT_TRUE(DrvSendPage(so)) << "page " << page;
      }
      EXPECT_TRUE(DrvEndDoc(so, 0));
      out = JobBytes();
      AbortPrinter(printer_);  // the job file goes with the job
    }
    DrvDisableSurface(reinterpret_cast<DHPDEV>(device));
    return out;
  }

  HDEV hdev_ = NULL;
  HANDLE printer_ = NULL;
  DriverDevmode defaults_{};
  int jobNumber_ = 0;
  std::string jobHostPath_;
};

// Every number of the private range (and the standard ones) with every size class and output
// form, on one device: nothing is read or written past a buffer, nothing faults.
TEST_F(HostileInput, EveryEscapeNumberWithEverySizeClass) {
  const size_t events = RendererEventCount();
  const platform::MemoryMark mark = platform::TakeMemoryMark();
  RenderDevice* device = Enable(&defaults_.Public);
  ASSERT_NE(device, nullptr);
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device);
  Random r(0x5EED0001);
  std::vector<ULONG> numbers = {0, QUERYESCSUPPORT, SETCOPYCOUNT, PASSTHROUGH, 0xFFFFFFFFu};
  for (ULONG e = 10000; e <= 11202; ++e) numbers.push_back(e);
  for (ULONG number : numbers) {
    for (int round = 0; round < 6; ++round) SendHostileEscape(r, &surface, number, false);
  }
  EXPECT_EQ(RendererEventCount(), events) << "the guard caught a fault";
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(device));
  EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty()) << "blocks left behind";
}

// The printer's default device mode with every switch on that puts received job data into the
// job header: the validation-code blocks with their texts, areas and password, and a secure job
// (whose name is the received job name).
DriverDevmode JobDataDevmode(const DriverDevmode& defaults, Random& r) {
  DriverDevmode m = defaults;
  PrivateDevmode& p = m.Private;
  p.ValCode = 1;
  p.ValCodeDel = 1;
  p.ValCodeRegions = 1;
  p.ValCodeCustom1 = 1;
  p.ValCodeCustom2 = 1;
  p.ValCodeCustom3 = 1;
  p.ValCodeType = static_cast<SHORT>(r.Below(2));
  p.ValCodeOffLev = static_cast<SHORT>(r.Below(3));
  p.JobType = static_cast<SHORT>(r.Below(3));
  if (p.JobType != 0) m.Public.dmCopies = 2;
  // The password the device mode carries (the merge only ends it inside its field).
  const std::vector<BYTE> password = RandomBytes(r, kJobDataValCodePasswordBytes);
  std::memcpy(p.ValCodePasswordScrambled, password.data(), password.size());
  return m;
}

// Hostile escapes around whole jobs, four jobs on each device (as an application prints several
// documents on one DC; the blocks of one job stay for the next). With well-formed raw blocks the
// job must stay a well-formed stream; with random raw blocks (the application's own bytes) it
// must still end with its trailer.
TEST_F(HostileInput, EscapesThenWholeJobs) {
  Watchdog watchdog(20);
  const size_t events = RendererEventCount();
  constexpr uint64_t kFirstSeed = 1000;
  constexpr uint64_t kJobsPerDevice = 4;
  for (uint64_t group = kFirstSeed; group < kFirstSeed + 128; group += kJobsPerDevice) {
    Random setup(group);
    const DriverDevmode devmode = setup.OneIn(2) ? JobDataDevmode(defaults_, setup) : defaults_;
    const platform::MemoryMark mark = platform::TakeMemoryMark();
    // Raw blocks stay with the device: a device that got random ones keeps them for its later jobs.
    const bool wellFormedRaw = !setup.OneIn(4);
    bool rawSent = false;
    RenderDevice* device = Enable(&devmode.Public);
    ASSERT_NE(device, nullptr);
    for (uint64_t seed = group; seed < group + kJobsPerDevice; ++seed) {
      SCOPED_TRACE("device of seed " + std::to_string(group) + ", job of seed " + std::to_string(seed));
      watchdog.Case(seed);
      Random r(seed);
      JobPlan plan;
      plan.pages = 1 + static_cast<int>(r.Below(3));
      plan.escapesBefore = static_cast<int>(r.Below(40));
      plan.escapesInJob = static_cast<int>(r.Below(12));
      plan.wellFormedRaw = wellFormedRaw;
      const std::optional<std::string> bytes = RunJob(device, r, plan, &rawSent);
      ASSERT_TRUE(bytes.has_value()) << "the device has no surface";
      ExpectWellFormedJob(*bytes, rawSent);
      ASSERT_EQ(RendererEventCount(), events) << "the guard caught a fault";
      if (HasFailure()) break;  // the first failing seed is the one to look at
    }
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(device));
    EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty()) << "blocks left behind";
    if (HasFailure()) break;
  }
}

// The validation-code password received by escape goes into a quoted PJL value: a quote, a line
// feed, an escape byte or another control byte in it became part of the header and ended the
// value and the line there (so that the printer never entered PCL). They are blanks now; the zero
// bytes that pad a short password stay.
TEST_F(HostileInput, ReceivedPasswordCannotBreakTheJobHeader) {
  DriverDevmode devmode = defaults_;
  devmode.Private.ValCodeDel = 1;
  devmode.Private.ValCodeOffLev = 2;
  RenderDevice* device = Enable(&devmode.Public);
  ASSERT_NE(device, nullptr);
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device);
  std::vector<BYTE> password = {'a', '\n', 0x1B, '"', 'b', '\r', 0, 'c', 'd', 'e',
                                'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 0x7F};
  EXPECT_EQ(DrvEscape(&surface, JOBDATA_VALCODE_PASSWORD, static_cast<ULONG>(password.size()), password.data(), 0,
                      nullptr),
            1u);
  std::vector<BYTE> answer = {'1'};
  EXPECT_EQ(DrvEscape(&surface, JOBDATA_VALCODE_ANSWER, 1, answer.data(), 0, nullptr), 1u);
  Random r(1);
  bool rawSent = false;
  const std::optional<std::string> bytes = RunJob(device, r, JobPlan{}, &rawSent);
  ASSERT_TRUE(bytes.has_value());
  ExpectWellFormedJob(*bytes, false);
  const std::string line = std::string("@PJL ZURAUXJOBINFO DATA=\"noValCodePass=a   b ") + '\0' + "cdefghijklmn\x7F\"\n";
  EXPECT_NE(bytes->find(line), std::string::npos) << testing_support::ShowBytes(*bytes);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(device));
}

// Device modes with random private fields (and some random public ones), given to device
// creation as an application gives them, in heap blocks of exactly their stated size: creation
// merges and validates them, and the job that follows must be a well-formed stream.
TEST_F(HostileInput, RandomDevmodesMakeWellFormedJobs) {
  Watchdog watchdog(20);
  const size_t events = RendererEventCount();
  int jobs = 0;
  for (uint64_t seed = 2000; seed < 2080; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    watchdog.Case(seed);
    Random r(seed);
    const std::vector<BYTE> block = HostileDevmode(r, defaults_);
    const platform::MemoryMark mark = platform::TakeMemoryMark();
    // Creation may refuse a device mode it cannot print (a fit-to-page paper the model does not
    // have, for one): a clear failure, with nothing kept.
    RenderDevice* device = Enable(reinterpret_cast<const DEVMODEW*>(block.data()));
    if (device == nullptr) {
      EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty()) << "blocks left behind";
      ASSERT_EQ(RendererEventCount(), events) << "the guard caught a fault";
      continue;
    }
    ASSERT_TRUE(IsVectorMode(device));
    JobPlan plan;
    plan.pages = 1 + static_cast<int>(r.Below(5));
    plan.escapesBefore = static_cast<int>(r.Below(16));
    plan.escapesInJob = static_cast<int>(r.Below(4));
    bool rawSent = false;
    const std::optional<std::string> bytes = RunJob(device, r, plan, &rawSent);
    if (bytes) {
      ExpectWellFormedJob(*bytes, false);
      ++jobs;
    }
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(device));
    EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty()) << "blocks left behind";
    ASSERT_EQ(RendererEventCount(), events) << "the guard caught a fault";
    if (HasFailure()) break;
  }
  // Most device modes print: the cases are not all refused.
  EXPECT_GT(jobs, 50);
}

}  // namespace
