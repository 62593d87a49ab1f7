// The PJL job header of a vector job, byte for byte: the sample colour printer's default device
// mode gives the base header, and each case of the tables changes the device mode, the model or
// the job data received by escape and states exactly which lines of the base header change.
// The PCL job set-up behind ENTER LANGUAGE is checked whole as well.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/render_model.h"
#include "job/job_data_escape.h"
#include "job/job_paper_table.h"
#include "job/job_queries.h"
#include "job/pjl_header.h"
#include "model/job_data.h"
#include "output/command_encoders.h"
#include "output/command_state.h"
#include "render_device_fixture.h"
#include "vector_device_fixture.h"

namespace {

using gdium_test::TestDevice;

// The hex escape ends at the percent sign because that is not a hex digit, so the literal is the
// escape byte followed by %-12345X, nine bytes in all. It is the PJL universal exit sequence and
// has no line feed of its own, so the command after it starts on the same line.
const std::string kUel = "\x1B%-12345X";
// This line is the seam between the two halves of the output. PjlPart cuts just behind it, and the
// tests of the PCL set-up start reading at its end. The line feed belongs to it, so the PCL part
// begins directly with its first escape byte.
const std::string kEnter = "@PJL ENTER LANGUAGE=PCL\n";

// The header of the sample colour model's default device mode (Letter, automatic source, one
// copy, colour, 600 dpi), split at its line feeds.
const std::vector<std::string> kBaseHeader = {
    kUel + "@PJL JOB NAME = \"\"",
    "@PJL RDYMSG DISPLAY = \"\"",
    "@PJL COMMENT OS Version   : Windows NT 0.0 Build 0 ",
    "@PJL COMMENT Product Name : ZUR PCL5c Printer Driver",
    "@PJL COMMENT Device Name  : KELV Colour 5400 PCL",
    "@PJL COMMENT Version      : 1.0.7",
    "@PJL COMMENT Build Date   : 2010/02/03 (Wed) 15:08:04",
    "@PJL SET ZURPAPERSIZECHECK=ENABLE",
    "@PJL SET ZURCUPAPERSIZECHECK=ENABLE",
    "@PJL SET MANUALFEED=OFF",
    "@PJL SET ZURXDIMENSIONMILLIMETER=216",
    "@PJL SET ZURYDIMENSIONMILLIMETER=280",
    "@PJL SET INTRAY2SIZE=LETTER",
    "@PJL SET INTRAY3SIZE=LETTER",
    "@PJL SET INTRAY5SIZE=LETTER",
    "@PJL SET INTRAY6SIZE=LETTER",
    "@PJL SET INTRAY1SIZE=LETTER",
    "@PJL SET MEDIASRCMANUAL=2",
    "@PJL SET MEDIASRCINTRAY1=4",
    "@PJL SET MEDIASRCINTRAY2=1",
    "@PJL SET MEDIASRCINTRAY3=5",
    "@PJL SET MEDIASRCINTRAY4=6",
    "@PJL SET MEDIASRCINTRAY5=20",
    "@PJL SET MEDIASRCINTRAY6=21",
    "@PJL SET MEDIASRCINTRAY7=22",
    "@PJL SET QTY=1",
    "@PJL SET COPIES=1",
    "@PJL SET ZURRESOLUTION=X600Y600LEVEL2",
    "@PJL SET LPARM:PCL ZURPRINTMARGIN=INCH1D6",
    "@PJL SET ZURTONERSAVEMODE=OFF",
    "@PJL SET OUTBIN=UPPER",
    "@PJL SET ZURSTAPLER=OFF",
    "@PJL SET ZURSADDLESTITCH=OFF",
    "@PJL SET ZURPUNCH=OFF",
    "@PJL SET ZURAUTOTRAYSWITCH=ON",
    "@PJL SET RENDERMODE=COLOR",
    "@PJL SET LPARM:PCL ZURCOLORSCREEN=NORMAL",
    "@PJL SET ZURCOLORROUTE=ASIC",
    "@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2",
    "@PJL SET ZURTEXTBKGENERATEMODE=AUTO",
    "@PJL SET LPARM:PCL ZURTRUEBLACK=OFF",
    "@PJL SET LPARM:PCL ZURGRAPHICTRUEBLACK=ON",
    "@PJL SET LPARM:PCL ZURTEXTTRUEBLACK=ON",
    "@PJL SET LPARM:PCL ZURPENWIDTHADJUST=OFF",
    "@PJL SET ZURDRUMCLEANINGMODE=OFF",
    "@PJL SET ZURVALLIGHT=OFF",
    "@PJL ZURRESOURCEWRITE LOCATION=\"VALCODEPROTEC\" SIZE=2",
    "0," + kUel + "@PJL ENTER LANGUAGE=PCL",
};

// One change to the base header: the line `anchor` (which must be there once) is replaced by
// `lines` (none: removed; the anchor among them: lines added around it).
struct Edit {
  // Compared as a whole line without its line feed, so a partial line never matches. Where a
  // header line begins with the exit sequence, the anchor has to begin with it too.
  std::string anchor;
  // To keep the anchor and add lines around it, the anchor text itself must be repeated here,
  // because Expected erases the old line before it inserts these.
  std::vector<std::string> lines;
};

// Puts back the line feeds that were dropped when the header was split, one after each line
// including the last. The joined base header therefore ends exactly as kEnter does.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Works on a copy of the base header and applies the edits in the order given, each to the result
// of those before it. A later edit may therefore use a line that an earlier one produced as its
// anchor, and an edit that inserts a line equal to a later anchor makes that anchor ambiguous.
std::string Expected(std::vector<Edit> edits) {
  std::vector<std::string> lines = kBaseHeader;
  for (const Edit& edit : edits) {
    // An index of -1 means not found yet. The scan goes on after a match so that a second equal
    // line is reported instead of the edit silently landing on one of the two.
    int found = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == edit.anchor) {
        EXPECT_EQ(found, -1) << "anchor twice: " << edit.anchor;
        found = static_cast<int>(i);
      }
    }
    // A missing anchor is a mistake in the test table. It is recorded as a failure without ending
    // the test, and the edit is skipped, since there is no valid position to erase.
    EXPECT_NE(found, -1) << "no anchor: " << edit.anchor;
    if (found < 0) continue;
    // Erasing first and inserting at the same index puts the new lines exactly where the anchor
    // stood. This also holds when the anchor was the last line, because the index then equals the
    // new end. With no new lines the edit is a plain removal.
    lines.erase(lines.begin() + found);
    lines.insert(lines.begin() + found, edit.lines.begin(), edit.lines.end());
  }
  return Join(lines);
}

// The header for failure messages, a line to each of its lines.
std::string Visible(const std::string& s) { return gdium_test::Visible(s, {.breakLines = true}); }

// The validation-code block of the sample model carries the document title: its edits.
std::vector<Edit> ProtectBlock(const std::string& title) {
  // The block is the title's length in decimal, a comma and the title. For Quarterly.doc that is
  // "13,Quarterly.doc", 16 bytes, so SIZE becomes 16. An empty title gives "0,", the 2 bytes of
  // the base header.
  const std::string data = std::to_string(title.size()) + "," + title;
  std::vector<Edit> edits = {
      {"@PJL ZURRESOURCEWRITE LOCATION=\"VALCODEPROTEC\" SIZE=2",
       {"@PJL ZURRESOURCEWRITE LOCATION=\"VALCODEPROTEC\" SIZE=" + std::to_string(data.size())}}};
  // The data is raw bytes framed by its size; split it at its line feeds like the lines.
  std::vector<std::string> chunks;
  // The exit sequence follows the raw data with no line feed between them, so the end of the
  // title, the exit sequence and ENTER LANGUAGE share one line of the expected header.
  std::string rest = data + kUel + "@PJL ENTER LANGUAGE=PCL";
  // Cuts off one piece at each line feed and drops that line feed, which Join adds again later.
  // The erase runs after the piece has been stored, and it is not reached once no line feed is
  // left, so the position is valid whenever it is used.
  for (size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1)) chunks.push_back(rest.substr(0, at));
  // The remainder holds ENTER LANGUAGE and is pushed whether or not the title contained line
  // feeds. A title without them gives this one piece alone.
  chunks.push_back(rest);
  edits.push_back({"0," + kUel + "@PJL ENTER LANGUAGE=PCL", chunks});
  return edits;
}

// Takes the first list by value and appends the second, so the edits in more are applied after the
// first ones. That order matters wherever one edit creates or removes a line another uses as its
// anchor.
std::vector<Edit> With(std::vector<Edit> edits, const std::vector<Edit>& more) {
  edits.insert(edits.end(), more.begin(), more.end());
  return edits;
}

using DeviceEdit = std::function<void(RenderDevice*)>;

// Header, PjlPart and PclSetup are the usual way through this fixture: Header prepares a device
// and runs the job header on it, PjlPart keeps the PJL half, and PclSetup builds the expected PCL
// half from the state of the device after the run. The model record and the default device mode
// come from the base fixture.
class PjlHeaderTest : public gdium_test::SampleModelDeviceTest {
 protected:
  // A device as device creation leaves it for the default device mode, changed by `edit`.
  void Prepare(TestDevice& device, const DeviceEdit& edit) {
    // The device mode is copied into the device, so edits to it end with the device. The model
    // below is only pointed to: a change to model_ is seen by devices already prepared, and it
    // stays in force for the later cases of the same test.
    device->devmode = defaults_;
    device->modelInfo = &model_;
    device->resolution = 600;
    device->devmode.Public.dmYResolution = 600;
    // A colour mode of 0 is replaced by 8, the value the tests below use for grey. This happens
    // before the edit runs, so a colour mode set by a case is taken as it stands.
    if (device->devmode.Private.ColorMode == 0) device->devmode.Private.ColorMode = 8;
    // The copy count and the PJL paper size are taken over before the edit. A case that changes
    // dmCopies or dmPaperSize does not change these two, which is why the copy cases set copyCount
    // on the device directly.
    device->copyCount = static_cast<DWORD>(device->devmode.Public.dmCopies);
    device->pjlPaperSize = device->devmode.Public.dmPaperSize;
    // The edit comes last so that it can override what was derived above. An empty std::function,
    // as made from nullptr, converts to false and leaves the default state.
    if (edit) edit(device.get());
  }

  // The whole output of the header for the edited default device mode.
  std::string Header(const DeviceEdit& edit, TestDevice* keep = nullptr) {
    // Used when the caller passes no device. A caller that wants to look at the device after the
    // header, for its command state, paper unit or edge bits, passes its own through keep.
    TestDevice own;
    TestDevice& device = keep != nullptr ? *keep : own;
    Prepare(device, edit);
    // A failed header is recorded but does not stop the helper, so the output written so far is
    // still returned and shows up in the comparison that follows.
    EXPECT_TRUE(WritePjlJobHeader(device.get()));
    std::string out = device.Output();
    // Received job data is released here once the output has been read. A kept device still has
    // its device mode and header state afterwards, but its job name and job data blocks are empty.
    FreeBlocks(device.get());
    return out;
  }

  // The PJL part of the header, up to and with ENTER LANGUAGE.
  std::string PjlPart(const DeviceEdit& edit) {
    std::string out = Header(edit);
    size_t end = out.find(kEnter);
    EXPECT_NE(end, std::string::npos);
    // If ENTER LANGUAGE is absent the whole output is returned, so the caller's comparison shows
    // what was written instead of failing on an empty string.
    return end == std::string::npos ? out : out.substr(0, end + kEnter.size());
  }

  // The PCL job set-up the header writes for a device in this state: printer reset, monochrome
  // mode unless colour, raster presentation, then the reset state's HP-GL/2 initialisation,
  // foreground colour and palettes (as the encoders write them for this device mode), the gamma
  // of ShortMenu colour models, the resolution, and `tail` (copies and duplex).
  std::string PclSetup(const RenderDevice* after, bool gamma, const std::string& tail) {
    // A second device with the same device mode, model and resolution runs the encoders on their
    // own, and what they write becomes the middle of the expectation. The tests therefore check
    // that the header places this sequence correctly, while the bytes of the encoders are taken as
    // given.
    TestDevice fresh;
    fresh->devmode = after->devmode;
    fresh->modelInfo = after->modelInfo;
    fresh->resolution = after->resolution;
    // The reset has to come first, because the encoders work from the command state. The other
    // three calls follow in the order in which the header is expected to write their output.
    ResetGraphicsState(fresh.get());
    InitHpgl(fresh.get());
    SelectForegroundColor(fresh.get());
    SetupPalettes(fresh.get());
    // The resolution commands use the vertical resolution of the device mode and not the device's
    // own resolution field. At 600 they read escape &u600D and escape *t600R.
    const std::string dpi = std::to_string(after->devmode.Public.dmYResolution);
    // The literal is split because E is a hex digit: written in one piece, the compiler would read
    // it as part of the escape code. The two parts together are the PCL printer reset.
    std::string out = "\x1B" "E";
    // Monochrome mode is expected for a colour mode other than 1. It is written between the reset
    // and the raster presentation command.
    if (after->devmode.Private.ColorMode != 1) out += "\x1B&b1M";
    out += "\x1B*r0F" + fresh.Output();
    // The gamma command stands after the palettes and before the resolution commands. The caller
    // decides whether it is expected; in this file that is the case for the model with the
    // ShortMenu flag.
    if (gamma) out += "\x1B*t1.000I";
    return out + "\x1B&u" + dpi + "D\x1B*t" + dpi + "R" + tail;
  }

  // Frees the blocks that received escapes left on the device. Pointer and size are cleared after
  // the release, so a second call on the same device finds nothing to free. The job name is kept
  // apart from the array of job data and needs its own call.
  static void FreeBlocks(RenderDevice* d) {
    auto release = [](JobDataBlock& b) {
      if (b.data != nullptr) GlobalFree(b.data);
      b.data = nullptr;
      b.size = 0;
    };
    release(d->jobName);
    for (JobDataBlock& b : d->jobData) release(b);
  }

};

// Job data as the document events send it.
void Send(RenderDevice* device, ULONG escape, const std::string& data) {
  // Copied into bytes of the string's own length, so embedded zero bytes and bytes after them are
  // sent too. Empty data is passed as a null pointer with size 0.
  std::vector<BYTE> bytes(data.begin(), data.end());
  // The escape must answer 1 for the data to count as received. As ASSERT returns only from this
  // helper, the calling test goes on after a refusal and will usually fail again in its
  // comparison.
  ASSERT_EQ(ReceiveJobDataEscape(device, escape, static_cast<ULONG>(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                                 0, nullptr),
            1u)
      << escape;
}

// Fills a fixed wide-character field of the device mode. The field is cleared first, so a shorter
// text is followed by zeros, while a text of cch or more units is cut and leaves no terminator.
// The copy relies on WCHAR having the width of char16_t, as it does on Windows.
void SetWide(WCHAR* field, size_t cch, const std::u16string& text) {
  std::memset(field, 0, cch * sizeof(WCHAR));
  std::memcpy(field, text.data(), std::min(text.size(), cch) * sizeof(WCHAR));
}

TEST_F(PjlHeaderTest, DefaultDeviceModeGivesTheBaseHeaderAndJobSetup) {
  TestDevice device;
  std::string out = Header(nullptr, &device);
  const std::string pjl = Join(kBaseHeader);
  // This is an ASSERT because the next check takes the substring behind the PJL part, and
  // std::string::substr throws when the output is shorter than that offset.
  ASSERT_EQ(Visible(out.substr(0, pjl.size())), Visible(pjl));
  // A normal job without collation leaves the copies open and joins the duplex value to it.
  EXPECT_EQ(Visible(out.substr(pjl.size())), Visible(PclSetup(device.get(), false, "\x1B&l1x0S")));
  // The header resets the command state: every cache starts again from "nothing sent".
  EXPECT_EQ(device->commandState.spoolerJobId, 0u);
  // The header keeps working state on the device while it runs; after a complete header this field
  // has to be back at 0.
  EXPECT_EQ(device->headerState, 0u);
}

// One row of the table-driven tests: edit changes the prepared device before the header is
// written, and edits lists what this does to the base header. Rows that start from the same
// default state stay independent, as a new device is prepared for each.
struct HeaderCase {
  const char* name;
  DeviceEdit edit;
  std::vector<Edit> edits;
};

TEST_F(PjlHeaderTest, JobKindCopiesAndCollation) {
  const HeaderCase cases[] = {
      {"proof job with a PIN below 1000 takes the stored job's name",
       [](RenderDevice* d) {
         // A proof job asks for one copy fewer in QTY: a copy count of 3 gives QTY=2, and COPIES
         // stays 1. The PIN 42 is padded to four digits, and the name comes from the job name
         // escape although a title was received too.
         d->devmode.Private.JobType = 1;
         d->devmode.Private.JobPin = 42;
         d->copyCount = 3;
         Send(d, JOBDATA_JOB_NAME, "Q3 report");
         Send(d, JOBDATA_DOCUMENT_TITLE, "Quarterly.doc");
       },
       With({{kUel + "@PJL JOB NAME = \"\"",
              {kUel + "@PJL ZURPROOF PASSWORD=0042 PERMANENT=ONCE", "@PJL JOB NAME = \"Q3 report\""}},
             {"@PJL SET QTY=1", {"@PJL SET QTY=2"}}},
            ProtectBlock("Quarterly.doc"))},
      {"permanent secure job without a received name",
       [](RenderDevice* d) {
         // A secure job leaves QTY and COPIES at 1 even with a copy count of 5, so the edits list
         // no copy lines. A received title does not stand in for the missing job name, and a PIN
         // of five digits is written in full. The option value 4 turns PERMANENT from ONCE to ON.
         d->devmode.Private.JobType = 2;
         d->devmode.Private.JobPin = 12345;
         d->devmode.Private.JobTypeOption = 0x4;
         d->copyCount = 5;
         Send(d, JOBDATA_DOCUMENT_TITLE, "Quarterly.doc");
       },
       With({{kUel + "@PJL JOB NAME = \"\"", {kUel + "@PJL ZURSECURE PASSWORD=12345 PERMANENT=ON", "@PJL JOB NAME = \"\""}}},
            ProtectBlock("Quarterly.doc"))},
      {"proof job of one copy", [](RenderDevice* d) { d->devmode.Private.JobType = 1; },
       {{kUel + "@PJL JOB NAME = \"\"", {kUel + "@PJL ZURPROOF PASSWORD=0000 PERMANENT=ONCE", "@PJL JOB NAME = \"\""}}}},
      {"normal job named by its title, spooled on the printer's disk",
       [](RenderDevice* d) {
         // Here both names are received and the title wins, the opposite of the proof job above,
         // because this job is a normal one. The detail flag adds the spool line in front of the
         // job name, and the exit sequence moves to that new first line.
         d->devmode.Private.DetailFlags |= 0x40;
         Send(d, JOBDATA_JOB_NAME, "stored name");
         Send(d, JOBDATA_DOCUMENT_TITLE, "Quarterly.doc");
       },
       With({{kUel + "@PJL JOB NAME = \"\"", {kUel + "@PJL ZURSPOOL MODE=ALL", "@PJL JOB NAME = \"Quarterly.doc\""}}},
            ProtectBlock("Quarterly.doc"))},
      {"three collated copies: the printer repeats the job",
       [](RenderDevice* d) {
         // With collation the count goes to QTY, so 3 copies give QTY=3 and COPIES=1. The next
         // case has the same count without collation and gives QTY=1 and COPIES=3.
         d->devmode.Private.Collate = 1;
         d->copyCount = 3;
       },
       {{"@PJL SET QTY=1", {"@PJL SET QTY=3"}}}},
      {"three uncollated copies", [](RenderDevice* d) { d->copyCount = 3; },
       {{"@PJL SET COPIES=1", {"@PJL SET COPIES=3"}}}},
      {"printer collation takes dmCollate",
       [](RenderDevice* d) {
         // With this detail flag the collate value of the public device mode decides. The case
         // sets no private Collate value, and the four copies still go to QTY.
         d->devmode.Private.DetailFlags |= 0x10;
         d->devmode.Public.dmCollate = 1;
         d->copyCount = 4;
       },
       {{"@PJL SET QTY=1", {"@PJL SET QTY=4"}}}},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Visible(PjlPart(c.edit)), Visible(Expected(c.edits)));
  }
}

// The copies and duplex commands that close the PCL job set-up.
TEST_F(PjlHeaderTest, CopiesAndDuplexCloseTheJobSetup) {
  // The tail is one combined PCL command: an optional copy count ending in x, then the duplex
  // value ending in S. PCL counts 0 as one-sided, 1 as long-edge and 2 as short-edge, whereas
  // Windows has DMDUP_VERTICAL as 2 and DMDUP_HORIZONTAL as 3, so the values must be mapped and
  // not passed through.
  struct Case {
    const char* name;
    DeviceEdit edit;
    std::string tail;
  };
  const Case cases[] = {
      {"long-edge duplex", [](RenderDevice* d) { d->devmode.Public.dmDuplex = DMDUP_VERTICAL; }, "\x1B&l1x1S"},
      {"short-edge duplex, three copies",
       [](RenderDevice* d) {
         // Uncollated copies stay in the PCL part: a count of 3 and short-edge duplex join into
         // 3x2S.
         d->devmode.Public.dmDuplex = DMDUP_HORIZONTAL;
         d->copyCount = 3;
       },
       "\x1B&l3x2S"},
      {"collated copies go in the PJL header only",
       [](RenderDevice* d) {
         // The same count of 3 with collation is carried by QTY in the PJL part. Sending it here
         // too would repeat the pages a second time, so the copy part is missing altogether and
         // only the duplex value is left.
         d->devmode.Private.Collate = 1;
         d->copyCount = 3;
       },
       "\x1B&l0S"},
      {"stored jobs send no PCL copies", [](RenderDevice* d) { d->devmode.Private.JobType = 2; }, "\x1B&l0S"},
      {"booklet (always long-edge duplex)",
       [](RenderDevice* d) {
         d->devmode.Private.FinishingMode = 1;
         d->devmode.Public.dmDuplex = DMDUP_VERTICAL;
       },
       "\x1B&l1x1S"},
      {"a poster is printed one-sided",
       [](RenderDevice* d) {
         // The device mode still asks for long-edge duplex, but the expected value is 0. The
         // poster setting takes precedence over dmDuplex, as manual duplex does in the next case.
         d->devmode.Private.FinishingMode = 2;
         d->devmode.Public.dmDuplex = DMDUP_VERTICAL;
       },
       "\x1B&l1x0S"},
      {"manual duplex is one-sided for the printer",
       [](RenderDevice* d) {
         d->devmode.Private.ManualDuplex = 1;
         d->devmode.Public.dmDuplex = DMDUP_HORIZONTAL;
       },
       "\x1B&l1x0S"},
      {"N-up sheets keep the duplex value",
       [](RenderDevice* d) {
         // Four pages in a 2 by 2 grid do not touch the duplex value: long-edge in the device mode
         // stays 1 in the command.
         d->devmode.Private.PagesPerSheet = 4;
         d->devmode.Private.NupColumns = 2;
         d->devmode.Private.NupRows = 2;
         d->devmode.Public.dmDuplex = DMDUP_VERTICAL;
       },
       "\x1B&l1x1S"},
      {"custom paper fed across turns long-edge into short-edge",
       [](RenderDevice* d) {
         // The custom paper is 2000 wide and 1000 long, so it is wider than it is long in
         // portrait. Turning it swaps the binding edges, and long-edge duplex is sent as 2 instead
         // of 1.
         d->devmode.Public.dmPaperSize = 263;
         d->devmode.Public.dmPaperWidth = 2000;
         d->devmode.Public.dmPaperLength = 1000;
         d->devmode.Public.dmDuplex = DMDUP_VERTICAL;
       },
       "\x1B&l1x2S"},
      {"custom landscape paper longer than wide is turned too",
       [](RenderDevice* d) {
         // The landscape counterpart: a width of 1000 and a length of 2000 cause the turn here,
         // and short-edge duplex becomes 1. The comparison of width and length is therefore
         // reversed with the orientation.
         d->devmode.Public.dmPaperSize = 264;
         d->devmode.Public.dmOrientation = DMORIENT_LANDSCAPE;
         d->devmode.Public.dmPaperWidth = 1000;
         d->devmode.Public.dmPaperLength = 2000;
         d->devmode.Public.dmDuplex = DMDUP_HORIZONTAL;
       },
       "\x1B&l1x1S"},
      {"a standard paper is never turned",
       [](RenderDevice* d) {
         // The same 2000 by 1000 as in the first custom case, but with the paper size of the
         // default device mode. The duplex value stays 1, so the turn depends on the paper being
         // custom and not on its dimensions alone.
         d->devmode.Public.dmPaperWidth = 2000;
         d->devmode.Public.dmPaperLength = 1000;
         d->devmode.Public.dmDuplex = DMDUP_VERTICAL;
       },
       "\x1B&l1x1S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    // The device is kept because PclSetup copies its device mode. The encoder output in the
    // expectation is then made for the paper and orientation of this very case.
    std::string out = Header(c.edit, &device);
    size_t end = out.find(kEnter);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(Visible(out.substr(end + kEnter.size())), Visible(PclSetup(device.get(), false, c.tail)));
  }
}

TEST_F(PjlHeaderTest, ColourMonochromeAndResolution) {
  // What a grey job changes: a fast monochrome line is added behind the tray switch, the render
  // mode is grayscale, and the lines for colour screen, colour route, black generation and graphic
  // and text true black go. The plain ZURTRUEBLACK line stays.
  const std::vector<Edit> grey = {
      {"@PJL SET ZURAUTOTRAYSWITCH=ON", {"@PJL SET ZURAUTOTRAYSWITCH=ON", "@PJL SET ZURMONOPRINTSPEED=FASTMONO"}},
      {"@PJL SET RENDERMODE=COLOR", {"@PJL SET RENDERMODE=GRAYSCALE"}},
      {"@PJL SET LPARM:PCL ZURCOLORSCREEN=NORMAL", {}},
      {"@PJL SET ZURCOLORROUTE=ASIC", {}},
      {"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {}},
      {"@PJL SET ZURTEXTBKGENERATEMODE=AUTO", {}},
      {"@PJL SET LPARM:PCL ZURGRAPHICTRUEBLACK=ON", {}},
      {"@PJL SET LPARM:PCL ZURTEXTTRUEBLACK=ON", {}},
  };
  const HeaderCase cases[] = {
      {"grey", [](RenderDevice* d) { d->devmode.Private.ColorMode = 8; }, grey},
      {"grey never saves toner on this model class",
       [](RenderDevice* d) {
         // Toner saving is requested but the expected header is the plain grey one, so
         // ZURTONERSAVEMODE stays OFF. The colour case that follows shows the same setting taking
         // effect.
         d->devmode.Private.ColorMode = 8;
         d->devmode.Private.TonerSave = 1;
       },
       grey},
      {"colour with toner saving", [](RenderDevice* d) { d->devmode.Private.TonerSave = 1; },
       {{"@PJL SET ZURTONERSAVEMODE=OFF", {"@PJL SET ZURTONERSAVEMODE=ON"}}}},
      {"other model classes use the economy mode",
       [this](RenderDevice* d) {
         // The lambda captures the fixture because it changes the model, to which the device only
         // points. The change outlasts this case, so the loop below sets the model ID again before
         // each header.
         model_.wModelID = 9;
         d->devmode.Private.TonerSave = 2;
       },
       {{"@PJL SET ZURTONERSAVEMODE=OFF", {"@PJL SET ECONOMODE=LIGHT"}}}},
      {"fine quality: fine screen and level 4",
       [](RenderDevice* d) { d->devmode.Public.dmBitsPerPel = 5; },
       {{"@PJL SET LPARM:PCL ZURCOLORSCREEN=NORMAL", {"@PJL SET LPARM:PCL ZURCOLORSCREEN=FINESCREEN"}},
        {"@PJL SET ZURRESOLUTION=X600Y600LEVEL2", {"@PJL SET ZURRESOLUTION=X600Y600LEVEL4"}}}},
      {"600 x 1200 dots", [](RenderDevice* d) { d->resolutionFlags = 1; },
       {{"@PJL SET ZURRESOLUTION=X600Y600LEVEL2", {"@PJL SET ZURRESOLUTION=X600Y1200LEVEL2"}}}},
      {"composite black off, text black mode 2",
       [](RenderDevice* d) {
         // The two fields act on different lines. BlackFinish 0 goes with GRAPHIC1 and true black
         // ON, while TextBlackMode2 turns the text black generation from AUTO to MODE2.
         d->devmode.Private.BlackFinish = 0;
         d->devmode.Private.TextBlackMode2 = 1;
       },
       {{"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC1"}},
        {"@PJL SET ZURTEXTBKGENERATEMODE=AUTO", {"@PJL SET ZURTEXTBKGENERATEMODE=MODE2"}},
        {"@PJL SET LPARM:PCL ZURTRUEBLACK=OFF", {"@PJL SET LPARM:PCL ZURTRUEBLACK=ON"}}}},
      {"composite black with text black mode 2 keeps graphics in composite black",
       [](RenderDevice* d) {
         // TextBlackMode2 is set as in the previous case, yet the text line stays AUTO under black
         // generation mode 2. What changes instead is the graphic true black line, which goes OFF.
         d->devmode.Private.ColorKind = 1;
         d->devmode.Private.ColorSubMode = 1;
         d->devmode.Private.BlackGenerateMode = 2;
         d->devmode.Private.TextBlackMode2 = 1;
       },
       {{"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {"@PJL SET ZURBKGENERATEMODE=IMAGE2GRAPHIC1"}},
        {"@PJL SET LPARM:PCL ZURGRAPHICTRUEBLACK=ON", {"@PJL SET LPARM:PCL ZURGRAPHICTRUEBLACK=OFF"}}}},
      {"automatic full black generation clears composite black",
       [](RenderDevice* d) { d->devmode.Private.AutoColorBkMode = 3; },
       {{"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {"@PJL SET ZURBKGENERATEMODE=IMAGE2GRAPHIC2"}},
        {"@PJL SET LPARM:PCL ZURTRUEBLACK=OFF", {"@PJL SET LPARM:PCL ZURTRUEBLACK=ON"}}}},
      {"chosen full black generation keeps composite black",
       [](RenderDevice* d) {
         // This gives the same IMAGE2GRAPHIC2 line as the automatic case above, but ZURTRUEBLACK
         // stays OFF. The two cases differ in whether the mode was chosen or came from the
         // automatic setting.
         d->devmode.Private.ColorKind = 1;
         d->devmode.Private.ColorSubMode = 1;
         d->devmode.Private.BlackGenerateMode = 3;
       },
       {{"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {"@PJL SET ZURBKGENERATEMODE=IMAGE2GRAPHIC2"}}}},
      {"an unknown black generation writes no black generation lines",
       [](RenderDevice* d) { d->devmode.Private.AutoColorBkMode = 7; },
       {{"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {}}, {"@PJL SET ZURTEXTBKGENERATEMODE=AUTO", {}}}},
      {"colour-page route of the controller, profile 2 of 3",
       [](RenderDevice* d) {
         // On this route the black generation lines move behind the profile lines. The edits
         // remove them from their old place first; in the other order the inserted text black line
         // would equal the one still standing, and its anchor would be found twice.
         PrivateDevmode& p = d->devmode.Private;
         p.ColorSubMode = 2;
         p.VexaColorMode = 1;
         p.VexaInRGBProf = 2;
         // The value 5 is written as CMYK profile 2 with the simulation mode enabled and no ink
         // simulation line. In the next case the value 2 gives profile 0 and an ink simulation
         // line instead, so one field carries two kinds of choice.
         p.VexaInCMYKProf = 5;
         p.VexaOutProfile = 3;
         p.VexaRndrIntent = 1;
         p.VexaPrecision = 2;
         p.VexaBlackMode = 1;
         p.VexaTxeGraBlack = 1;
       },
       {{"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {}},
        {"@PJL SET ZURTEXTBKGENERATEMODE=AUTO", {}},
        {"@PJL SET ZURCOLORROUTE=ASIC",
         {"@PJL SET ZURCOLORROUTE=CUSTOM", "@PJL SET ZURRGBPROFILENUM=2", "@PJL SET ZURCMYKPROFILENUM=2",
          "@PJL SET ZURRGBTOCMYKSIMULATIONMODE=ENABLE", "@PJL SET ZURPRINTPROFILENUM=3",
          "@PJL SET ZURRENDERINGINTENT=SATURATION", "@PJL SET ZURCOLOROPERATIONTYPE=QUALITY",
          "@PJL SET ZURBKGENERATEMODE=IMAGE2GRAPHIC2", "@PJL SET ZURTEXTBKGENERATEMODE=AUTO",
          "@PJL SET ZURBKPRESERVATIONMODE=ENABLE"}},
        {"@PJL SET LPARM:PCL ZURTRUEBLACK=OFF", {"@PJL SET LPARM:PCL ZURTRUEBLACK=ON"}}}},
      {"controller route with a press simulation and no output profile",
       [](RenderDevice* d) {
         // With output profile 0, rendering intent 3 and precision 7 the expected lines hold
         // neither a rendering intent nor an operation type. The profile number lines are written
         // even when they are 0.
         PrivateDevmode& p = d->devmode.Private;
         p.ColorSubMode = 2;
         p.VexaColorMode = 0;
         p.VexaInRGBProf = 0;
         p.VexaInCMYKProf = 2;
         p.VexaOutProfile = 0;
         p.VexaBlackMode = 0;
         p.VexaTxeGraBlack = 0;
         p.VexaRndrIntent = 3;
         p.VexaPrecision = 7;
       },
       {{"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {}},
        {"@PJL SET ZURTEXTBKGENERATEMODE=AUTO", {}},
        {"@PJL SET ZURCOLORROUTE=ASIC",
         {"@PJL SET ZURCOLORROUTE=CUSTOM", "@PJL SET ZURRGBPROFILENUM=0", "@PJL SET ZURCMYKPROFILENUM=0",
          "@PJL SET ZURINKSIMULATIONMODE=EUROSCALE", "@PJL SET ZURRGBTOCMYKSIMULATIONMODE=DISABLE",
          "@PJL SET ZURPRINTPROFILENUM=0", "@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC1",
          "@PJL SET ZURTEXTBKGENERATEMODE=AUTO", "@PJL SET ZURBKPRESERVATIONMODE=DISABLE"}}}},
      {"controller route of the printer's own matching",
       [](RenderDevice* d) {
         // Mode 2 writes no colour route line at all. The text black line is again removed before
         // it is added behind the black generation line, so that its anchor stays unique.
         d->devmode.Private.ColorSubMode = 2;
         d->devmode.Private.VexaColorMode = 2;
       },
       {{"@PJL SET ZURCOLORROUTE=ASIC", {}},
        {"@PJL SET ZURTEXTBKGENERATEMODE=AUTO", {}},
        {"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2",
         {"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC1", "@PJL SET ZURTEXTBKGENERATEMODE=AUTO",
          "@PJL SET ZURCOLOROPERATIONTYPE=QUALITY", "@PJL SET ZURBKPRESERVATIONMODE=DISABLE"}}}},
      {"controller mode 3 falls through to the printer's route",
       [](RenderDevice* d) {
         // The sub-mode selects the controller, but with mode 3 the ASIC route line stays and no
         // profile lines appear. Black generation then follows BlackGenerateMode, where 0 gives
         // IMAGE1GRAPHIC1.
         d->devmode.Private.ColorSubMode = 2;
         d->devmode.Private.VexaColorMode = 3;
         d->devmode.Private.ColorKind = 1;
         d->devmode.Private.BlackGenerateMode = 0;
       },
       {{"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC1"}}}},
      {"process type, drum cleaning, line adjustment, full density, compression",
       [](RenderDevice* d) {
         PrivateDevmode& p = d->devmode.Private;
         p.ColorProcessMode = 2;
         // The value combines two bits, 0x20 and 0x08, which together switch on drum cleaning and
         // the pen width adjustment.
         p.DetailFlags |= 0x28;
         p.CMYDensity = 17;
         // The compression comment is put directly behind the exit sequence that ends the
         // validation block. ENTER LANGUAGE moves to a line of its own, so the edit has to replace
         // the shared line by two.
         p.CompressionMode = 1;
         p.CompressionLevel = 6;
       },
       {{"@PJL SET LPARM:PCL ZURPRINTMARGIN=INCH1D6",
         {"@PJL SET LPARM:PCL ZURPRINTMARGIN=INCH1D6", "@PJL SET ZURCOLORPROCESSMODE=TYPE2"}},
        {"@PJL SET LPARM:PCL ZURPENWIDTHADJUST=OFF", {"@PJL SET LPARM:PCL ZURPENWIDTHADJUST=ON"}},
        {"@PJL SET ZURDRUMCLEANINGMODE=OFF",
         {"@PJL SET ZURDRUMCLEANINGMODE=ON", "@PJL SET ZURCMY100PERCENTDENSITY=ENABLE"}},
        {"0," + kUel + "@PJL ENTER LANGUAGE=PCL",
         {"0," + kUel + "@PJL COMMENT COMPRESSION:FLATE LEVEL:6", "@PJL ENTER LANGUAGE=PCL"}}}},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before each case because one of them writes another model ID into the shared model.
    // Without this, the cases after it would be checked against the toner saving line of the wrong
    // model class.
    model_.wModelID = 4;
    EXPECT_EQ(Visible(PjlPart(c.edit)), Visible(Expected(c.edits)));
  }
}

TEST_F(PjlHeaderTest, GreyJobSetupSelectsMonochromeMode) {
  TestDevice device;
  std::string out = Header([](RenderDevice* d) { d->devmode.Private.ColorMode = 8; }, &device);
  size_t end = out.find(kEnter);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(Visible(out.substr(end + kEnter.size())), Visible(PclSetup(device.get(), false, "\x1B&l1x0S")));
  // The comparison above already covers these bytes, but PclSetup itself decides about monochrome
  // mode from the colour mode. The two searches state the commands outright, so a mistake shared
  // by the helper and the header would still show.
  EXPECT_NE(out.find("\x1B*r0F", end), std::string::npos);
  EXPECT_NE(out.find("\x1B&b1M", end), std::string::npos);
}

// The ZURRESOLUTION value by model kind, resolution, quality code and the 600 x 1200 flag, and
// the resolution of the PCL set-up.
TEST_F(PjlHeaderTest, ResolutionKeywords) {
  // A row is the model kind, the vertical resolution, the quality code carried in dmBitsPerPel and
  // the 600 by 1200 flag. The flag does not always win: with quality 5 at 600 dots the first model
  // kind gives X600Y600LEVEL4 although it is set, while quality 4 gives X600Y1200LEVEL2.
  struct Case {
    bool shortMenu;
    SHORT dpi;
    DWORD quality;
    SHORT flags;
    const char* value;
  };
  const Case cases[] = {
      {false, 600, 1, 0, "X600Y600LEVEL2"},    {false, 600, 5, 1, "X600Y600LEVEL4"},
      {false, 600, 4, 1, "X600Y1200LEVEL2"},   {false, 1200, 5, 0, "X600Y600LEVEL2"},
      {true, 1200, 5, 1, "X1200Y1200LEVEL2"},  {true, 600, 4, 1, "X1200Y600LEVEL16"},
      {true, 600, 5, 0, "X600Y600LEVEL32"},    {true, 600, 1, 1, "X600Y1200LEVEL2"},
      {true, 300, 1, 0, "X600Y600LEVEL2"},
  };
  // Each row builds its flags from this saved value. Setting the bit on the current flags would
  // leave the model a ShortMenu one for the rows that follow.
  const DWORD baseFlags = model_.Flags;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    model_.Flags = c.shortMenu ? (baseFlags | MODEL_FLAG_SHORT_MENU) : baseFlags;
    TestDevice device;
    std::string out = Header(
        [&](RenderDevice* d) {
          // Only the device mode is changed and device->resolution stays 600. The PCL resolution
          // checked below must therefore come from dmYResolution.
          d->devmode.Public.dmYResolution = c.dpi;
          d->devmode.Public.dmBitsPerPel = c.quality;
          d->resolutionFlags = c.flags;
        },
        &device);
    // The line feed is part of the search text, so a level with further digits cannot pass for a
    // shorter one.
    EXPECT_NE(out.find(std::string("@PJL SET ZURRESOLUTION=") + c.value + "\n"), std::string::npos);
    const std::string dpi = std::to_string(c.dpi);
    // The resolution commands must be followed directly by the copies and duplex command, for both
    // model kinds. The gamma of ShortMenu models belongs before them.
    EXPECT_NE(out.find("\x1B&u" + dpi + "D\x1B*t" + dpi + "R\x1B&l"), std::string::npos);
  }
}

TEST_F(PjlHeaderTest, PaperSizesTraysAndMedia) {
  const HeaderCase cases[] = {
      {"custom size in millimetres",
       [](RenderDevice* d) {
         // Dimensions are in tenths of a millimetre and are rounded up to whole millimetres: 1001
         // becomes 101 and not 100, while 1500 is exact and stays 150. The same rule gives 216 by
         // 280 for Letter in the base header.
         d->devmode.Public.dmPaperSize = 263;
         d->devmode.Public.dmPaperWidth = 1001;
         d->devmode.Public.dmPaperLength = 1500;
       },
       {{"@PJL SET ZURXDIMENSIONMILLIMETER=216",
         {"@PJL SET ZURUNITOFMEASURE=MILLIMETER", "@PJL SET ZURXDIMENSIONMILLIMETER=101"}},
        {"@PJL SET ZURYDIMENSIONMILLIMETER=280", {"@PJL SET ZURYDIMENSIONMILLIMETER=150"}},
        {"@PJL SET INTRAY2SIZE=LETTER", {"@PJL SET INTRAY2SIZE=CUSTOM"}},
        {"@PJL SET INTRAY3SIZE=LETTER", {"@PJL SET INTRAY3SIZE=CUSTOM"}},
        {"@PJL SET INTRAY5SIZE=LETTER", {"@PJL SET INTRAY5SIZE=CUSTOM"}},
        {"@PJL SET INTRAY6SIZE=LETTER", {"@PJL SET INTRAY6SIZE=CUSTOM"}},
        {"@PJL SET INTRAY1SIZE=LETTER", {"@PJL SET INTRAY1SIZE=CUSTOM"}}}},
      {"custom size in inches received by escape, landscape, from the manual tray",
       [](RenderDevice* d) {
         // 1016 tenths of a millimetre are 4.0 inches and 1524 are 6.0 inches. In landscape the
         // two are exchanged, so X is 6.0 and Y is 4.0. The manual source also turns one of the
         // two paper size checks off, and the keyword for this paper is the custom envelope.
         d->devmode.Public.dmPaperSize = 264;
         d->devmode.Public.dmOrientation = DMORIENT_LANDSCAPE;
         d->devmode.Public.dmPaperWidth = 1016;
         d->devmode.Public.dmPaperLength = 1524;
         d->devmode.Public.dmDefaultSource = 4;
         d->paperUnitInch = 1;
       },
       {{"@PJL SET ZURCUPAPERSIZECHECK=ENABLE", {"@PJL SET ZURCUPAPERSIZECHECK=DISABLE"}},
        {"@PJL SET ZURXDIMENSIONMILLIMETER=216",
         {"@PJL SET ZURUNITOFMEASURE=INCH", "@PJL SET ZURXDIMENSIONINCH=6.0"}},
        {"@PJL SET ZURYDIMENSIONMILLIMETER=280", {"@PJL SET ZURYDIMENSIONINCH=4.0"}},
        {"@PJL SET INTRAY2SIZE=LETTER", {"@PJL SET INTRAY2SIZE=ENVELOPECUSTOM"}},
        {"@PJL SET INTRAY3SIZE=LETTER", {"@PJL SET INTRAY3SIZE=ENVELOPECUSTOM"}},
        {"@PJL SET INTRAY5SIZE=LETTER", {"@PJL SET INTRAY5SIZE=ENVELOPECUSTOM"}},
        {"@PJL SET INTRAY6SIZE=LETTER", {"@PJL SET INTRAY6SIZE=ENVELOPECUSTOM"}},
        {"@PJL SET INTRAY1SIZE=LETTER", {"@PJL SET INTRAY1SIZE=ENVELOPECUSTOM"}}}},
      {"an inch paper is measured in inches whatever the paper unit said",
       [](RenderDevice* d) {
         // 762 and 1270 tenths of a millimetre are 3.0 and 5.0 inches. The unit flag is set to 0
         // on purpose, to show that this paper size overrides it.
         d->devmode.Public.dmPaperSize = 275;
         d->devmode.Public.dmPaperWidth = 762;
         d->devmode.Public.dmPaperLength = 1270;
         d->paperUnitInch = 0;
       },
       {{"@PJL SET ZURXDIMENSIONMILLIMETER=216",
         {"@PJL SET ZURUNITOFMEASURE=INCH", "@PJL SET ZURXDIMENSIONINCH=3.0"}},
        {"@PJL SET ZURYDIMENSIONMILLIMETER=280", {"@PJL SET ZURYDIMENSIONINCH=5.0"}},
        {"@PJL SET INTRAY2SIZE=LETTER", {"@PJL SET INTRAY2SIZE=CUSTOM"}},
        {"@PJL SET INTRAY3SIZE=LETTER", {"@PJL SET INTRAY3SIZE=CUSTOM"}},
        {"@PJL SET INTRAY5SIZE=LETTER", {"@PJL SET INTRAY5SIZE=CUSTOM"}},
        {"@PJL SET INTRAY6SIZE=LETTER", {"@PJL SET INTRAY6SIZE=CUSTOM"}},
        {"@PJL SET INTRAY1SIZE=LETTER", {"@PJL SET INTRAY1SIZE=CUSTOM"}}}},
      {"legal from tray 2 on heavy labels",
       [](RenderDevice* d) {
         // Legal from this source adds a line of its own in front of MANUALFEED. The length 3556
         // is rounded up to 356 millimetres, the width is that of Letter and keeps its line, and
         // the weight and type of the media are named for tray 2.
         d->devmode.Public.dmPaperSize = 5;
         d->devmode.Public.dmPaperWidth = 2159;
         d->devmode.Public.dmPaperLength = 3556;
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 9;
       },
       {{"@PJL SET MANUALFEED=OFF", {"@PJL SET ZURLEGAL14INTRAY2=LEGAL14", "@PJL SET MANUALFEED=OFF"}},
        {"@PJL SET ZURYDIMENSIONMILLIMETER=280", {"@PJL SET ZURYDIMENSIONMILLIMETER=356"}},
        {"@PJL SET INTRAY2SIZE=LETTER", {"@PJL SET INTRAY2SIZE=LEGAL"}},
        {"@PJL SET INTRAY3SIZE=LETTER", {"@PJL SET INTRAY3SIZE=LEGAL"}},
        {"@PJL SET INTRAY5SIZE=LETTER", {"@PJL SET INTRAY5SIZE=LEGAL"}},
        {"@PJL SET INTRAY6SIZE=LETTER", {"@PJL SET INTRAY6SIZE=LEGAL"}},
        {"@PJL SET INTRAY1SIZE=LETTER",
         {"@PJL SET INTRAY1SIZE=LEGAL", "@PJL SET ZURMEDIAINTRAY2=HEAVY", "@PJL SET ZURMEDIATYPEINTRAY2=LABELS"}}}},
      {"a cover page from tray 3 on transparencies, the body from tray 2",
       [](RenderDevice* d) {
         // Cover and body get their media lines independently. The body on tray 2 comes first with
         // weight and type; the transparency on tray 3 has a type but no weight.
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.CoverSource = 259;
         d->devmode.Private.CoverMedia = 6;
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 3;
       },
       {{"@PJL SET INTRAY1SIZE=LETTER",
         {"@PJL SET INTRAY1SIZE=LETTER", "@PJL SET ZURMEDIAINTRAY2=MEDIUM", "@PJL SET ZURMEDIATYPEINTRAY2=PLAIN",
          "@PJL SET ZURMEDIATYPEINTRAY3=TRANSPARENCY"}}}},
      {"only the selected tray reports its size",
       [this](RenderDevice* d) {
         // These tray bits replace the set the loop puts in. The expected header names a size for
         // trays 5 and 4 and none for the others. The old tray 5 line is removed before the tray 2
         // line is turned into a new one, which keeps the anchor for tray 5 unique.
         model_.IntrayType = 0x8000 | 0x40;
         d->devmode.Public.dmDefaultSource = 260;
         d->devmode.Private.MediaType = 27;
       },
       {{"@PJL SET INTRAY3SIZE=LETTER", {}},
        {"@PJL SET INTRAY5SIZE=LETTER", {}},
        {"@PJL SET INTRAY2SIZE=LETTER", {"@PJL SET INTRAY5SIZE=LETTER"}},
        {"@PJL SET INTRAY6SIZE=LETTER", {"@PJL SET INTRAY4SIZE=LETTER"}},
        {"@PJL SET INTRAY1SIZE=LETTER", {"@PJL SET ZURMEDIAINTRAY5=ULTRAHEAVY4", "@PJL SET ZURMEDIATYPEINTRAY5=PLAIN"}}}},
      {"a paper type instead of a tray, no size check",
       [](RenderDevice* d) {
         // Source 514 names a kind of paper and not a tray, so no media lines are written for it.
         // Clearing the check flags turns both size checks off.
         d->devmode.Public.dmDefaultSource = 514;
         d->devmode.Private.PaperCheckFlags = 0;
       },
       {{"@PJL SET ZURPAPERSIZECHECK=ENABLE", {"@PJL SET ZURPAPERSIZECHECK=DISABLE"}},
        {"@PJL SET ZURCUPAPERSIZECHECK=ENABLE", {"@PJL SET ZURCUPAPERSIZECHECK=DISABLE"}}}},
      {"finisher bin, rear-corner staple and two punch holes",
       [](RenderDevice* d) {
         // The staple and punch settings share one flag word: 0x10 is the rear corner staple and
         // 0x410000 asks for the punch. Bin 18 supplies the inverter that the finishing lines
         // depend on.
         d->devmode.Private.OutputBin = 18;
         d->devmode.Private.FinishingFlags = 0x10 | 0x410000;
         d->devmode.Private.PunchUnit = 6;
       },
       {{"@PJL SET OUTBIN=UPPER", {"@PJL SET OUTBIN=OPTIONALOUTBIN1", "@PJL SET ZURPAPERINVERTER=ON"}},
        {"@PJL SET ZURSTAPLER=OFF", {"@PJL SET ZURSTAPLER=ON", "@PJL SET ZURSTAPLERPOSITION=REARCORNER"}},
        {"@PJL SET ZURPUNCH=OFF", {"@PJL SET ZURPUNCH=ON", "@PJL SET ZURPUNCHHOLES=2"}}}},
      {"saddle stitch with three holes, finisher bin without inverter gets neither",
       [](RenderDevice* d) {
         // The same finishing flags as in the next case, but with bin 17. The inverter line says
         // OFF, and stapler, saddle stitch and punch keep their base lines although all the flags
         // for them are set.
         d->devmode.Private.OutputBin = 17;
         d->devmode.Private.FinishingFlags = 0x1000 | 0x20000;
         d->devmode.Private.PunchUnit = 6;
       },
       {{"@PJL SET OUTBIN=UPPER", {"@PJL SET OUTBIN=OPTIONALOUTBIN1", "@PJL SET ZURPAPERINVERTER=OFF"}}}},
      {"saddle stitch", [](RenderDevice* d) {
         // With bin 18 and punch unit value 0x26 the flags take effect: saddle stitch also counts
         // as stapling in the middle, and the punch makes three holes.
         d->devmode.Private.OutputBin = 18;
         d->devmode.Private.FinishingFlags = 0x1000 | 0x20000;
         d->devmode.Private.PunchUnit = 0x26;
       },
       {{"@PJL SET OUTBIN=UPPER", {"@PJL SET OUTBIN=OPTIONALOUTBIN1", "@PJL SET ZURPAPERINVERTER=ON"}},
        {"@PJL SET ZURSTAPLER=OFF", {"@PJL SET ZURSTAPLER=ON", "@PJL SET ZURSTAPLERPOSITION=MIDDLE"}},
        {"@PJL SET ZURSADDLESTITCH=OFF", {"@PJL SET ZURSADDLESTITCH=ON"}},
        {"@PJL SET ZURPUNCH=OFF", {"@PJL SET ZURPUNCH=ON", "@PJL SET ZURPUNCHHOLES=3"}}}},
      {"lower bin, no automatic tray switch, manual duplex first pass",
       [](RenderDevice* d) {
         d->devmode.Private.OutputBin = 1;
         d->devmode.Private.AutoTray = 0;
         // Manual duplex adds its two lines behind the exit sequence of the validation block, in
         // the same place where the compression comment goes.
         d->devmode.Private.ManualDuplex = 1;
         d->devmode.Private.ManualDuplexState = 2;
       },
       {{"@PJL SET OUTBIN=UPPER", {"@PJL SET OUTBIN=LOWER"}},
        {"@PJL SET ZURAUTOTRAYSWITCH=ON", {"@PJL SET ZURAUTOTRAYSWITCH=OFF"}},
        {"0," + kUel + "@PJL ENTER LANGUAGE=PCL",
         {"0," + kUel + "@PJL SET ZURMANUALDUPLEX=ON", "@PJL SET ZURNOTIFYPAPERSIDE=OFF", "@PJL ENTER LANGUAGE=PCL"}}}},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One case above narrows the tray bits of the shared model, so the full set is put back before
    // each case.
    model_.IntrayType = 0x2F;
    EXPECT_EQ(Visible(PjlPart(c.edit)), Visible(Expected(c.edits)));
  }
}

TEST_F(PjlHeaderTest, InchPaperSetsThePaperUnitForThePageSetup) {
  TestDevice device;
  // The header does not only write output here, it also changes the device: an inch paper sets the
  // unit flag for the page set-up that follows. The returned text is not needed.
  Header([](RenderDevice* d) { d->devmode.Public.dmPaperSize = 279; }, &device);
  EXPECT_EQ(device->paperUnitInch, 1);
  TestDevice other;
  Header([](RenderDevice* d) { d->paperUnitInch = 1; }, &other);  // not a custom paper: unchanged
  EXPECT_EQ(other->paperUnitInch, 1);
}

TEST_F(PjlHeaderTest, LongPaperJoinsShortPagesOnOneSheet) {
  // The rest of the test means nothing if the model does not list this paper, so a missing entry
  // ends it here with a clear message.
  ASSERT_EQ(IsRenderLongPaper(&model_, 278), 1) << "the sample model lists long paper";
  // Changes shared by all the long-paper rows: a single copy is not announced at all, so QTY and
  // COPIES disappear, and the print margin is an eighth of an inch instead of a sixth.
  const std::vector<Edit> common = {
      {"@PJL SET QTY=1", {}},
      {"@PJL SET COPIES=1", {}},
      {"@PJL SET LPARM:PCL ZURPRINTMARGIN=INCH1D6", {"@PJL SET LPARM:PCL ZURPRINTMARGIN=INCH1D8"}},
  };
  // Returns an edit that holds the two lengths by value, so it stays valid after the call that
  // made it has ended.
  auto longPaper = [](LONG length, WORD lengthThou = 1969) {
    return [length, lengthThou](RenderDevice* d) {
      DEVMODEW& pub = d->devmode.Public;
      PrivateDevmode& p = d->devmode.Private;
      pub.dmPaperSize = 278;
      pub.dmPaperWidth = 2100;
      pub.dmPaperLength = static_cast<SHORT>(length);
      pub.dmDefaultSource = 257;
      pub.dmFields |= DM_DEFAULTSOURCE;
      p.DefaultCopies = 1;
      p.EffSLPPrtMode = 1;
      p.EffSLPAdjMode = 2;
      p.EffSLPStart = 2000;
      p.EffSLPCut = 3000;
      p.EffSLPMargin = 100;
      // The field is signed, so 47244 is stored as -18292. Reading it as a signed number would
      // give a negative sheet length.
      p.EffLengthThou = static_cast<SHORT>(lengthThou);  // the word's bytes, read unsigned
      p.EffSLPCutFly = 3;
    };
  };
  const std::vector<std::string> settings = {
      "@PJL SET ZURSUPERLONGPRINT=RIP",
      "@PJL SET ZURSUPERLONGMODE=ADJUSTABLE",
      "@PJL SET ZURSUPERLONGPRINTSTARTPOSITION=807",
      "@PJL SET ZURSUPERLONGCUTPOSITION=3000",
      "@PJL SET ZURPAGEENDWHITEMARGIN=100",
  };
  // Builds the same size edit for the four trays that are handled alike. Tray 1 is left out
  // because it appears twice in the expected header and needs its own edits.
  auto sizes = [](const char* keyword) {
    std::vector<Edit> e;
    for (const char* tray : {"2", "3", "5", "6"})
      e.push_back({std::string("@PJL SET INTRAY") + tray + "SIZE=LETTER",
                   {std::string("@PJL SET INTRAY") + tray + "SIZE=" + keyword}});
    return e;
  };
  struct Case {
    LONG length;
    std::vector<std::string> joined;
    std::vector<std::string> dimensions;
    // 1969 thousandths of an inch are the 50 mm of the first row. At 300 dots per inch 20 pages
    // take 11814 dots and 19 margins of 50 dots take 950, together 12764. The second row keeps
    // this word, so its 590 dots come from 1969 and not from its length of 2540, which gives only
    // the 10.0 inches.
    WORD lengthThou = 1969;
  };
  // 500 (0.1 mm) joins 20 pages: the sheet is 20 pages and 19 margins long (margin 100/600 inch,
  // 42 tenths of a millimetre); 2540 joins one page and adds no margin. A 1200 mm paper has a
  // length word (47244 thousandths) above the range of a signed word and must still announce its
  // positive length.
  const Case cases[] = {
      {500,
       {"@PJL SET ZURSUPERLONGNUMCONNECTEDPAGE=20"},
       {"@PJL SET ZURXDIMENSIONINCH=8.3", "@PJL SET ZURYDIMENSIONINCH=42.5", "@PJL SET ZURXDIMENSIONDPI=2480",
        "@PJL SET ZURYDIMENSIONDPI=12764"}},
      {2540,
       {"@PJL SET ZURSUPERLONGNUMCONNECTEDPAGE=1"},
       {"@PJL SET ZURXDIMENSIONINCH=8.3", "@PJL SET ZURYDIMENSIONINCH=10.0", "@PJL SET ZURXDIMENSIONDPI=2480",
        "@PJL SET ZURYDIMENSIONDPI=590"}},
      {12000,
       {"@PJL SET ZURSUPERLONGNUMCONNECTEDPAGE=1"},
       {"@PJL SET ZURXDIMENSIONINCH=8.3", "@PJL SET ZURYDIMENSIONINCH=47.2", "@PJL SET ZURXDIMENSIONDPI=2480",
        "@PJL SET ZURYDIMENSIONDPI=14173"},
       47244},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // The long-paper lines go in front of the system version comment. The list ends with that
    // comment itself, because the edit replaces its anchor.
    std::vector<std::string> first = settings;
    first.insert(first.end(), c.joined.begin(), c.joined.end());
    first.push_back("@PJL SET ZURPAGECUT=OFF");
    first.push_back("@PJL SET ZURPAGECUTEVERYNPAGES=3");
    first.push_back("@PJL COMMENT OS Version   : Windows NT 0.0 Build 0 ");
    std::vector<Edit> edits = common;
    edits.push_back({"@PJL COMMENT OS Version   : Windows NT 0.0 Build 0 ", first});
    // The two millimetre lines become five lines in inches and dots. The whole group replaces the
    // X line, and the Y line is then removed on its own.
    std::vector<std::string> dims = {"@PJL SET ZURUNITOFMEASURE=INCH"};
    dims.insert(dims.end(), c.dimensions.begin(), c.dimensions.end());
    edits.push_back({"@PJL SET ZURXDIMENSIONMILLIMETER=216", dims});
    edits.push_back({"@PJL SET ZURYDIMENSIONMILLIMETER=280", {}});
    // The manual tray's continuous form first, then the trays that report their size.
    for (const Edit& e : sizes("CONTINUOUSFORM")) edits.push_back(e);
    edits.push_back({"@PJL SET INTRAY1SIZE=LETTER", {"@PJL SET INTRAY1SIZE=CONTINUOUSFORM"}});
    // The anchor is a line made by the size edits above, so this edit has to come after them. It
    // places the manual tray's line in front, and the tray 1 size then stands twice in the header.
    edits.push_back({"@PJL SET INTRAY2SIZE=CONTINUOUSFORM",
                     {"@PJL SET INTRAY1SIZE=CONTINUOUSFORM", "@PJL SET INTRAY2SIZE=CONTINUOUSFORM"}});
    EXPECT_EQ(Visible(PjlPart(longPaper(c.length, c.lengthThou))), Visible(Expected(edits)));
  }
  // Several copies of a long-paper job are asked for as usual.
  std::string copies = PjlPart([&](RenderDevice* d) {
    // Runs the long-paper edit first and then changes the copy count on top of it. With 2 copies
    // both lines return, as QTY=1 and COPIES=2.
    longPaper(500)(d);
    d->copyCount = 2;
  });
  EXPECT_NE(copies.find("@PJL SET QTY=1\n@PJL SET COPIES=2\n"), std::string::npos);
}

TEST_F(PjlHeaderTest, EnvelopeAndShortMenuModels) {
  // Kept so that each case starts from the sample model's own flags and adds only its own; the
  // envelope bit of one case must not reach the ShortMenu case.
  const DWORD baseFlags = model_.Flags;
  struct Case {
    const char* name;
    DWORD flags;
    DeviceEdit edit;
    std::vector<Edit> edits;
  };
  const Case cases[] = {
      {"envelope 5 of an envelope model, fed from tray 2", MODEL_FLAG_ENV_MODE,
       [](RenderDevice* d) {
         // Set by hand, because Prepare does not derive it from the model flags. The case needs
         // both: the flag on the model and the mode on the device.
         d->envModeFlag = 1;
         d->devmode.Public.dmPaperSize = 272;
         d->devmode.Public.dmPaperWidth = 1100;
         d->devmode.Public.dmPaperLength = 2200;
         // The job is fed from tray 2, but the media type line names tray 1 with USERTYPE2,
         // whatever the media type of the device mode. A custom size for tray 1 also goes in front
         // of the tray lines.
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 3;
       },
       {{"@PJL SET ZURPAPERSIZECHECK=ENABLE", {"@PJL SET ZURPAPERSIZECHECK=DISABLE"}},
        {"@PJL SET ZURCUPAPERSIZECHECK=ENABLE", {}},
        {"@PJL SET ZURXDIMENSIONMILLIMETER=216", {"@PJL SET ZURXDIMENSIONMILLIMETER=110"}},
        {"@PJL SET ZURYDIMENSIONMILLIMETER=280", {"@PJL SET ZURYDIMENSIONMILLIMETER=220"}},
        {"@PJL SET INTRAY2SIZE=LETTER", {"@PJL SET INTRAY1SIZE=CUSTOM", "@PJL SET INTRAY2SIZE=ENVELOPE5"}},
        {"@PJL SET INTRAY3SIZE=LETTER", {"@PJL SET INTRAY3SIZE=ENVELOPE5"}},
        {"@PJL SET INTRAY5SIZE=LETTER", {"@PJL SET INTRAY5SIZE=ENVELOPE5"}},
        {"@PJL SET INTRAY6SIZE=LETTER", {"@PJL SET INTRAY6SIZE=ENVELOPE5"}},
        {"@PJL SET INTRAY1SIZE=LETTER", {"@PJL SET INTRAY1SIZE=ENVELOPE5", "@PJL SET ZURMEDIATYPEINTRAY1=USERTYPE2"}}}},
      {"envelope 2 is fed turned and shifted on an A3 envelope model", MODEL_FLAG_ENV_MODE,
       [](RenderDevice* d) {
         d->envModeFlag = 1;
         d->devmode.Public.dmPaperSize = 74;
         // The paper is 110 by 220 mm, but the header announces 220 by 110 because this envelope
         // is fed turned. The image shift follows the dimensions.
         d->devmode.Public.dmPaperWidth = 1100;
         d->devmode.Public.dmPaperLength = 2200;
       },
       {{"@PJL SET ZURPAPERSIZECHECK=ENABLE", {"@PJL SET ZURPAPERSIZECHECK=DISABLE"}},
        {"@PJL SET ZURCUPAPERSIZECHECK=ENABLE", {}},
        {"@PJL SET ZURXDIMENSIONMILLIMETER=216", {"@PJL SET ZURXDIMENSIONMILLIMETER=220"}},
        {"@PJL SET ZURYDIMENSIONMILLIMETER=280",
         {"@PJL SET ZURYDIMENSIONMILLIMETER=110", "@PJL SET ZURXIMAGESHIFT=-9.00"}},
        {"@PJL SET INTRAY2SIZE=LETTER", {"@PJL SET INTRAY1SIZE=CUSTOM", "@PJL SET INTRAY2SIZE=ENVELOPE2"}},
        {"@PJL SET INTRAY3SIZE=LETTER", {"@PJL SET INTRAY3SIZE=ENVELOPE2"}},
        {"@PJL SET INTRAY5SIZE=LETTER", {"@PJL SET INTRAY5SIZE=ENVELOPE2"}},
        {"@PJL SET INTRAY6SIZE=LETTER", {"@PJL SET INTRAY6SIZE=ENVELOPE2"}},
        {"@PJL SET INTRAY1SIZE=LETTER", {"@PJL SET INTRAY1SIZE=ENVELOPE2"}}}},
      {"controller (ShortMenu) model with its custom texts and gamma", MODEL_FLAG_SHORT_MENU,
       [](RenderDevice* d) {
         PrivateDevmode& p = d->devmode.Private;
         p.ColorKind = 1;
         p.ColorSubMode = 1;
         p.ColorOptionFlags = 0x4;
         SetWide(p.EfiCustom1, 128, u"Cost centre 12");
         // The quote, the carriage return and the line feed become one blank each, so the password
         // is written with a blank inside and two at the end. Were they kept, the quoted value
         // would end early and the rest would be read as further PJL.
         SetWide(p.EfiDeptPassword, 32, u"pw\"9\r\n");
         Send(d, JOBDATA_AUTH_USER_TAG, "tag-1");
         // Texts received by escape get the same cleaning as the fields of the device mode: the
         // quote and the line feed turn into two blanks, and the PJL prefix after them stays
         // harmless text inside the quotes.
         Send(d, JOBDATA_AUTH_USER_NAME, "jsmith\"\n@PJL");
       },
       {{"@PJL SET ZURCUPAPERSIZECHECK=ENABLE", {}},
        {"@PJL SET LPARM:PCL ZURCOLORSCREEN=NORMAL",
         {"@PJL COMMENT EFIPJL SET TONERREDUCTION=GENERICON", "@PJL COMMENT EFIPJL SET CUSTOM1=\"Cost centre 12\"",
          "@PJL COMMENT EFIPJL SET DEPTPASSWORD=\"pw 9  \"", "@PJL COMMENT EFIPJL SET EFIUATAG=\"tag-1\"",
          "@PJL COMMENT EFIPJL SET EFFOR=\"jsmith  @PJL\""}},
        {"@PJL SET ZURCOLORROUTE=ASIC", {}},
        {"@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2", {}},
        {"@PJL SET ZURTEXTBKGENERATEMODE=AUTO", {}},
        {"@PJL SET LPARM:PCL ZURTRUEBLACK=OFF", {}},
        {"@PJL SET LPARM:PCL ZURGRAPHICTRUEBLACK=ON", {}},
        {"@PJL SET LPARM:PCL ZURTEXTTRUEBLACK=ON", {}},
        {"@PJL SET LPARM:PCL ZURPENWIDTHADJUST=OFF", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_.Flags = baseFlags | c.flags;
    TestDevice device;
    std::string out = Header(c.edit, &device);
    size_t end = out.find(kEnter);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(Visible(out.substr(0, end + kEnter.size())), Visible(Expected(c.edits)));
    // The ShortMenu model is the one case here whose PCL set-up carries the gamma command; the two
    // envelope cases must not have it.
    const bool gamma = (c.flags & MODEL_FLAG_SHORT_MENU) != 0;
    EXPECT_EQ(Visible(out.substr(end + kEnter.size())), Visible(PclSetup(device.get(), gamma, "\x1B&l1x0S")));
  }
}

TEST_F(PjlHeaderTest, ColourAppearanceBlocksGoOnlyWithTheirCheckByte) {
  // Stores a block with its check byte right behind the data. The length counts the data without
  // that byte, so the field must have room for one byte more than the data.
  auto fill = [](BYTE* block, WORD* length, std::vector<BYTE> data, int checkDelta) {
    BYTE sum = 0;
    for (size_t i = 0; i < data.size(); ++i) {
      block[i] = data[i];
      sum = static_cast<BYTE>(sum + data[i]);
    }
    // With a delta of 0 the data bytes and the check byte add up to 0x55 in eight bits. For 1, 2,
    // 3 the sum is 6 and the check byte 0x4F; for 0x0A, 0x22 the sum is 0x2C and the check byte
    // 0x29. Another delta makes the check fail by that amount.
    block[data.size()] = static_cast<BYTE>(0x55 - sum + checkDelta);
    *length = static_cast<WORD>(data.size());
  };
  const std::string first = "@PJL ZURWRITE LOCATE:COLORAPPEARANCENT DATA=H000000E4";
  const std::string second = "@PJL ZURWRITE LOCATE:COLORAPPEARANCENV DATA=H000000E4";
  struct Case {
    const char* name;
    // Added to the correct check byte of the first and second block; 0 leaves the block valid.
    int check1, check2;
    WORD length2;  // 0: the data's own
    bool sends1, sends2;
  };
  const Case cases[] = {
      {"both good", 0, 0, 0, true, true},
      {"second check byte wrong", 0, 1, 0, true, false},
      {"first check byte wrong", 7, 0, 0, false, true},
      {"second length 255", 0, 0, 255, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = PjlPart([&](RenderDevice* d) {
      PrivateDevmode& p = d->devmode.Private;
      p.ColorKind = 1;
      p.ColorSubMode = 1;
      p.BlackGenerateMode = 1;
      fill(p.ColorMatchBlock1, &p.ColorMatchLength1, {1, 2, 3}, c.check1);
      fill(p.ColorMatchBlock2, &p.ColorMatchLength2, {0x0A, 0x22}, c.check2);
      // Overwrites the length after the block was filled correctly, so the block is refused for
      // its length alone while the first one is still sent.
      if (c.length2 != 0) p.ColorMatchLength2 = c.length2;
    });
    std::string blocks;
    // The data bytes follow the command's line feed unchanged, and the exit sequence closes them
    // without another line feed. The second block contains 0x0A, a line feed as data, so the test
    // searches the raw stream and does not use line edits.
    if (c.sends1) blocks += first + "\n" + std::string("\x01\x02\x03", 3) + kUel;
    if (c.sends2) blocks += second + "\n" + std::string("\x0A\x22", 2) + kUel;
    const std::string before = "@PJL SET LPARM:PCL ZURPENWIDTHADJUST=OFF\n";
    const std::string after = "@PJL SET ZURDRUMCLEANINGMODE=OFF\n";
    // Searching for the neighbouring lines together with the blocks proves more than their
    // presence: a refused block must leave nothing behind, neither its command line nor its exit
    // sequence.
    EXPECT_NE(out.find(before + blocks + after), std::string::npos) << Visible(out);
  }
  // Not on controller models, and not for automatic colour.
  const DWORD baseFlags = model_.Flags;
  model_.Flags = baseFlags | MODEL_FLAG_SHORT_MENU;
  std::string none = PjlPart([&](RenderDevice* d) {
    PrivateDevmode& p = d->devmode.Private;
    p.ColorKind = 1;
    p.ColorSubMode = 1;
    // The block is valid here, so its absence from the output is due to the model flag and not to
    // the check byte.
    fill(p.ColorMatchBlock1, &p.ColorMatchLength1, {1, 2, 3}, 0);
  });
  EXPECT_EQ(none.find("COLORAPPEARANCE"), std::string::npos);
  model_.Flags = baseFlags;
}

// Texts received by escape reach the header; quotes, line breaks, escape and other control bytes
// inside them become blanks, and an overlong text is cut to the 256-byte line.
TEST_F(PjlHeaderTest, ReceivedTextsAreCleanedAndBoundedByTheLine) {
  // The name is cut to 236 characters: the command up to the opening quote takes 17 bytes, the
  // closing quote and the line feed 2, and together with the name that is 255, which leaves one
  // byte of 256 for the terminator. The exit sequence in front is not counted. The validation
  // block keeps all 600.
  const std::string longTitle(600, 'T');
  const HeaderCase cases[] = {
      {"title with quotes, line breaks and an escape",
       [](RenderDevice* d) { Send(d, JOBDATA_DOCUMENT_TITLE, "Bad\"Title\r\n@PJL SET X=\x1B" "E\t1"); },
       // The validation-code block keeps the title as it came: its size frames it.
       With({{kUel + "@PJL JOB NAME = \"\"", {kUel + "@PJL JOB NAME = \"Bad Title  @PJL SET X= E 1\""}}},
            ProtectBlock("Bad\"Title\r\n@PJL SET X=\x1B" "E\t1"))},
      {"a title longer than the line is cut so that the line still closes",
       [&](RenderDevice* d) { Send(d, JOBDATA_DOCUMENT_TITLE, longTitle); },
       With({{kUel + "@PJL JOB NAME = \"\"", {kUel + "@PJL JOB NAME = \"" + std::string(255 - 19, 'T') + "\""}}},
            ProtectBlock(longTitle))},
      {"stored-job name with a form feed and a zero byte ending it",
       [](RenderDevice* d) {
         d->devmode.Private.JobType = 2;
         d->devmode.Private.JobPin = 1234;
         // The explicit length of 15 makes the string include the zero byte and the text behind
         // it. All of it is sent, but the name ends at the zero byte, and the form feed before it
         // turns into a blank.
         Send(d, JOBDATA_JOB_NAME, std::string("Pay\froll\0hidden", 15));
       },
       {{kUel + "@PJL JOB NAME = \"\"", {kUel + "@PJL ZURSECURE PASSWORD=1234 PERMANENT=ONCE", "@PJL JOB NAME = \"Pay roll\""}}}},
      {"adapter address, access and job-information blocks, system version",
       [](RenderDevice* d) {
         Send(d, JOBDATA_ADAPTER_ADDRESS, "0011\"22\n3344");
         // The access block goes out as it came, in front of the exit sequence that opens the
         // header, and keeps its carriage return. The job information block follows the job name
         // instead, while the adapter address is cleaned and put in quotes.
         Send(d, JOBDATA_JOB_ACCESS_BLOCK, "@PJL SET ACCESS=1\r\n");
         Send(d, JOBDATA_JOB_INFO_BLOCK, "@PJL SET JOBINFO=2\n");
         OSVERSIONINFOA os{};
         os.dwOSVersionInfoSize = sizeof(os);
         os.dwMajorVersion = 10;
         os.dwMinorVersion = 0;
         os.dwBuildNumber = 19045;
         std::memcpy(os.szCSDVersion, "SP1\r\n@PJL", 9);
         // Fills the field to its last byte, so there is no terminator to stop at. The nine bytes
         // before and the 119 letters here make up the 128 of the field, and the output must end
         // there.
         std::memset(os.szCSDVersion + 9, 'x', sizeof(os.szCSDVersion) - 9);  // no terminator
         std::vector<BYTE> bytes(sizeof(os));
         std::memcpy(bytes.data(), &os, sizeof(os));
         // 148 is the size of the ANSI version structure: five 32-bit numbers and the 128-byte
         // text.
         ASSERT_EQ(ReceiveJobDataEscape(d, JOBDATA_OS_VERSION, 148, bytes.data(), 0, nullptr), 1u);
       },
       {{kUel + "@PJL JOB NAME = \"\"",
         {"@PJL SET ACCESS=1\r", kUel + "@PJL JOB NAME = \"\"", "@PJL SET JOBINFO=2",
          "@PJL ZURAUXJOBINFO DATA=\"NetAddress=0011 22 3344\""}},
        {"@PJL COMMENT OS Version   : Windows NT 0.0 Build 0 ",
         {"@PJL COMMENT OS Version   : Windows NT 10.0 Build 19045 SP1  @PJL" + std::string(119, 'x')}}}},
      {"model name with a line break",
       [](RenderDevice* d) { SetWide(d->devmode.Private.ModelName, 32, u"KELV\r\n@PJL \"X\""); },
       {{"@PJL COMMENT Device Name  : KELV Colour 5400 PCL", {"@PJL COMMENT Device Name  : KELV  @PJL  X "}}}},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Visible(PjlPart(c.edit)), Visible(Expected(c.edits)));
  }
}

TEST_F(PjlHeaderTest, ValidationCodeIsLeftOutForJobsToAFile) {
  struct Case {
    const char* port;     // nullptr: not received
    const char* address;  // nullptr: not received
    bool written;
  };
  // The validation code is left out when port and address have both been received and one of them
  // names FILE:, in capitals or small letters. If either is missing, as in the third and fourth
  // rows, it is written even though the other says FILE:.
  const Case cases[] = {
      {"FILE:", "10.0.0.5", false}, {"LPT1:", "file:", false}, {"FILE:", nullptr, true},
      {nullptr, "FILE:", true},     {"IP_10.0.0.5", "10.0.0.5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port ? c.port : "-") + " " + (c.address ? c.address : "-"));
    std::string out = PjlPart([&](RenderDevice* d) {
      // A null entry means that the escape is not sent at all, which differs from sending an empty
      // text. The check also keeps a null pointer from being turned into a std::string.
      if (c.port) Send(d, JOBDATA_PORT_NAME, c.port);
      if (c.address) Send(d, JOBDATA_NETWORK_ADDRESS, c.address);
    });
    // Both parts of the feature are checked against the same expectation, as they must appear or
    // vanish together.
    EXPECT_EQ(out.find("@PJL SET ZURVALLIGHT=") != std::string::npos, c.written);
    EXPECT_EQ(out.find("VALCODEPROTEC") != std::string::npos, c.written);
  }
  // A model without the feature writes none of it, nor the adapter address.
  model_.Flags &= ~MODEL_FLAG_VAL_CODE;
  // Without the feature the exit sequence in front of ENTER LANGUAGE goes as well, since it
  // belongs to the validation block. The received adapter address leaves no line either.
  std::string out = PjlPart([](RenderDevice* d) { Send(d, JOBDATA_ADAPTER_ADDRESS, "001122334455"); });
  EXPECT_EQ(Visible(out), Visible(Expected({{"@PJL SET ZURVALLIGHT=OFF", {}},
                                            {"@PJL ZURRESOURCEWRITE LOCATION=\"VALCODEPROTEC\" SIZE=2", {}},
                                            {"0," + kUel + "@PJL ENTER LANGUAGE=PCL", {"@PJL ENTER LANGUAGE=PCL"}}})));
}

TEST_F(PjlHeaderTest, FinisherEdgeBitsAreKeptForThePageSetup) {
  struct Case {
    DWORD finishing;
    SHORT orientation;
    LONG pagesPerSheet;
    DWORD bits;
  };
  // The edge depends on the finishing position and on how the sheet lies. The rear corner gives 2
  // in portrait and 1 in landscape, but 2 again for landscape 2-up; 4-up does not turn the sheet.
  // Staple and punch results are combined: in landscape 0x20 gives 2 and 0x200000 gives 1, so both
  // together give 3.
  const Case cases[] = {
      {0x10, 1, 1, 0x2},      {0x10, 2, 1, 0x1},      {0x10, 2, 2, 0x2},  // rear corner; 2-up turns the sheet
      {0x20, 1, 1, 0x0},      {0x20, 2, 1, 0x2},      {0x40, 1, 1, 0x3},
      {0x40, 2, 1, 0x0},      {0x80, 2, 4, 0x2},      {0x100, 2, 1, 0x2},
      {0x200, 1, 1, 0x3},     {0x400, 1, 1, 0x2},     {0x400, 2, 1, 0x1},
      {0x1000, 1, 1, 0x0},    {0x30, 1, 1, 0x0},      // saddle stitch; two positions at once
      {0x400000, 1, 1, 0x3},  {0x200000, 1, 1, 0x2},  {0x200000, 2, 1, 0x1},
      {0x100000, 2, 1, 0x2},  {0x100000, 1, 1, 0x0},  {0x20 | 0x200000, 2, 1, 0x3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finishing);
    TestDevice device;
    Header(
        [&](RenderDevice* d) {
          // The finisher's bin is needed in each row, since without it the finishing flags have no
          // effect, as the check after the loop shows.
          d->devmode.Private.OutputBin = 18;
          d->devmode.Private.FinishingFlags = c.finishing;
          d->devmode.Public.dmOrientation = c.orientation;
          d->devmode.Private.PagesPerSheet = c.pagesPerSheet;
        },
        &device);
    // The bits are read after the header has run, because it is the header that works them out and
    // leaves them on the device.
    EXPECT_EQ(GetFinisherEdgeBits(device.get()), c.bits) << c.orientation << " " << c.pagesPerSheet;
  }
  // Without the finisher's bin nothing is finished and no edge is kept.
  TestDevice device;
  Header([](RenderDevice* d) { d->devmode.Private.FinishingFlags = 0x10 | 0x400000; }, &device);
  EXPECT_EQ(GetFinisherEdgeBits(device.get()), 0u);
}

TEST_F(PjlHeaderTest, CoverPages) {
  struct Case {
    const char* name;
    DeviceEdit edit;
    std::vector<DWORD> coverPages;  // of pages 0..7
  };
  const Case cases[] = {
      {"no cover", [](RenderDevice*) {}, {}},
      {"one-sided: the first page", [](RenderDevice* d) { d->devmode.Private.CoverPrint = 1; }, {0}},
      {"two-sided: both sides of the first sheet",
       [](RenderDevice* d) {
         // In two-sided printing the cover is a whole sheet, so pages 0 and 1 both count. The
         // booklet case gives the same result without a duplex value in the device mode.
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Public.dmDuplex = DMDUP_VERTICAL;
       },
       {0, 1}},
      {"booklet", [](RenderDevice* d) {
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.FinishingMode = 1;
       },
       {0, 1}},
      {"reverse booklet of 10 pages: the covers come last",
       [](RenderDevice* d) {
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.FinishingMode = 1;
         d->devmode.Private.BookletFlags = 0x80;
         // Ten pages at four to a booklet sheet need three sheets, which is six sides. In reverse
         // order the cover is the last sheet, sides 4 and 5. Using the whole word as the page
         // count would place it far beyond the pages tested.
         d->devmode.Private.BookletCapsFlag = 0x70000 | 10;  // high bits are not the page count
       },
       {4, 5}},
      {"reverse 2-up booklet of 10 pages",
       [](RenderDevice* d) {
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.FinishingMode = 1;
         // The value adds the 2-up bit 0x20 to the reverse bit 0x80. A sheet now holds eight
         // pages, so ten pages need two sheets or four sides, and the cover is sides 2 and 3.
         d->devmode.Private.BookletFlags = 0xA0;
         d->devmode.Private.BookletCapsFlag = 10;
       },
       {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    // No header is written here: the cover decision needs only the prepared device mode and the
    // current page count.
    Prepare(device, c.edit);
    std::vector<DWORD> covers;
    // Eight pages are tried in each case, so a page wrongly taken for a cover shows up as well as
    // a missing one.
    for (DWORD page = 0; page < 8; ++page) {
      device->pageCount = page;
      if (IsCoverPage(device.get())) covers.push_back(page);
    }
    EXPECT_EQ(covers, c.coverPages);
  }
}

TEST(JobPaperTable, RowsAndTheirLookup) {
  // Comparing addresses and not contents proves which row was found. This matters for the repeated
  // sizes, where two rows could look alike.
  EXPECT_EQ(FindJobPaperEntry(9), &kJobPaperTable[0]);
  EXPECT_EQ(FindJobPaperEntry(275)->textLines, 28);
  EXPECT_EQ(FindJobPaperEntry(282)->pclPageSize, 17);
  EXPECT_STREQ(FindJobPaperEntry(1)->longEdgeKeyword, "LETTERLONGEDGE\n");
  // The repeated sizes are found at their first rows; an unknown paper gives the A4 row.
  EXPECT_EQ(FindJobPaperEntry(30), &kJobPaperTable[21]);
  EXPECT_EQ(FindJobPaperEntry(256), &kJobPaperTable[19]);
  EXPECT_EQ(FindJobPaperEntry(4242), &kJobPaperTable[0]);
  // Paper 0 is not in the table, and the lookup still returns a row, so callers can use the result
  // without a null check.
  EXPECT_EQ(FindJobPaperEntry(0)->pclPageSize, 26);
  for (const JobPaperEntry& row : kJobPaperTable) {
    EXPECT_EQ(row.zero, 0);
    // The header writes the keyword as the end of a line, so the line feed has to be part of the
    // table text. The index requires a keyword that is not empty.
    EXPECT_EQ(row.sizeKeyword[std::strlen(row.sizeKeyword) - 1], '\n');
  }
}

TEST(FormatTenths, OneDecimal) {
  // Values are tenths: 85 is 8.5. Below 10 the leading zero has to be written, so 5 gives 0.5, and
  // 99999 checks a five-digit value against the buffer size.
  const std::pair<LONG, const char*> cases[] = {{85, "8.5"}, {5, "0.5"}, {0, "0.0"}, {10, "1.0"}, {99999, "9999.9"}};
  for (const auto& [value, text] : cases) {
    CHAR buffer[kSignedTenthsSize];
    EXPECT_EQ(FormatTenths(buffer, value), 1);
    EXPECT_STREQ(buffer, text);
  }
}

TEST(MediaKeywords, SourcesAndMedia) {
  TestDevice device;
  struct Case {
    LONG source, media, manual;
    // The kind tells trays and paper types apart, and the other number is the PCL paper source.
    // For sources 512, 518 and 520 the kind becomes 7, the same as for automatic selection, and
    // the media name follows from the source instead of the media type.
    LONG kind, pclSource;
    const char* mediaKeyword;
    const char* weightKeyword;
    const char* mediaName;
  };
  // The manual flag matters for source 4, where it changes the PCL source from 4 to 2, but not for
  // source 257. A medium without a keyword or weight gives a null pointer, while a missing media
  // name is an empty string.
  const Case cases[] = {
      {1, 1, 0, 1, 1, "PLAIN\n", "LIGHT\n", "Plain"},
      {4, 6, 0, 4, 4, "TRANSPARENCY\n", nullptr, "Transparency"},
      {4, 6, 1, 4, 2, "TRANSPARENCY\n", nullptr, "Transparency"},
      {257, 10, 1, 257, 4, "LABELS\n", "ULTRAHEAVY\n", "Labels"},
      {259, 21, 0, 259, 5, "USERTYPE3\n", nullptr, ""},
      {260, 25, 0, 260, 20, "GLOSSY1\n", "ULTRAHEAVY\n", "Glossy"},
      {261, 32, 0, 261, 21, "USERTYPE10\n", nullptr, ""},
      {262, 8, 0, 262, 22, nullptr, nullptr, ""},
      {262, 33, 0, 262, 22, nullptr, nullptr, ""},
      {262, -1, 0, 262, 22, nullptr, nullptr, ""},
      {258, 15, 0, 258, 4, nullptr, nullptr, ""},
      {512, 3, 0, 7, 7, nullptr, nullptr, "Plain"},
      {518, 3, 0, 7, 7, nullptr, nullptr, "Card Stock"},
      {520, 3, 0, 7, 7, nullptr, nullptr, "Glossy"},
      {521, 3, 0, 521, 7, nullptr, nullptr, ""},  // a paper type only on envelope models
      {7, 1, 0, 7, 7, nullptr, nullptr, ""},
      {528, 1, 0, 528, 7, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source * 100 + c.media);
    // Cleared for each row, so a result left over from the row before cannot satisfy a check.
    MediaKeywords k{};
    GetMediaKeywords(c.source, c.media, c.manual, &k, device.get());
    EXPECT_EQ(k.kind, c.kind);
    EXPECT_EQ(k.pclSource, c.pclSource);
    // EXPECT_STREQ accepts null pointers and treats null as equal to null alone. A null keyword is
    // therefore told apart from an empty one.
    EXPECT_STREQ(k.mediaKeyword, c.mediaKeyword);
    EXPECT_STREQ(k.weightKeyword, c.weightKeyword);
    EXPECT_STREQ(k.mediaName, c.mediaName);
  }
  // With the envelope mode set, a source above 520 is taken as a paper type and gives kind 7; the
  // row for 521 above shows the result without it.
  device->envModeFlag = 1;
  MediaKeywords k{};
  GetMediaKeywords(523, 0, 0, &k, device.get());
  EXPECT_EQ(k.kind, 7);
}

TEST(TrayMedia, EnvelopeFrontTrayAndEnvelopePapers) {
  TestDevice device;
  // The three calls write one after the other and are checked as one text. Source 528 gives the
  // envelope type and the front tray feed and ignores the keywords passed, 258 gives weight and
  // type for tray 1, and the automatic source 7 adds nothing.
  WriteTrayMediaSettings(device.get(), 528, "PLAIN\n", "HEAVY\n");
  WriteTrayMediaSettings(device.get(), 258, "PLAIN\n", "HEAVY\n");
  WriteTrayMediaSettings(device.get(), 7, "PLAIN\n", "HEAVY\n");
  EXPECT_EQ(device.Take(),
            "@PJL SET ZURMEDIATYPEINTRAY1=ENVELOPE\n"
            "@PJL SET ZURPAPERFEED=FRONTTRAY\n"
            "@PJL SET ZURMEDIAINTRAY1=HEAVY\n"
            "@PJL SET ZURMEDIATYPEINTRAY1=PLAIN\n");
  device->envModeFlag = 1;
  // An envelope paper in envelope mode replaces the given media: one USERTYPE2 line for tray 1,
  // without a weight line, although the call names source 262.
  device->devmode.Public.dmPaperSize = 273;
  WriteTrayMediaSettings(device.get(), 262, "PLAIN\n", "HEAVY\n");
  EXPECT_EQ(device.Take(), "@PJL SET ZURMEDIATYPEINTRAY1=USERTYPE2\n");
}

TEST_F(PjlHeaderTest, PreprintInfoSummarisesTheJob) {
  struct Case {
    const char* name;
    DeviceEdit edit;
    std::string expected;
  };
  // Builds the expected block from the values that vary. The paper size is fixed at 1, the default
  // Letter, since no case changes it.
  const auto info = [](const char* qty, const char* copies, const char* mode, const char* pages, const char* layout,
                       const char* duplex, const char* multi, const char* spread, const char* office,
                       const char* toner) {
    return std::string("@PJL COMMENT PREPRINTINFO : QTY=") + qty + "\n@PJL COMMENT PREPRINTINFO : COPIES=" + copies +
           "\n@PJL COMMENT PREPRINTINFO : RENDERMODE=" + mode + "\n@PJL COMMENT PREPRINTINFO : PAPERSIZE=1" +
           "\n@PJL COMMENT PREPRINTINFO : PRINTPAGES=" + pages + "\n@PJL COMMENT PREPRINTINFO : PRINTLAYOUT=" + layout +
           "\n@PJL COMMENT PREPRINTINFO : DUPLEX=" + duplex + "\n@PJL COMMENT PREPRINTINFO : MULTIPAGE=" + multi +
           "\n@PJL COMMENT PREPRINTINFO : SPREADPAGE=" + spread + "\n@PJL COMMENT PREPRINTINFO : OFFICEMODE=" + office +
           "\n@PJL COMMENT PREPRINTINFO : TONERSAVEMODE=" + toner + "\n";
  };
  const Case cases[] = {
      {"collated copies, 4-up, two-sided, office colour",
       [](RenderDevice* d) {
         d->devmode.Private.Collate = 1;
         d->copyCount = 3;
         // The number of pages on a sheet comes from the grid, 2 by 2 giving MULTIPAGE=4;
         // PagesPerSheet is not set by this case.
         d->devmode.Private.NupColumns = 2;
         d->devmode.Private.NupRows = 2;
         d->devmode.Public.dmDuplex = DMDUP_HORIZONTAL;
         d->devmode.Private.ColorDensity = 2;
         d->logicalPageCount = 9;
       },
       info("3", "1", "COLOR", "9", "NORMAL", "DUPLEX", "4", "1", "ON", "OFF")},
      {"2-up booklet, monochrome device mode, toner saving",
       [](RenderDevice* d) {
         d->copyCount = 2;
         // A booklet counts as duplex even though no duplex value is set, and the booklet flag
         // 0x20 gives two pages per side. The two uncollated copies go to COPIES, while the
         // collated ones of the case before went to QTY.
         d->devmode.Private.FinishingMode = 1;
         d->devmode.Private.BookletFlags = 0x20;
         // The render mode of this summary follows the public colour setting. The last case has
         // private colour mode 8 and is still reported as COLOR.
         d->devmode.Public.dmColor = DMCOLOR_MONOCHROME;
         d->devmode.Private.TonerSave = 2;
         d->devmode.Private.ColorDensity = 0;  // no office colour without a density
         d->logicalPageCount = 16;
       },
       info("1", "2", "GRAYSCALE", "16", "BOOKLET", "DUPLEX", "2", "1", "OFF", "ON")},
      {"custom poster of 2 x 3 sheets",
       [](RenderDevice* d) {
         d->devmode.Private.FinishingMode = 2;
         // The value -1 makes the sheet count come from columns and rows: 2 by 3 gives
         // SPREADPAGE=6. The 12 logical pages are divided by it, which leaves PRINTPAGES=2.
         d->devmode.Private.PosterSheets = -1;
         d->devmode.Private.PosterColumns = 2;
         d->devmode.Private.PosterRows = 3;
         d->devmode.Private.ColorKind = 1;  // chosen colour is not the office mode
         d->devmode.Private.ColorDensity = 2;
         d->logicalPageCount = 12;
       },
       info("1", "1", "COLOR", "2", "POSTER", "SIMPLEX", "1", "6", "OFF", "OFF")},
      {"a poster of no sheets divides by nothing",
       [](RenderDevice* d) {
         d->devmode.Private.FinishingMode = 2;
         d->devmode.Private.PosterSheets = -1;
         // Zero columns make the number of sheets 0. The page count is then left undivided at 5,
         // and SPREADPAGE is written as 0.
         d->devmode.Private.PosterColumns = 0;
         d->devmode.Private.ColorMode = 8;  // grey is never the office mode
         d->devmode.Private.ColorDensity = 2;
         d->logicalPageCount = 5;
       },
       info("1", "1", "COLOR", "5", "POSTER", "SIMPLEX", "1", "0", "OFF", "OFF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    Prepare(device, c.edit);
    // Called directly on a prepared device, so the output holds the summary alone. No job data is
    // received in these cases and there is nothing to release.
    WritePreprintInfo(device.get());
    EXPECT_EQ(Visible(device.Output()), Visible(c.expected));
  }
}

TEST_F(PjlHeaderTest, AFailedWriteFailsTheHeaderAndStopsTheStream) {
  TestDevice device;
  // Makes the first write to the spooler fail, counting from 0. It is set before the header runs,
  // and the check on the number of writes below shows that no second one is tried.
  gdium_test::Recorder().failCall = 0;
  Prepare(device, [](RenderDevice* d) {
    // A job-information block larger than the buffer forces a send to the spooler.
    std::string big(5000, 'j');
    Send(d, JOBDATA_JOB_INFO_BLOCK, big);
  });
  // The failure must come back as the result of the header and also stay on the device as a flag,
  // because later calls look at that flag.
  EXPECT_FALSE(WritePjlJobHeader(device.get()));
  EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
  EXPECT_EQ(gdium_test::Recorder().writeSizes.size(), 1u);
  // Once the stream has failed, the header writes nothing at all.
  const DWORD count = device->spoolBuffer.count;
  EXPECT_FALSE(WritePjlJobHeader(device.get()));
  EXPECT_EQ(device->spoolBuffer.count, count);
  // This test calls the header directly and not through the helper, so the job information block
  // has to be released by hand.
  FreeBlocks(device.get());
  // A broken device is refused.
  TestDevice broken;
  Prepare(broken, nullptr);
  // A device without its signature is turned away before anything is written, so the output must
  // be empty and not merely incomplete.
  broken->signature = 0;
  EXPECT_FALSE(WritePjlJobHeader(broken.get()));
  EXPECT_EQ(broken.Output(), "");
}

}  // namespace
