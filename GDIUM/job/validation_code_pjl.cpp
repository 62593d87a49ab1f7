// The validation-code blocks of the PJL job header (see validation_code_pjl.h).
#include "job/validation_code_pjl.h"

#include "job/job_data_escape.h"
#include "output/command_writers.h"
#include "output/format_string.h"
#include "output/spool_buffer.h"

namespace {

constexpr CHAR kUel[] = "\x1B%-12345X";
constexpr SIZE_T kLineSize = 256;
constexpr DWORD kPasswordBytes = 20;

// Numbers of an area record: a, b, unit, x1, y1, x2, y2.
constexpr int kAreaFields = 7;
constexpr int kAreaUnitField = 2;
// The shortest record line ("0,0,0,0,0,0,0") and the most a record writes (six numbers of at
// most five digits, each with its comma).
constexpr DWORD kShortestAreaLine = 13;
constexpr DWORD kAreaRecordMaxBytes = 6 * 6;
// Room for the numbers before the records and before the custom texts.
constexpr DWORD kTrustNumbersMaxBytes = 64;

constexpr WORD kUnitTenthMillimetre = 1;
constexpr WORD kUnitHundredthInch = 2;

// A byte buffer of fixed capacity; the capacity is worked out beforehand from the inputs, so a
// write past it only marks the buffer failed and the block is left out.
class DataBuffer {
 public:
  explicit DataBuffer(SIZE_T capacity)
      : data_(static_cast<BYTE*>(LocalAlloc(LPTR, capacity))), capacity_(capacity), failed_(data_ == nullptr) {}
  ~DataBuffer() {
    if (data_ != nullptr) LocalFree(data_);
  }
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;

  void Bytes(const void* bytes, SIZE_T length) {
    if (failed_ || length > capacity_ - length_) {
      failed_ = true;
      return;
    }
    CopyMemory(data_ + length_, bytes, length);
    length_ += length;
  }
  void Text(LPCSTR text) {
    SIZE_T n = 0;
    while (text[n] != '\0') ++n;
    Bytes(text, n);
  }
  // A decimal number followed by a comma.
  void Number(LONG value) {
    CHAR text[16];
    const int n = PrintToBuffer(text, sizeof(text), "%l,", value);
    Bytes(text, static_cast<SIZE_T>(n));
  }

  bool ok() const { return !failed_; }
  const BYTE* data() const { return data_; }
  SIZE_T length() const { return length_; }

 private:
  BYTE* data_;
  SIZE_T capacity_;
  SIZE_T length_ = 0;
  bool failed_;
};

void WriteBytes(RenderDevice* device, const void* bytes, DWORD length) {
  if (length == 0) return;
  DWORD written = 0;
  WriteSpoolData(device, bytes, length, &written);
}

void Put(RenderDevice* device, LPCSTR text) { WriteSpoolStrings(device, text, nullptr, nullptr); }

// "@PJL ZURRESOURCEWRITE LOCATION="<name>" SIZE=<n>", the n data bytes and the universal exit.
void WriteResource(RenderDevice* device, LPCSTR name, const BYTE* data, SIZE_T length) {
  CHAR line[kLineSize];
  const int n = PrintToBuffer(line, sizeof(line), "@PJL ZURRESOURCEWRITE LOCATION=\"%s\" SIZE=%u\n", name,
                              static_cast<DWORD>(length));
  WriteBytes(device, line, static_cast<DWORD>(n));  // announce a resource of that many bytes
  WriteBytes(device, data, static_cast<DWORD>(length));  // the resource data
  Put(device, kUel);  // end of the resource data
}

void WriteValLight(RenderDevice* device) {
  Put(device, device->devmode.Private.ValCodeLite != 0 ? "@PJL SET ZURVALLIGHT=ON\n"     // light pattern
                                                       : "@PJL SET ZURVALLIGHT=OFF\n");  // normal pattern
}

DWORD DigitCount(DWORD value) {
  DWORD n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

// One record line of the area file: seven numbers separated by commas and nothing else. A line
// of any other shape is left out.
bool ParseAreaRecord(LPCSTR line, DWORD length, WORD fields[kAreaFields]) {
  DWORD pos = 0;
  for (int k = 0; k < kAreaFields; ++k) {
    // The unit comes before the four coordinates it converts.
    DWORD digits = 0;
    if (k > kAreaUnitField)
      digits = ParseDecimalUnit(line + pos, length - pos, &fields[k], fields[kAreaUnitField], nullptr);
    else
      digits = ParseDecimal16(line + pos, length - pos, &fields[k]);
    if (digits == 0) return false;
    pos += digits;
    if (k + 1 < kAreaFields) {
      if (pos >= length || line[pos] != ',') return false;
      ++pos;
    }
  }
  return pos == length;
}

// Walks the area records of the received area file: each line ends with CR, LF or CR LF, the
// text at its length or at a zero byte. Writes them into `out` when it is given; returns their
// number.
DWORD WalkAreaRecords(const JobDataBlock& area, DataBuffer* out) {
  const LPCSTR text = reinterpret_cast<LPCSTR>(area.data);
  const DWORD length = area.size;
  DWORD records = 0;
  DWORD i = 0;
  while (i < length && text[i] != '\0' && records < length) {
    DWORD end = i;
    while (end < length && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
    WORD fields[kAreaFields];
    if (end > i && ParseAreaRecord(text + i, end - i, fields)) {
      ++records;
      if (out != nullptr) {
        out->Number(fields[0]);
        out->Number(fields[1]);
        for (int k = kAreaUnitField + 1; k < kAreaFields; ++k) out->Number(fields[k]);
      }
    }
    i = end;
    if (i < length && text[i] == '\r') ++i;
    if (i < length && text[i] == '\n') ++i;
  }
  return records;
}

// The title without the application's name in front of it.
void StripApplicationPrefix(LPCSTR* title, DWORD* length) {
  static constexpr LPCSTR kPrefixes[] = {"Microsoft PowerPoint - ", "Microsoft Excel - ", "Microsoft Word - ",
                                         "Microsoft "};
  for (LPCSTR prefix : kPrefixes) {
    DWORD n = 0;
    while (prefix[n] != '\0' && n < *length && (*title)[n] == prefix[n]) ++n;
    if (prefix[n] == '\0') {
      *title += n;
      *length -= n;
      return;
    }
  }
}

}  // namespace

DWORD ParseDecimal16(LPCSTR text, DWORD length, WORD* value) {
  WORD v = 0;
  DWORD n = 0;
  if (text != nullptr) {
    while (n < length && text[n] >= '0' && text[n] <= '9') {
      v = static_cast<WORD>(v * 10 + (text[n] - '0'));
      ++n;
    }
  }
  if (value != nullptr) *value = v;
  return n;
}

DWORD ParseDecimalUnit(LPCSTR text, DWORD length, WORD* value, WORD unit, DWORD* digits) {
  WORD v = 0;
  const DWORD n = ParseDecimal16(text, length, &v);
  DWORD dots = v;
  if (unit == kUnitTenthMillimetre)
    dots = (dots * 600 + 127) / 254;
  else if (unit == kUnitHundredthInch)
    dots = dots * 6;
  const WORD converted = static_cast<WORD>(dots);
  if (value != nullptr) *value = converted;
  if (digits != nullptr) *digits = DigitCount(converted);
  return n;
}

void WriteValCodeTrust(RenderDevice* device) {
  if (device == nullptr) return;
  const PrivateDevmode& priv = device->devmode.Private;
  const DEVMODEW& pub = device->devmode.Public;

  const JobDataBlock& area = device->jobData[kJobDataValCodeAreaData];
  const bool useAreas = HasJobData(area) && area.size != 0 && priv.ValCodeRegions != 0;

  // Custom text 0 always goes when received; texts 1 to 3 only with their switches.
  const JobDataBlock* texts[4] = {};
  const SHORT switches[4] = {1, priv.ValCodeCustom1, priv.ValCodeCustom2, priv.ValCodeCustom3};
  SIZE_T textBytes = 0;
  for (int k = 0; k < 4; ++k) {
    const JobDataBlock& text = device->jobData[kJobDataValCodeCustomText0 + k];
    if (switches[k] != 0 && HasJobData(text)) {
      texts[k] = &text;
      textBytes += 16 + JobDataTextLength(text);  // "CustomN=" and CR LF around it
    }
  }
  const DWORD records = useAreas ? WalkAreaRecords(area, nullptr) : 0;
  const SIZE_T recordBytes = useAreas ? (static_cast<SIZE_T>(area.size) / kShortestAreaLine + 1) * kAreaRecordMaxBytes : 0;
  DataBuffer data(kTrustNumbersMaxBytes * 2 + recordBytes + textBytes);

  data.Number(4);
  data.Number(2);
  data.Number(static_cast<LONG>(pub.dmPaperWidth) * 600 / 254);   // paper width, 600-dpi dots
  data.Number(static_cast<LONG>(pub.dmPaperLength) * 600 / 254);  // paper length, 600-dpi dots
  data.Number(static_cast<LONG>(records));
  if (records != 0) WalkAreaRecords(area, &data);

  // The custom-text section: four bytes 4, 0, 0, 0, then the texts; its length counts the
  // zero byte that ends it.
  DataBuffer section(4 + textBytes);
  static constexpr BYTE kSectionHead[4] = {4, 0, 0, 0};
  section.Bytes(kSectionHead, sizeof(kSectionHead));
  for (int k = 0; k < 4; ++k) {
    if (texts[k] == nullptr) continue;
    CHAR key[16];
    const int n = PrintToBuffer(key, sizeof(key), "Custom%l=", static_cast<LONG>(k));
    section.Bytes(key, static_cast<SIZE_T>(n));
    section.Bytes(texts[k]->data, JobDataTextLength(*texts[k]));
    section.Text("\r\n");
  }
  data.Number(static_cast<LONG>(section.length() + 1));
  data.Bytes(section.data(), section.length());
  static constexpr BYTE kZero = 0;
  data.Bytes(&kZero, 1);

  if (!section.ok() || !data.ok()) return;  // no memory: no block rather than a wrong SIZE
  WriteResource(device, "VALCODETRUST", data.data(), data.length());  // areas and custom texts
}

void WriteValCodeFillData(RenderDevice* device) {
  if (device == nullptr) return;
  WriteValLight(device);
  const JobDataBlock& fill = device->jobData[kJobDataValCodeFillData];
  if (HasJobData(fill) && fill.size != 0)
    WriteResource(device, "VALCODEFILLDATA", fill.data, fill.size);  // the pattern received from outside
}

void WriteValCodeProtect(RenderDevice* device) {
  if (device == nullptr) return;
  const JobDataBlock& titleBlock = device->jobData[kJobDataDocumentTitle];
  LPCSTR title = HasJobData(titleBlock) ? JobDataText(titleBlock) : "";
  DWORD titleLength = JobDataTextLength(titleBlock);
  StripApplicationPrefix(&title, &titleLength);

  WriteValLight(device);
  const JobDataBlock& time = device->jobData[kJobDataSubmissionTime];
  const DWORD timeLength = JobDataTextLength(time);
  DataBuffer data(static_cast<SIZE_T>(timeLength) + titleLength + 32);
  if (HasJobData(time)) {
    data.Bytes(time.data, timeLength);
    data.Text(",");
  }
  data.Number(static_cast<LONG>(titleLength));
  data.Bytes(title, titleLength);
  if (!data.ok()) return;
  WriteResource(device, "VALCODEPROTEC", data.data(), data.length());  // submission time and title
}

void WriteNoValCodePass(RenderDevice* device) {
  if (device == nullptr) return;
  const PrivateDevmode& priv = device->devmode.Private;
  // The scrambled password goes to the printer as its 20 bytes; it is never logged.
  BYTE password[kPasswordBytes] = {};
  const JobDataBlock& sent = device->jobData[kJobDataValCodePasswordData];
  if (priv.ValCodeOffLev == 2 && HasJobData(sent))
    CopyMemory(password, sent.data, sent.size < kPasswordBytes ? sent.size : kPasswordBytes);
  else
    CopyMemory(password, priv.ValCodePasswordScrambled, kPasswordBytes);
  // The bytes stand inside a quoted value: a quote or a control byte from the escape or the
  // device mode would end the value or the line and let the rest be read as printer commands, so
  // it becomes a blank. The zero bytes that pad a short password are kept as they are.
  for (BYTE& b : password) {
    if (b != 0 && (b < 0x20 || b == '"')) b = ' ';
  }
  Put(device, "@PJL ZURAUXJOBINFO DATA=\"noValCodePass=");  // password that leaves the pattern out
  WriteBytes(device, password, kPasswordBytes);
  Put(device, "\"\n");  // end of the value and the line
}

void WriteValidationCodeBlocks(RenderDevice* device) {
  if (!IsValidRenderDevice(device)) return;
  const PrivateDevmode& priv = device->devmode.Private;
  if (priv.ValCodeType == 1) {
    if (priv.ValCode != 0) WriteValCodeTrust(device);
  } else {
    const JobDataBlock& fill = device->jobData[kJobDataValCodeFillData];
    if (HasJobData(fill) && fill.size != 0)
      WriteValCodeFillData(device);
    else
      WriteValCodeProtect(device);
  }
  const JobDataBlock& answer = device->jobData[kJobDataValCodePromptAnswer];
  const bool answeredOne = HasJobData(answer) && answer.size != 0 && answer.data[0] == '1';
  if (priv.ValCodeDel != 0 && (priv.ValCodeOffLev == 0 || answeredOne)) WriteNoValCodePass(device);
}
