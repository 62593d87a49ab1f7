// The validation-code blocks of the job header: the data of each resource block byte for byte,
// with SIZE equal to the bytes that follow, the choice between the blocks, and the area-file
// parser on good and malformed lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "job/job_data_escape.h"
#include "job/validation_code_pjl.h"
#include "model/job_data.h"
#include "render_device_fixture.h"

namespace {

const std::string kUel = "\x1B%-12345X";

class Device : public gdium_test::TestDevice {
 public:
  Device() {
    get()->devmode.Public.dmPaperWidth = 2100;   // A4, 0.1 mm
    get()->devmode.Public.dmPaperLength = 2970;
  }
  ~Device() {
    for (JobDataBlock& b : get()->jobData) {
      if (b.data != nullptr) GlobalFree(b.data);
    }
  }
  void Send(ULONG escape, const std::string& data) {
    std::vector<BYTE> bytes(data.begin(), data.end());
    ASSERT_EQ(ReceiveJobDataEscape(get(), escape, static_cast<ULONG>(bytes.size()), bytes.data(), 0, nullptr), 1u);
  }
};

std::string Resource(const std::string& name, const std::string& data) {
  return "@PJL ZURRESOURCEWRITE LOCATION=\"" + name + "\" SIZE=" + std::to_string(data.size()) + "\n" + data + kUel;
}

const std::string kNoTexts = std::string("\x04\0\0\0", 4) + std::string(1, '\0');

TEST(ValidationCode, TrustBlockWithoutAreasOrTexts) {
  Device device;
  WriteValCodeTrust(device.get());
  // A4 in 600-dpi dots, no records, a custom-text section of its four bytes and the zero byte.
  EXPECT_EQ(device.Take(), Resource("VALCODETRUST", "4,2,4960,7015,0,5," + kNoTexts));
}

TEST(ValidationCode, TrustBlockWithAreasAndSwitchedTexts) {
  Device device;
  PrivateDevmode& p = device->devmode.Private;
  p.ValCodeRegions = 1;
  p.ValCodeCustom1 = 1;
  p.ValCodeCustom2 = 0;  // its text was received but stays out
  p.ValCodeCustom3 = 1;
  device.Send(JOBDATA_VALCODE_AREA,
              "1,2,1,254,254,508,508\r\n"  // 0.1 mm
              "9,9,2,1,2,3,4\n"           // 1/100 inch
              "bad,line\r\n"              // not seven numbers: left out
              "1,2,3,4,5,6\r\n"           // six numbers: left out
              "\r\n"
              "5,6,7,8,9,10,11");         // other unit, last line without its end
  device.Send(JOBDATA_VALCODE_DATA, "Alpha");
  device.Send(JOBDATA_VALCODE_TEXT1, "Beta");
  device.Send(JOBDATA_VALCODE_TEXT2, "Gamma");
  device.Send(JOBDATA_VALCODE_TEXT3, "Delta");
  WriteValCodeTrust(device.get());
  const std::string section = std::string("\x04\0\0\0", 4) + "Custom0=Alpha\r\nCustom1=Beta\r\nCustom3=Delta\r\n";
  const std::string data = "4,2,4960,7015,3,1,2,600,600,1200,1200,9,9,6,12,18,24,5,6,8,9,10,11," +
                           std::to_string(section.size() + 1) + "," + section + std::string(1, '\0');
  EXPECT_EQ(device.Take(), Resource("VALCODETRUST", data));

  // Without the regions switch the area file is not read.
  p.ValCodeRegions = 0;
  WriteValCodeTrust(device.get());
  EXPECT_NE(device.Take().find("4,2,4960,7015,0,"), std::string::npos);
}

TEST(ValidationCode, AreaFileEndsAtAZeroByteAndNeverReadsPastItsLength) {
  Device device;
  device->devmode.Private.ValCodeRegions = 1;
  // A zero byte ends the text; and a last line of digits up to the very end of the block (no
  // terminator is kept for this block) is read within the length only.
  device.Send(JOBDATA_VALCODE_AREA, std::string("1,1,0,1,2,3,4\r\n\0" "2,2,0,5,6,7,8\r\n", 31));
  WriteValCodeTrust(device.get());
  EXPECT_EQ(device.Take(), Resource("VALCODETRUST", "4,2,4960,7015,1,1,1,1,2,3,4,5," + kNoTexts));
  device.Send(JOBDATA_VALCODE_AREA, "3,3,0,9,9,9,99999");
  WriteValCodeTrust(device.get());
  // 99999 wraps in 16 bits (34463), as every value of the file does.
  EXPECT_EQ(device.Take(), Resource("VALCODETRUST", "4,2,4960,7015,1,3,3,9,9,9,34463,5," + kNoTexts));
}

TEST(ValidationCode, ProtectBlockCarriesTimeAndTitleWithoutTheApplicationName) {
  struct Case {
    const char* time;  // nullptr: not received
    const char* title;
    std::string data;
  };
  const Case cases[] = {
      {nullptr, "Microsoft Word - Report", "6,Report"},
      {"1234", "Microsoft Word - Report", "1234,6,Report"},
      {"-86400", "Microsoft PowerPoint - Plan", "-86400,4,Plan"},
      {nullptr, "Microsoft Excel - Sheet1", "6,Sheet1"},
      {nullptr, "Microsoft Excel", "5,Excel"},
      {nullptr, "Notes - Microsoft Word", "22,Notes - Microsoft Word"},
      {nullptr, nullptr, "0,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    Device device;
    if (c.time) device.Send(JOBDATA_SUBMISSION_TIME, c.time);
    if (c.title) device.Send(JOBDATA_DOCUMENT_TITLE, c.title);
    WriteValCodeProtect(device.get());
    EXPECT_EQ(device.Take(), "@PJL SET ZURVALLIGHT=OFF\n" + Resource("VALCODEPROTEC", c.data));
  }
}

TEST(ValidationCode, TheChoiceOfBlocksAndTheNoPatternPassword) {
  const std::string scrambled = "SCRAMBLED-PASSWORD-1";  // 20 bytes
  const std::string sent = std::string("sent\"pw\n") + std::string(12, 'z');
  struct Case {
    const char* name;
    SHORT type, valCode, del, offLevel, lite;
    const char* fill;    // nullptr: not received
    const char* answer;  // nullptr: not received
    bool sendPassword;
    std::string expected;
  };
  const std::string protect = Resource("VALCODEPROTEC", "0,");
  const Case cases[] = {
      {"protect by default", 0, 0, 0, 0, 0, nullptr, nullptr, false, "@PJL SET ZURVALLIGHT=OFF\n" + protect},
      {"light fill pattern", 0, 0, 0, 0, 1, "FILLDATA", nullptr, false,
       "@PJL SET ZURVALLIGHT=ON\n" + Resource("VALCODEFILLDATA", "FILLDATA")},
      {"trust type without the switch writes nothing", 1, 0, 0, 0, 0, "FILLDATA", nullptr, false, ""},
      {"trust type", 1, 1, 0, 0, 0, nullptr, nullptr, false, Resource("VALCODETRUST", "4,2,4960,7015,0,5," + kNoTexts)},
      {"password at off level 0", 0, 0, 1, 0, 0, nullptr, nullptr, false,
       "@PJL SET ZURVALLIGHT=OFF\n" + protect + "@PJL ZURAUXJOBINFO DATA=\"noValCodePass=" + scrambled + "\"\n"},
      {"off level 1 without an answer: no password", 0, 0, 1, 1, 0, nullptr, nullptr, false,
       "@PJL SET ZURVALLIGHT=OFF\n" + protect},
      {"off level 1 answered 0: no password", 0, 0, 1, 1, 0, nullptr, "0", false, "@PJL SET ZURVALLIGHT=OFF\n" + protect},
      {"off level 1 answered 1", 0, 0, 1, 1, 0, nullptr, "12", false,
       "@PJL SET ZURVALLIGHT=OFF\n" + protect + "@PJL ZURAUXJOBINFO DATA=\"noValCodePass=" + scrambled + "\"\n"},
      // The quote and the line feed it holds would end the quoted value and the line: blanks.
      {"off level 2 sends the received password", 0, 0, 1, 2, 0, nullptr, "1", true,
       "@PJL SET ZURVALLIGHT=OFF\n" + protect + "@PJL ZURAUXJOBINFO DATA=\"noValCodePass=sent pw " +
           std::string(12, 'z') + "\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device;
    PrivateDevmode& p = device->devmode.Private;
    p.ValCodeType = c.type;
    p.ValCode = c.valCode;
    p.ValCodeDel = c.del;
    p.ValCodeOffLev = c.offLevel;
    p.ValCodeLite = c.lite;
    std::memcpy(p.ValCodePasswordScrambled, scrambled.data(), 20);
    if (c.fill) device.Send(JOBDATA_VALCODE_FILL, c.fill);
    if (c.answer) device.Send(JOBDATA_VALCODE_ANSWER, c.answer);
    if (c.sendPassword) device.Send(JOBDATA_VALCODE_PASSWORD, sent);
    WriteValidationCodeBlocks(device.get());
    EXPECT_EQ(device.Take(), c.expected);
  }
}

TEST(ValidationCode, ShortPasswordBlockIsPaddedNotOverread) {
  Device device;
  device->devmode.Private.ValCodeOffLev = 2;
  device.Send(JOBDATA_VALCODE_PASSWORD, "short");
  WriteNoValCodePass(device.get());
  EXPECT_EQ(device.Take(), "@PJL ZURAUXJOBINFO DATA=\"noValCodePass=short" + std::string(15, '\0') + "\"\n");
}

TEST(ValidationCode, DecimalParsers) {
  struct Case {
    const char* text;
    DWORD length;
    WORD unit;
    DWORD digits;
    WORD value;
    WORD converted;
  };
  const Case cases[] = {
      {"254", 3, 1, 3, 254, 600},   {"508,", 4, 1, 3, 508, 1200}, {"100", 3, 2, 3, 100, 600},
      {"77", 2, 9, 2, 77, 77},      {"65535", 5, 0, 5, 65535, 65535},
      {"65536", 5, 0, 5, 0, 0},     {"12a", 3, 0, 2, 12, 12},     {"x1", 2, 1, 0, 0, 0},
      {"123", 2, 0, 2, 12, 12},     {"", 0, 1, 0, 0, 0},          {"-5", 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WORD value = 0xFFFF;
    EXPECT_EQ(ParseDecimal16(c.text, c.length, &value), c.digits);
    EXPECT_EQ(value, c.value);
    WORD converted = 0xFFFF;
    DWORD length = 0;
    EXPECT_EQ(ParseDecimalUnit(c.text, c.length, &converted, c.unit, &length), c.digits);
    EXPECT_EQ(converted, c.converted);
    EXPECT_EQ(length, std::to_string(c.converted).size());
  }
}

}  // namespace
