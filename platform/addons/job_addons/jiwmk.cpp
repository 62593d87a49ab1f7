// KVJIWMK.DLL, the job-information watermark stand-in (job_addons.h).
#include <stddef.h>
#include <string.h>

#include <string>

#include "addon_files.h"
#include "job_addons.h"

namespace {

using job_addons::FileBesideLibrary;
using job_addons::ProfileNumber;
using job_addons::ProfileText;

// Both exported stamp functions and the on/off query look this file up beside the library on each
// call. This code keeps no settings between calls.
const char16_t kSettings[] = u"KVJIWMK.INI";

// The stamp block as the printer-interface library reads it: 40 bytes, then the two texts.
struct StampBlock {
  // Both pointers lead into the same buffer, behind the 40 bytes. A byte copy of the block would
  // still point at the texts in the first buffer.
  LPCWSTR text;
  LPCWSTR face;
  SHORT size;
  SHORT angle;
  SHORT weight;
  BYTE italic;
  BYTE reserved23;
  BYTE charSet;
  BYTE reserved25;
  SHORT density;
  COLORREF color;
  SHORT position;
  SHORT xOffset;
  SHORT yOffset;
  SHORT lineSpacing;
};
// The offsets hold only with 8-byte pointers: two of them fill 16 bytes, three SHORTs reach 22 and
// four BYTEs reach 26, where density starts.
static_assert(sizeof(StampBlock) == 40 && offsetof(StampBlock, density) == 26 && offsetof(StampBlock, color) == 28 &&
                  offsetof(StampBlock, lineSpacing) == 38,
              "stamp block");
constexpr size_t kTextCch = 256;
constexpr size_t kFaceCch = 32;
// 40 + (256 + 32) * 2 = 616 bytes, whatever the length of the texts, so a size query needs no job
// data.
constexpr DWORD kBlockBytes = sizeof(StampBlock) + (kTextCch + kFaceCch) * sizeof(WCHAR);

// The search resumes behind the inserted value, so a value that contains the key cannot loop
// forever. The key must not be empty.
void Replace(std::u16string* text, const std::u16string& key, const std::u16string& value) {
  for (size_t at = text->find(key); at != std::u16string::npos; at = text->find(key, at + value.size()))
    text->replace(at, key.size(), value);
}

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The stamp of a job: FALSE when the settings give no text.
BOOL Stamp(const JOB_INFO_1W* job, LPBYTE buffer, DWORD size, LPDWORD needed) {
  const std::u16string file = FileBesideLibrary(kSettings);
  std::u16string text = ProfileText(file, u"Stamp", u"Text");
  if (text.empty()) return FALSE;
  // Set before the buffer checks, so a caller whose buffer is too short still learns the size.
  if (needed) *needed = kBlockBytes;
  if (!buffer) return TRUE;
  if (size < kBlockBytes) return FALSE;
  Replace(&text, u"%USER%", Text(job ? job->pUserName : nullptr));
  Replace(&text, u"%DOCUMENT%", Text(job ? job->pDocument : nullptr));
  // Without a job the zeroed time gives 0000-00-00.
  if (text.find(u"%DATE%") != std::u16string::npos) {
    SYSTEMTIME t{};
    if (job) t = job->Submitted;
    WCHAR date[16];
    wsprintfW(date, u"%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    Replace(&text, u"%DATE%", date);
  }
  // Cut after the replacements, since they can lengthen the text; 255 characters leave room for
  // the terminator.
  text = text.substr(0, kTextCch - 1);
  const std::u16string face = ProfileText(file, u"Stamp", u"Face", u"DejaVu Sans").substr(0, kFaceCch - 1);

  // Must precede the copies: the zeros left behind the texts are their terminators.
  memset(buffer, 0, kBlockBytes);
  StampBlock* b = reinterpret_cast<StampBlock*>(buffer);
  WCHAR* textAt = reinterpret_cast<WCHAR*>(buffer + sizeof(StampBlock));
  WCHAR* faceAt = textAt + kTextCch;
  memcpy(textAt, text.c_str(), text.size() * sizeof(WCHAR));
  memcpy(faceAt, face.c_str(), face.size() * sizeof(WCHAR));
  b->text = textAt;
  b->face = faceAt;
  // Numbers follow C notation: 0x30 is 48, and 010 is 8. A missing or empty key takes the default,
  // but text that is no number gives 0.
  b->size = static_cast<SHORT>(ProfileNumber(file, u"Stamp", u"Size", 48));
  b->angle = static_cast<SHORT>(ProfileNumber(file, u"Stamp", u"Angle", 0));
  b->weight = static_cast<SHORT>(ProfileNumber(file, u"Stamp", u"Weight", 400));
  b->italic = static_cast<BYTE>(ProfileNumber(file, u"Stamp", u"Italic", 0));
  b->charSet = static_cast<BYTE>(ProfileNumber(file, u"Stamp", u"CharSet", 0));
  b->density = static_cast<SHORT>(ProfileNumber(file, u"Stamp", u"Density", 50));
  b->color = static_cast<COLORREF>(ProfileNumber(file, u"Stamp", u"Color", 0));
  b->position = static_cast<SHORT>(ProfileNumber(file, u"Stamp", u"Position", 3));
  b->xOffset = static_cast<SHORT>(ProfileNumber(file, u"Stamp", u"XOffset", 0));
  b->yOffset = static_cast<SHORT>(ProfileNumber(file, u"Stamp", u"YOffset", 0));
  b->lineSpacing = static_cast<SHORT>(ProfileNumber(file, u"Stamp", u"LineSpacing", 0));
  return TRUE;
}

}  // namespace

JOB_ADDON_API BOOL WINAPI JobInfoWMK_IsJobInfoWMK_ONW(LPCWSTR printerName) {
  (void)printerName;
  return ProfileNumber(FileBesideLibrary(kSettings), u"Watermark", u"On", 1) != 0;
}

JOB_ADDON_API BOOL WINAPI JobInfoWMK_GetProtecInfoW(HANDLE hPrinter, DWORD jobId, DWORD mode, LPBYTE buffer,
                                                     DWORD size, LPDWORD needed) {
  // This form answers from the settings alone and never opens the job.
  if (mode == 1 && !buffer && !needed) return !ProfileText(FileBesideLibrary(kSettings), u"Stamp", u"Text").empty();
  // The job, for the texts of the stamp.
  DWORD bytes = 0;
  // The first call only asks for the size; bytes stays 0 if it reports none, and the stamp is then
  // made without job data.
  GetJobW(hPrinter, jobId, 1, nullptr, 0, &bytes);
  std::string block(bytes >= sizeof(JOB_INFO_1W) ? bytes : 0, '\0');
  const JOB_INFO_1W* job = nullptr;
  if (!block.empty() && GetJobW(hPrinter, jobId, 1, reinterpret_cast<LPBYTE>(block.data()), bytes, &bytes))
    job = reinterpret_cast<const JOB_INFO_1W*>(block.data());
  // The job's strings lie inside block, which must therefore live until the stamp is written.
  return Stamp(job, buffer, size, needed);
}

JOB_ADDON_API BOOL WINAPI JobInfoWMK_GetProtecInfo2W(JOB_INFO_1W* job, LPCWSTR printerName, DWORD reserved,
                                                      LPBYTE buffer, DWORD size, LPDWORD needed) {
  (void)printerName;
  (void)reserved;
  // A null job is accepted: the user and document placeholders then become empty.
  return Stamp(job, buffer, size, needed);
}
