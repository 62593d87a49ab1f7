// Job data received by escape: what each escape keeps in the render device, the queries, and the
// size checks that keep a short, oversize or missing buffer from being read or written past its
// end. Inputs are heap blocks of exactly the size the call states, so that the sanitizer build
// catches any read beyond them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <winspool.h>

#include "device/printer_data.h"
#include "job/job_data_escape.h"
#include "model/job_data.h"
#include "render_device_fixture.h"
#include "spooler/spooler.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace {

using gdium_test::Recorder;

// A test device that gives back the job-data blocks it received (the sanitizer build checks for
// leaks); the device's own release frees them the same way.
class TestDevice : public gdium_test::TestDevice {
 public:
  // This body runs before the base class destructor, so the render device still exists while its
  // blocks are freed.
  ~TestDevice() {
    RenderDevice* d = get();
    // The null check lets the same function run over blocks that were never filled. The pointer is
    // cleared after the free so that no freed address stays in the device.
    auto release = [](JobDataBlock& b) {
      if (b.data != nullptr) GlobalFree(b.data);
      b.data = nullptr;
    };
    release(d->jobName);
    release(d->printToFileName);
    release(d->jobData11056);
    for (JobDataBlock& b : d->jobData) release(b);
    for (JobDataBlock& b : d->systemDataBlocks) release(b);
    // The substitution table is a bare pointer with a separate count, not a JobDataBlock, so it
    // needs its own check and free.
    if (d->fontSubstitutions != nullptr) GlobalFree(d->fontSubstitutions);
  }
};

// An input block of exactly its bytes.
struct Input {
  // The string's terminator is not copied: "Report" gives six bytes. Zero bytes found behind a
  // stored text therefore came from the escape, not from the input.
  explicit Input(const std::string& text) : bytes(text.begin(), text.end()) {}
  explicit Input(std::vector<BYTE> b) : bytes(std::move(b)) {}
  ULONG size() const { return static_cast<ULONG>(bytes.size()); }
  // An empty block is passed as a null pointer with size 0, the same as sending no input at all.
  PVOID data() { return bytes.empty() ? nullptr : bytes.data(); }
  std::vector<BYTE> bytes;
};

// The value is copied as raw bytes, so T must be a plain, trivially copyable type. DWORD{2}
// becomes the four bytes 2, 0, 0, 0.
template <typename T>
std::vector<BYTE> BytesOf(const T& value) {
  std::vector<BYTE> b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));
  return b;
}

// Sends an escape the way a surface call would: the device is reached only through dhpdev. The
// surface can be a temporary one per call because what the tests check afterwards lives in the
// device. Leaving out the input sends size 0 and a null pointer.
ULONG Escape(TestDevice& device, ULONG escape, Input* in = nullptr, ULONG cjOut = 0, PVOID out = nullptr) {
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device.get());
  return HandleEscape(&surface, escape, in ? in->size() : 0, in ? in->data() : nullptr, cjOut, out);
}

std::string BlockText(const JobDataBlock& block) {
  return block.data == nullptr ? std::string("<none>") : std::string(reinterpret_cast<const char*>(block.data), block.size);
}

// ---- the support list ----

TEST(JobDataEscape, SupportListAnswersTheListedNumbersOnly) {
  const ULONG listed[] = {8,     17,    19,    10000, 10001, 10100, 10200, 11000, 11001, 11010, 11011, 11012,
                          11023, 11024, 11029, 11030, 11032, 11033, 11039, 11044, 11045, 11047, 11050, 11053,
                          11056, 11100, 11200, 11201, 11202};
  // Many of these are direct neighbours of listed numbers, such as 7 and 9 around 8, so a range
  // test in place of exact matches would be noticed. Zero and 0xFFFFFFFF cover the two ends.
  const ULONG unlisted[] = {0,     7,     9,     16,    18,    20,    9999,  10002, 10099, 10101, 10199, 10201,
                            10999, 11002, 11009, 11013, 11022, 11025, 11028, 11031, 11048, 11049, 11057, 11099,
                            11101, 11199, 11203, 0xFFFFFFFF};
  for (ULONG e : listed) EXPECT_EQ(IsEscapeSupported(e), 1u) << e;
  for (ULONG e : unlisted) EXPECT_EQ(IsEscapeSupported(e), 0u) << e;

  // QUERYESCSUPPORT needs no device, and reads the number from an unaligned 16-bit word.
  auto query = [](WORD number) {
    // The number sits at offset 1 of a three-byte block, so its address is odd and its last byte
    // is also the last byte of the block. Reading more than two bytes would leave the allocation.
    std::vector<BYTE> in(3);
    std::memcpy(in.data() + 1, &number, 2);
    return HandleEscape(nullptr, QUERYESCSUPPORT, 2, in.data() + 1, 0, nullptr);
  };
  EXPECT_EQ(query(11044), 1u);
  EXPECT_EQ(query(11031), 0u);
  EXPECT_EQ(query(QUERYESCSUPPORT), 1u);
  // No input, or less than the word: refused.
  WORD word = 11044;
  // Size and pointer are tried one at a time: a good pointer with size 0, then size 2 with a null
  // pointer. Either one alone must be enough to refuse.
  EXPECT_EQ(HandleEscape(nullptr, QUERYESCSUPPORT, 0, &word, 0, nullptr), 0u);
  EXPECT_EQ(HandleEscape(nullptr, QUERYESCSUPPORT, 2, nullptr, 0, nullptr), 0u);
  Input one(std::vector<BYTE>{0x2C});
  EXPECT_EQ(HandleEscape(nullptr, QUERYESCSUPPORT, 1, one.data(), 0, nullptr), 0u);

  // Listed as supported, but the escape itself does nothing.
  TestDevice device;
  EXPECT_EQ(Escape(device, 11044), 0u);
  // An unlisted number is refused even with a device.
  Input text("abc");
  EXPECT_EQ(Escape(device, 11031, &text), 0u);
}

TEST(JobDataEscape, DrawEscapeAnswersOnlyItsOwnQuery) {
  // The input holds the queried number as a little-endian 16-bit word, so {8, 0} asks about escape
  // 8.
  struct Case {
    ULONG escape;
    std::vector<BYTE> input;
    ULONG result;
  };
  // {17, 0} gets 0 here although HandleEscape's list contains 17, so the two handlers must not
  // share one list. {8, 1} is 0x0108, or 264, and shows that the high byte counts too.
  const Case cases[] = {
      {QUERYESCSUPPORT, {8, 0}, 1},  {QUERYESCSUPPORT, {17, 0}, 0}, {QUERYESCSUPPORT, {8}, 0},
      {QUERYESCSUPPORT, {}, 0},      {SETCOPYCOUNT, {8, 0}, 0},     {QUERYESCSUPPORT, {8, 1}, 0},
  };
  for (const Case& c : cases) {
    Input in(c.input);
    EXPECT_EQ(HandleDrawEscape(c.escape, in.size(), in.data()), c.result) << c.escape << " " << c.input.size();
  }
}

TEST(JobDataEscape, EveryDeviceEscapeNeedsAnIntactDevice) {
  TestDevice device;
  Input title("Report");
  // The device carries two signatures, and each is broken in turn while the other stays good, so a
  // check of just one of them would fail this test.
  device->signature2 = 0;
  EXPECT_EQ(Escape(device, JOBDATA_DOCUMENT_TITLE, &title), 0u);
  EXPECT_EQ(Escape(device, JOBDATA_WATERMARK_BEGIN), 0u);
  // A return value of 0 is not enough: the refused calls must also have left the stored title and
  // the drawing flag as they were.
  EXPECT_EQ(device->jobData[kJobDataDocumentTitle].data, nullptr);
  EXPECT_EQ(device->jobFlags & kJobMergeDrawing, 0u);
  device->signature2 = kRenderSignature;
  device->signature = 0;
  EXPECT_EQ(Escape(device, JOBDATA_DOCUMENT_TITLE, &title), 0u);
  device->signature = kRenderSignature;
  // No surface at all.
  EXPECT_EQ(HandleEscape(nullptr, JOBDATA_DOCUMENT_TITLE, title.size(), title.data(), 0, nullptr), 0u);
  // With both signatures back, the same call works, which shows that the refusals above came from
  // the signatures and not from the input.
  EXPECT_EQ(Escape(device, JOBDATA_DOCUMENT_TITLE, &title), 1u);
  EXPECT_EQ(BlockText(device->jobData[kJobDataDocumentTitle]), "Report");
}

// ---- stored blocks ----

struct StoredBlock {
  // One row of the table below. When field is null, slot picks the entry of jobData; when field is
  // set, slot is ignored and is just written as 0.
  ULONG escape;
  JobDataBlock RenderDevice::*field;  // a block with a field of its own
  int slot;                           // or a slot of jobData
  bool text;                          // kept with two zero bytes behind
  bool clearsFirst;                   // an empty resend removes it
};

// Returns a reference to the block record inside the device, not to its heap data, so it stays
// valid when a resend replaces the data.
JobDataBlock& BlockOf(TestDevice& device, const StoredBlock& s) {
  return s.field != nullptr ? device.get()->*s.field : device->jobData[s.slot];
}

// Each row pairs an escape with its place and its two rules. The flags are independent: the job
// name is a text that survives an empty resend, while the job info block is raw bytes that an
// empty resend removes.
const StoredBlock kStoredBlocks[] = {
    {JOBDATA_JOB_NAME, &RenderDevice::jobName, 0, true, false},
    {JOBDATA_PRINT_TO_FILE, &RenderDevice::printToFileName, 0, true, false},
    {JOBDATA_DOCUMENT_TITLE, nullptr, kJobDataDocumentTitle, true, false},
    {JOBDATA_PORT_NAME, nullptr, kJobDataPortName, true, true},
    {JOBDATA_VALCODE_AREA, nullptr, kJobDataValCodeAreaData, false, false},
    {JOBDATA_VALCODE_DATA, nullptr, kJobDataValCodeCustomText0, true, false},
    {JOBDATA_VALCODE_TEXT1, nullptr, kJobDataValCodeCustomText1, true, false},
    {JOBDATA_VALCODE_TEXT2, nullptr, kJobDataValCodeCustomText2, true, false},
    {JOBDATA_VALCODE_TEXT3, nullptr, kJobDataValCodeCustomText3, true, false},
    {JOBDATA_SUBMISSION_TIME, nullptr, kJobDataSubmissionTime, true, true},
    {JOBDATA_NETWORK_ADDRESS, nullptr, kJobDataNetworkAddress, true, true},
    {JOBDATA_ADAPTER_ADDRESS, nullptr, kJobDataMacAddress, true, true},
    {JOBDATA_VALCODE_ANSWER, nullptr, kJobDataValCodePromptAnswer, true, false},
    {JOBDATA_VALCODE_PASSWORD, nullptr, kJobDataValCodePasswordData, false, false},
    {JOBDATA_JOB_INFO_BLOCK, nullptr, kJobDataJobInfoBlock, false, true},
    {JOBDATA_VALCODE_FILL, nullptr, kJobDataValCodeFillData, false, false},
    {JOBDATA_AUTH_USER_TAG, nullptr, kJobDataAuthUserTag, false, false},
    {JOBDATA_AUTH_USER_NAME, nullptr, kJobDataAuthUserName, false, false},
    {JOBDATA_JOB_ACCESS_BLOCK, nullptr, kJobDataJobAccessBlock, false, true},
    {JOBDATA_DRIVER_VERSION, &RenderDevice::jobData11056, 0, true, true},
};

TEST(JobDataEscape, BlocksAreKeptReplacedAndRemovedAsEachEscapeSays) {
  for (const StoredBlock& s : kStoredBlocks) {
    SCOPED_TRACE(s.escape);
    // A fresh device for each row keeps a block stored by one escape from hiding a mistake in the
    // next.
    TestDevice device;
    Input first("first \"block\"\r\n");
    ASSERT_EQ(Escape(device, s.escape, &first), 1u);
    JobDataBlock& block = BlockOf(device, s);
    EXPECT_EQ(BlockText(block), "first \"block\"\r\n");
    // Texts can be used as C strings, wide ones too: two zero bytes follow.
    if (s.text) {
      // This reads two bytes past the stated size, so the allocation must be at least size + 2
      // bytes long even though size counts only the text.
      EXPECT_EQ(std::memcmp(block.data + block.size, "\0\0", 2), 0);
    }

    // The replacement is shorter on purpose: the size has to drop from 15 to 3, or old bytes would
    // show up behind "2nd".
    Input second("2nd");
    ASSERT_EQ(Escape(device, s.escape, &second), 1u);
    EXPECT_EQ(BlockText(block), "2nd");

    // Sent again without data: refused; the block stays unless the escape removes it first.
    EXPECT_EQ(Escape(device, s.escape), 0u);
    // The second form of missing data claims five bytes but passes a null pointer. The helper
    // cannot produce that pair, so the handler is called directly.
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(device.get());
    EXPECT_EQ(HandleEscape(&surface, s.escape, 5, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(BlockText(block), s.clearsFirst ? "<none>" : "2nd");
    // The size must follow the pointer: 0 after a removal, otherwise still the 3 bytes of "2nd".
    EXPECT_EQ(block.size, s.clearsFirst ? 0u : 3u);
  }
}

TEST(JobDataEscape, AcceptedBlocksThatTheRendererDoesNotKeep) {
  TestDevice device;
  Input data("spare");
  EXPECT_EQ(Escape(device, JOBDATA_SPARE_BLOCK, &data), 1u);
  EXPECT_EQ(Escape(device, JOBDATA_SPARE_BLOCK), 0u);
  // The first colour data file goes to systemDataBlocks[0]. The second one is sent without data
  // below, so its entry has to stay null.
  EXPECT_EQ(Escape(device, JOBDATA_COLOR_DATA_FILE1, &data), 1u);
  EXPECT_EQ(BlockText(device->systemDataBlocks[0]), "spare");
  EXPECT_EQ(Escape(device, JOBDATA_COLOR_DATA_FILE2), 0u);
  EXPECT_EQ(device->systemDataBlocks[1].data, nullptr);
  for (ULONG e : {JOBDATA_APPLICATION_NAME, JOBDATA_APPLICATION_JOB_NAME}) EXPECT_EQ(Escape(device, e, &data), 1u);
}

TEST(JobDataEscape, FontSubstitutionsKeepWholeRecordsOnly) {
  TestDevice device;
  FontSubstitutionRecord records[3] = {};
  // The byte counts include the UTF-16 terminator: "Arial" is 6 units or 12 bytes, and "Times New
  // Roman" is 16 units or 32 bytes.
  std::memcpy(records[0].faceName, u"Arial", 12);
  records[0].deviceFontIndex = 4;
  std::memcpy(records[1].faceName, u"Times New Roman", 32);
  records[1].deviceFontIndex = -1;
  std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(records), reinterpret_cast<BYTE*>(records) + 2 * 68);
  // The input is 2 * 68 + 10 = 146 bytes, and 146 / 68 gives two whole records with ten bytes left
  // over.
  bytes.resize(2 * 68 + 10, 0xEE);  // a partial third record is not taken
  Input two(bytes);
  ASSERT_EQ(Escape(device, JOBDATA_FONT_SUBSTITUTIONS, &two), 1u);
  ASSERT_EQ(device->fontSubstitutionCount, 2u);
  EXPECT_EQ(device->fontSubstitutions[0].deviceFontIndex, 4);
  EXPECT_EQ(std::u16string(device->fontSubstitutions[1].faceName), u"Times New Roman");
  EXPECT_EQ(device->fontSubstitutions[1].deviceFontIndex, -1);

  // Less than one record, or nothing: refused, the table stays.
  Input partial(std::vector<BYTE>(67, 0));
  // At 67 bytes, one short of a record, the whole-record count is 0. That must be refused rather
  // than stored as an empty table.
  EXPECT_EQ(Escape(device, JOBDATA_FONT_SUBSTITUTIONS, &partial), 0u);
  EXPECT_EQ(Escape(device, JOBDATA_FONT_SUBSTITUTIONS), 0u);
  EXPECT_EQ(device->fontSubstitutionCount, 2u);

  Input one(std::vector<BYTE>(reinterpret_cast<BYTE*>(records), reinterpret_cast<BYTE*>(records) + 68));
  // A new table replaces the old one instead of being added to it, so the count goes from 2 to 1
  // and not to 3.
  ASSERT_EQ(Escape(device, JOBDATA_FONT_SUBSTITUTIONS, &one), 1u);
  EXPECT_EQ(device->fontSubstitutionCount, 1u);
}

TEST(JobDataEscape, OsVersionMustBeExactlyTheShortRecord) {
  TestDevice device;
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  version.dwMajorVersion = 10;
  version.dwBuildNumber = 19045;
  std::strcpy(version.szCSDVersion, "Service Pack 1");
  std::vector<BYTE> bytes = BytesOf(version);
  // OSVERSIONINFOA is 148 bytes long. 147 is one byte short, 156 is the size of the longer
  // OSVERSIONINFOEXA, and 0 is an empty input.
  for (size_t size : {147u, 156u, 0u}) {
    std::vector<BYTE> other = bytes;
    other.resize(size, 0);
    Input in(other);
    EXPECT_EQ(Escape(device, JOBDATA_OS_VERSION, &in), 0u) << size;
    // Both non-empty inputs carry major version 10, so a value still at 0 proves that nothing was
    // copied before the size check.
    EXPECT_EQ(device->osVersion.dwMajorVersion, 0u);
  }
  Input exact(bytes);
  ASSERT_EQ(Escape(device, JOBDATA_OS_VERSION, &exact), 1u);
  EXPECT_EQ(device->osVersion.dwMajorVersion, 10u);
  EXPECT_EQ(device->osVersion.dwBuildNumber, 19045u);
  EXPECT_STREQ(device->osVersion.szCSDVersion, "Service Pack 1");
}

TEST(JobDataEscape, OverlaysAddUpToFourWholeEntries) {
  TestDevice device;
  std::vector<BYTE> entry(sizeof(OverlayJobEntry));
  // Each byte holds its own offset, so an entry copied with a shift or cut short cannot compare
  // equal.
  for (size_t i = 0; i < entry.size(); ++i) entry[i] = static_cast<BYTE>(i);
  Input shorter(std::vector<BYTE>(entry.begin(), entry.end() - 1));
  EXPECT_EQ(Escape(device, JOBDATA_OVERLAY, &shorter), 0u);
  EXPECT_EQ(device->overlayCount, 0u);
  for (int n = 0; n < 4; ++n) {
    std::vector<BYTE> b = entry;
    // The first byte marks the entry, 0xA0 to 0xA3, to show that each one landed in its own place
    // and in the order sent.
    b[0] = static_cast<BYTE>(0xA0 + n);
    // The fourth entry is the last that fits, so copying all 200 bytes of this block would write
    // past the end of the array.
    if (n == 3) b.resize(200, 0xFF);  // a longer block gives its first 140 bytes
    Input in(b);
    ASSERT_EQ(Escape(device, JOBDATA_OVERLAY, &in), 1u);
  }
  EXPECT_EQ(device->overlayCount, 4u);
  Input fifth(entry);
  // The full table refuses a further entry instead of overwriting one, and the count stays at 4.
  EXPECT_EQ(Escape(device, JOBDATA_OVERLAY, &fifth), 0u);
  EXPECT_EQ(device->overlayCount, 4u);
  // On a little-endian machine the low byte of definitionId is the entry's first byte, here the
  // mark of the third entry sent.
  EXPECT_EQ(device->overlayEntries[2].definitionId & 0xFF, 0xA2u);
  // The comparison starts at offset 1 because byte 0 was replaced by the mark. That leaves 139 of
  // the 140 bytes.
  EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(&device->overlayEntries[3]) + 1, entry.data() + 1, 139), 0);
  // Nothing beyond the four entries was touched.
  EXPECT_EQ(device->systemDataBlocks[0].data, nullptr);
}

// ---- copies, pass-through, flags ----

TEST(JobDataEscape, CopyCountIsKeptBetweenOneAndNinetyNine) {
  struct Case {
    DWORD requested;
    DWORD kept;
  };
  // Zero is raised to 1, and anything above 99 is lowered to 99. The last row needs an unsigned
  // comparison: read as signed, 0xFFFFFFFF would be -1 and end up as 1.
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {99, 99}, {100, 99}, {250, 99}, {0xFFFFFFFF, 99}};
  for (const Case& c : cases) {
    TestDevice device;
    Input in(BytesOf(c.requested));
    // The start value is not a possible count, so the check below proves that the reply was
    // written.
    DWORD out = 0xDEADBEEF;
    ASSERT_EQ(Escape(device, SETCOPYCOUNT, &in, sizeof(out), &out), 1u);
    EXPECT_EQ(device->copyCount, c.kept);
    EXPECT_EQ(out, c.kept);
  }
  TestDevice device;
  device->copyCount = 7;
  // A count of fewer than four bytes is not read; a short output is not written.
  Input shortIn(std::vector<BYTE>{5, 0, 0});
  EXPECT_EQ(Escape(device, SETCOPYCOUNT, &shortIn), 0u);
  EXPECT_EQ(device->copyCount, 7u);
  Input three(BytesOf(DWORD{3}));
  // The output is optional for this escape: with only three bytes of room the count is still taken
  // and the call returns 1, but the buffer keeps its 0xCC filling.
  std::vector<BYTE> shortOut(3, 0xCC);
  EXPECT_EQ(Escape(device, SETCOPYCOUNT, &three, 3, shortOut.data()), 1u);
  EXPECT_EQ(device->copyCount, 3u);
  EXPECT_EQ(shortOut, std::vector<BYTE>(3, 0xCC));
  EXPECT_EQ(Escape(device, SETCOPYCOUNT, &three, 0, nullptr), 1u);
}

TEST(JobDataEscape, PassThroughWritesExactlyTheCountedBytes) {
  struct Case {
    std::vector<BYTE> input;
    ULONG result;
    std::string written;
  };
  // The input is a little-endian 16-bit count followed by the data. {3, 0, 'A', 'B'} asks for
  // three bytes where two are present, so the whole call is refused and not even "AB" is written.
  const Case cases[] = {
      {{2, 0, 0x1B, 0x1B}, 1, "\x1B\x1B"},
      {{2, 0, 'A', 'B', 'C'}, 1, "AB"},  // bytes behind the count stay out
      {{0, 0}, 1, ""},
      {{0, 0, 'x'}, 1, ""},
      {{3, 0, 'A', 'B'}, 0, ""},  // the count runs past the input
      {{0xFF, 0xFF, 'A'}, 0, ""},
      {{1}, 0, ""},
      {{}, 0, ""},
  };
  for (const Case& c : cases) {
    TestDevice device;
    Input in(c.input);
    EXPECT_EQ(Escape(device, PASSTHROUGH, &in), c.result) << c.input.size();
    EXPECT_EQ(device.Output(), c.written);
  }
}

TEST(JobDataEscape, PassThroughReportsSuccessButTheFailedWriteEndsTheJob) {
  TestDevice device;
  Recorder().failCall = 0;
  std::vector<BYTE> big(2 + 5000, 'z');
  // The count 5000 is 0x1388, stored low byte first as 0x88 and 0x13.
  big[0] = static_cast<BYTE>(5000 & 0xFF);
  big[1] = static_cast<BYTE>(5000 >> 8);
  Input in(big);
  EXPECT_EQ(Escape(device, PASSTHROUGH, &in), 1u);
  // The return value stays 1 when the write fails, so the failure can be seen only in this flag.
  EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
  Input more(std::vector<BYTE>{1, 0, 'q'});
  EXPECT_EQ(Escape(device, PASSTHROUGH, &more), 1u);
  EXPECT_EQ(Recorder().writeSizes.size(), 1u);  // nothing more reaches the spooler
}

TEST(JobDataEscape, FlagEscapesAndQueries) {
  TestDevice device;
  // The two begin/end pairs keep separate state: the plain one sets and clears a bit of jobFlags,
  // the frame one a field of its own.
  EXPECT_EQ(Escape(device, JOBDATA_WATERMARK_BEGIN), 1u);
  EXPECT_NE(device->jobFlags & kJobMergeDrawing, 0u);
  EXPECT_EQ(Escape(device, JOBDATA_WATERMARK_FRAME_BEGIN), 1u);
  EXPECT_EQ(device->mergeFrameDrawing, 1u);
  EXPECT_EQ(Escape(device, JOBDATA_WATERMARK_FRAME_END), 1u);
  EXPECT_EQ(device->mergeFrameDrawing, 0u);
  EXPECT_EQ(Escape(device, JOBDATA_WATERMARK_END), 1u);
  EXPECT_EQ(device->jobFlags & kJobMergeDrawing, 0u);

  EXPECT_EQ(Escape(device, JOBDATA_QUERY_DOC_STARTED), 0u);
  device->jobFlags |= kJobDocumentOpen | kJobHeaderSent;
  EXPECT_EQ(Escape(device, JOBDATA_QUERY_DOC_STARTED), 1u);

  // The job-information watermark bit, set and cleared by a DWORD, answered zero-extended.
  device->devmode.Private.JobInfoWatermarkFlags = 0x8000;
  // Any non-zero DWORD sets the bit: 2 is sent, yet it is bit 0 that turns on. The 0x8000 put
  // there beforehand must survive, giving 0x8001, and sign extension would give 0xFFFF8001
  // instead.
  Input on(BytesOf(DWORD{2}));
  EXPECT_EQ(Escape(device, JOBDATA_JOBINFO_WATERMARK, &on), 1u);
  EXPECT_EQ(Escape(device, JOBDATA_QUERY_JOBINFO_WATERMARK), 0x8001u);
  Input off(BytesOf(DWORD{0}));
  EXPECT_EQ(Escape(device, JOBDATA_JOBINFO_WATERMARK, &off), 1u);
  EXPECT_EQ(device->devmode.Private.JobInfoWatermarkFlags, 0x8000);
  Input shortOn(std::vector<BYTE>{1, 0});
  // Two bytes are fewer than the DWORD this escape reads, so the call is refused and the flags
  // stay as they were.
  EXPECT_EQ(Escape(device, JOBDATA_JOBINFO_WATERMARK, &shortOn), 0u);
  EXPECT_EQ(device->devmode.Private.JobInfoWatermarkFlags, 0x8000);

  // The spooler's job id.
  device->commandState.spoolerJobId = 42;
  DWORD id = 0;
  EXPECT_EQ(Escape(device, JOBDATA_QUERY_JOB_ID, nullptr, sizeof(id), &id), 1u);
  EXPECT_EQ(id, 42u);
  std::vector<BYTE> shortId(3, 0xCC);
  // Unlike the copy count, the job id has no result besides its output, so a buffer under four
  // bytes or a null one makes the call fail.
  EXPECT_EQ(Escape(device, JOBDATA_QUERY_JOB_ID, nullptr, 3, shortId.data()), 0u);
  EXPECT_EQ(shortId, std::vector<BYTE>(3, 0xCC));
  EXPECT_EQ(Escape(device, JOBDATA_QUERY_JOB_ID, nullptr, 4, nullptr), 0u);

  // The paper unit travels in the byte count; the pointer is not read.
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device.get());
  EXPECT_EQ(HandleEscape(&surface, JOBDATA_PAPER_UNIT, 1, nullptr, 0, nullptr), 1u);
  EXPECT_EQ(device->paperUnitInch, 1);
  // 0x10000 must be stored as 0, which is what remains when only the low 16 bits are kept.
  EXPECT_EQ(HandleEscape(&surface, JOBDATA_PAPER_UNIT, 0x10000, nullptr, 0, nullptr), 1u);
  EXPECT_EQ(device->paperUnitInch, 0);
}

TEST(JobDataEscape, HeaderStampReplacesTheTextAndFillsTheReply) {
  TestDevice device;
  PrivateDevmode& priv = device->devmode.Private;
  // The top bit is set so that widening matters: as a signed 16-bit value, 0x8001 is returned as
  // 0xFFFF8001.
  priv.WatermarkFlags = 0x8001;
  priv.WatermarkSize = 48;
  priv.WatermarkAngle = -45;
  priv.WatermarkColor = 0x00123456;
  priv.WatermarkX = -20;
  priv.WatermarkY = 300;
  std::memcpy(priv.WatermarkName, u"Draft", 12);
  std::memcpy(priv.WatermarkFace, u"Arial", 12);
  priv.WatermarkWeight = 700;
  priv.WatermarkItalic = 1;
  priv.WatermarkCharSet = 128;
  priv.WatermarkPosition = 3;
  priv.WatermarkFrame = 2;
  priv.WatermarkItemFlags = 5;

  // A 128-byte input with the stamp text; then the query.
  std::vector<BYTE> text(kJobDataHeaderStampBytes, 0);
  // The 15 characters take 30 bytes. The terminator comes from the zero-filled rest of the
  // 128-byte buffer.
  std::memcpy(text.data(), u"2024-01-02 host", 30);
  Input in(text);
  ASSERT_EQ(Escape(device, JOBDATA_HEADER_STAMP, &in), 1u);
  EXPECT_EQ(std::u16string(priv.WatermarkText), u"2024-01-02 host");

  WatermarkStampBlock reply;
  // The reply is filled with 0xCC so that the zeros expected in linkFields and reserved422 must
  // have been written by the escape.
  std::memset(&reply, 0xCC, sizeof(reply));
  // Without input the call is a pure query: it fills the reply, returns the flags, and leaves the
  // stored text alone.
  const ULONG flags = Escape(device, JOBDATA_HEADER_STAMP, nullptr, sizeof(reply), &reply);
  EXPECT_EQ(flags, 0xFFFF8001u);  // the flags word read as a signed value
  EXPECT_EQ(reply.pointSize, 48);
  EXPECT_EQ(reply.angle, -45);
  EXPECT_EQ(reply.color, 0x00123456u);
  EXPECT_EQ(reply.xOffset, -20);
  EXPECT_EQ(reply.yOffset, 300);
  EXPECT_EQ(std::u16string(reply.id), u"Draft");
  EXPECT_EQ(std::u16string(reply.faceName), u"Arial");
  EXPECT_EQ(std::u16string(reply.text), u"2024-01-02 host");
  EXPECT_EQ(reply.weight, 700u);
  EXPECT_EQ(reply.italic, 1);
  EXPECT_EQ(reply.charSet, 128);
  EXPECT_EQ(reply.position, 3);
  EXPECT_EQ(reply.frameStyle, 2);
  EXPECT_EQ(reply.autoText, 5);
  EXPECT_EQ(std::vector<BYTE>(reply.linkFields, reply.linkFields + 16), std::vector<BYTE>(16, 0));
  EXPECT_EQ(std::vector<BYTE>(reply.reserved422, reply.reserved422 + 70), std::vector<BYTE>(70, 0));

  // A text without a terminator in the whole field is cut to the field with its terminator; an
  // odd byte count reads whole characters only.
  std::vector<BYTE> longText(141, 0);
  // Only the low byte of each character is written, giving 70 UTF-16 letters in 140 bytes. Byte
  // 141 is half a character and must be ignored.
  for (int i = 0; i < 70; ++i) longText[i * 2] = static_cast<BYTE>('A' + i % 26);
  Input longIn(longText);
  ASSERT_EQ(Escape(device, JOBDATA_HEADER_STAMP, &longIn), 1u);
  // The field holds 64 characters, so 63 of the 70 letters are kept and the last place goes to the
  // terminator.
  EXPECT_EQ(std::u16string(priv.WatermarkText).size(), 63u);
  EXPECT_EQ(priv.WatermarkText[63], 0);

  // A reply buffer shorter than the block: refused, nothing written, the text not replaced.
  std::vector<BYTE> shortReply(sizeof(WatermarkStampBlock) - 1, 0xCC);
  Input other(text);
  // Only the first character changes, so the text sent is 15 characters long. The length of 63
  // checked at the end would drop to 15 if the text were replaced before the reply size is
  // checked.
  std::memcpy(other.bytes.data(), u"X", 2);
  EXPECT_EQ(Escape(device, JOBDATA_HEADER_STAMP, &other, static_cast<ULONG>(shortReply.size()), shortReply.data()), 0u);
  EXPECT_EQ(shortReply, std::vector<BYTE>(shortReply.size(), 0xCC));
  EXPECT_EQ(std::u16string(priv.WatermarkText).size(), 63u);
}

TEST(JobDataEscape, CollateQueryTakesOnlyAWholeDeviceModeOfThisDriver) {
  TestDevice device;
  DriverDevmode mode{};
  mode.Public.dmSize = kDevmodePublicSize;
  mode.Public.dmDriverExtra = kDevmodePrivateSize;
  // The two collation fields get different values, so the answer shows which one was read: 1 comes
  // from dmCollate and 0 from Collate.
  mode.Public.dmCollate = 1;
  mode.Private.Collate = 0;
  struct Case {
    WORD dmSize, dmDriverExtra;
    WORD detailFlags;
    size_t inputBytes;
    ULONG outputBytes;
    ULONG result;
    SHORT answer;  // -2: output untouched
  };
  // Bit 0x10 of DetailFlags chooses the field in the accepted rows. Each refused row breaks one
  // condition: the private size, the input length by one byte, or the room for a two-byte answer.
  const Case cases[] = {
      {220, 4136, 0x10, kDriverDevmodeSize, 2, 1, 1},   // printer collation: dmCollate
      {220, 4136, 0x00, kDriverDevmodeSize, 2, 1, 0},   // driver collation: Collate
      {220, 4136, 0x10, kDriverDevmodeSize + 64, 4, 1, 1},
      {220, 4000, 0x10, kDriverDevmodeSize, 2, 0, -2},  // another private size
      {220, 4136, 0x10, kDriverDevmodeSize - 1, 2, 0, -2},
      {220, 4136, 0x10, kDriverDevmodeSize, 1, 0, -2},
  };
  for (const Case& c : cases) {
    mode.Public.dmSize = c.dmSize;
    mode.Public.dmDriverExtra = c.dmDriverExtra;
    mode.Private.DetailFlags = c.detailFlags;
    std::vector<BYTE> bytes = BytesOf(mode);
    // Resizing cuts off the last byte or adds zeros behind the device mode. A longer input is
    // accepted, a shorter one is not.
    bytes.resize(c.inputBytes, 0);
    Input in(bytes);
    std::vector<BYTE> out(c.outputBytes, 0xFE);
    EXPECT_EQ(Escape(device, JOBDATA_QUERY_COLLATE, &in, c.outputBytes, out.data()), c.result);
    if (c.answer == -2) {
      EXPECT_EQ(out, std::vector<BYTE>(c.outputBytes, 0xFE));
    } else {
      SHORT answer = 0;
      std::memcpy(&answer, out.data(), 2);
      EXPECT_EQ(answer, c.answer);
    }
  }
  // The mode still has the values of the last row, which are good ones, so the null output is the
  // only reason for this refusal.
  Input whole(BytesOf(mode));
  EXPECT_EQ(Escape(device, JOBDATA_QUERY_COLLATE, &whole, 2, nullptr), 0u);
}

// ---- printer data ----

// A printer of the machine whose printer data the device reads.
class PrinterDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three files are put in the driver folder before the printer that names them is
    // installed.
    for (const char* file : {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL"})
      ASSERT_TRUE(testing_support::TestMachine::WriteFile(
          machine_.host(std::string(testing_support::kDriverFolderRelative) + "/" + file), "x"));
    platform::spooler::PrinterInstall install;
    install.printerName = u"Printer";
    install.driverName = testing_support::kSampleColourModel;
    install.driverFile = u"KELV_UM.DLL";
    install.configFile = u"KELV_UI.DLL";
    install.dataFile = u"KELV_F00.DLL";
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), platform::spooler::InstallPrinter(install));
    // The administrator role ends with SetUp. Later writes use the handle opened here with
    // PRINTER_ALL_ACCESS.
    platform::spooler::ScopedCallerRole admin(platform::spooler::CallerRole::kAdministrator);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Printer"), &printer_, &defaults));
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when an assertion in SetUp has failed, so the handle may
    // still be null. Devices made in a test body are gone by now and no longer refer to it.
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  // A failed assertion in here leaves only this helper: the test is marked as failed, but its body
  // goes on.
  void Set(const char16_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(printer_, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(const_cast<void*>(data)), size));
  }
  void SetDword(const char16_t* name, DWORD value) { Set(name, REG_DWORD, &value, sizeof(value)); }
  // The size is in bytes: "Courier" is 16 bytes with its terminator and 14 without. This is how a
  // registry text that lacks its terminator is made.
  void SetText(const std::u16string& text, bool terminated = true) {
    Set(u"DefaultFont", REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(WCHAR)));
  }

  // A device of the printer, its tuning values filled with rubbish, then read.
  void Read(TestDevice& device) {
    device->hPrinter = printer_;
    // The value 77 is not one of the defaults, so a field that the read skips cannot pass for one
    // that was set to its default.
    device->bandDivisor = 77;
    device->blitTileLimit = 77;
    device->charRotate = 77;
    device->defaultFontFaceBytes = 77;
    // The whole field is filled with '#', so that characters left over behind a shorter name can
    // be seen.
    for (WCHAR& c : device->defaultFontFace) c = u'#';
    ReadRenderPrinterData(device.get());
  }

  testing_support::TestMachine machine_;
  HANDLE printer_ = nullptr;
};

TEST_F(PrinterDataTest, MissingValuesTakeTheirDefaults) {
  TestDevice device;
  Read(device);
  EXPECT_EQ(device->bandDivisor, 0u);
  EXPECT_EQ(device->blitTileLimit, 0x80000u);
  EXPECT_EQ(device->charRotate, 0);
  EXPECT_EQ(device->defaultFontFace[0], 0);
  EXPECT_EQ(device->defaultFontFaceBytes, 0u);
}

TEST_F(PrinterDataTest, NumbersAreKeptInTheirRanges) {
  struct Case {
    DWORD banding, division, rotate;
    DWORD bandDivisor, tileLimit;
    LONG charRotate;
  };
  // The rows sit on the limits: Banding is kept up to 31 and becomes 0 from 32; Division is kept
  // from 65536 to 1048576 and otherwise becomes 0x80000. CharRotate passes unchanged, with
  // 0xFFFFFFFF read as the signed value -1.
  const Case cases[] = {
      {5, 0x10000, 1, 5, 0x10000, 1},        {31, 1048576, 90, 31, 1048576, 90},
      {32, 65535, 0xFFFFFFFF, 0, 0x80000, -1}, {0xFFFFFFFF, 1048577, 0, 0, 0x80000, 0},
      {0, 0x80000, 7, 0, 0x80000, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banding);
    SetDword(u"Banding", c.banding);
    SetDword(u"Division", c.division);
    SetDword(u"CharRotate", c.rotate);
    TestDevice device;
    Read(device);
    EXPECT_EQ(device->bandDivisor, c.bandDivisor);
    EXPECT_EQ(device->blitTileLimit, c.tileLimit);
    EXPECT_EQ(device->charRotate, c.charRotate);
  }
  // A value of the wrong size is not a number.
  const WORD shortValue = 5;
  // Two bytes holding 5 are stored where a four-byte number is expected. The divisor must become
  // 0, although 5 itself is within the range.
  Set(u"Banding", REG_BINARY, &shortValue, sizeof(shortValue));
  TestDevice device;
  Read(device);
  EXPECT_EQ(device->bandDivisor, 0u);
}

TEST_F(PrinterDataTest, DefaultFontMustFitItsFieldWithTheTerminator) {
  struct Case {
    std::u16string value;
    bool terminated;
    std::u16string kept;
  };
  // With its terminator this name takes 32 characters and just fills the field. One more letter
  // makes it too long, and it is then dropped as a whole, not cut.
  const std::u16string longest(31, u'F');
  const Case cases[] = {
      {u"Courier", true, u"Courier"},
      {longest, true, longest},
      {longest + u"G", true, u""},        // 33 characters with the terminator
      {longest + u"G", false, u""},       // fills the field without a terminator
      {u"Letter Gothic", false, u"Letter Gothic"},
      {u"", true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value.begin(), c.value.end()));
    SetText(c.value, c.terminated);
    TestDevice device;
    Read(device);
    EXPECT_EQ(std::u16string(device->defaultFontFace), c.kept);
    // The rest of the field must be zero to its end, so none of the '#' characters may remain, not
    // even behind a valid name.
    for (size_t i = c.kept.size(); i < kDefaultFontFaceCch; ++i) EXPECT_EQ(device->defaultFontFace[i], 0) << i;
    // This compares two yes/no answers: the byte count is zero exactly when no name was kept. The
    // count itself is not checked.
    EXPECT_EQ(device->defaultFontFaceBytes == 0, c.kept.empty());
  }
}

TEST_F(PrinterDataTest, ABrokenDeviceIsLeftAlone) {
  TestDevice device;
  device->signature = 0;
  Read(device);
  // The old 77 is still there, so a device with a bad signature does not even receive the default
  // of 0x80000.
  EXPECT_EQ(device->blitTileLimit, 77u);
  // The signature is put back before the device is destroyed at the end of the test.
  device->signature = kRenderSignature;
}

}  // namespace
