// Soft-font headers (see soft_font_header.h).
#include "text/soft_font_header.h"

#include "output/command_writers.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "record/text_string_state.h"
#include "text/soft_font_list.h"

namespace {

constexpr char kPrefixFontHeader[] = "\x1b)s";  // ESC)s: font header download

// The "CE" segment of scalable headers: its eight bytes as the printer expects them.
constexpr BYTE kSegmentCE[] = {'C', 'E'};
constexpr BYTE kSegmentCEData[] = {0x00, 0x00, 0x00, 0x02, 0x1F, 0x00, 0x0F, 0x03};
constexpr BYTE kSegmentGT[] = {'G', 'T'};
constexpr BYTE kSegmentBR[] = {'B', 'R'};

// The last byte of a header with segments: the bytes from 64 on sum to 0 modulo 256.
void WriteChecksum(BYTE* header, DWORD size) {
  BYTE sum = 0;
  for (DWORD i = kChecksumFrom; i + 1 < size; ++i) sum = static_cast<BYTE>(sum + header[i]);
  header[size - 1] = static_cast<BYTE>(0x100 - sum);
}

// Writes a segment head: its two-letter id and its size in 16 or 32 bits. Returns the bytes written.
DWORD WriteSegmentHead(BYTE* at, const BYTE id[2], DWORD size, BOOL wide) {
  at[0] = id[0];
  at[1] = id[1];
  if (wide) {
    WriteBigEndian32(at + 2, size);
    return 6;
  }
  WriteBigEndian16(at + 2, size);
  return 4;
}

}  // namespace

BOOL SoftFontHalfSizeGlyphs(const RenderDevice* device) {
  return device->devmode.Public.dmYResolution == 1200 && device->resolutionFlags != -1 &&
         (device->resolutionFlags & kResolution600x1200) != 0;
}

LONG SoftFontResolution(const RenderDevice* device) {
  return SoftFontHalfSizeGlyphs(device) ? 600 : device->devmode.Public.dmYResolution;
}

void FillSoftFontDescriptor(const SoftFontHeaderValues& v, BYTE* d) {
  ZeroMemory(d, kDoubleByteBitmapHeaderSize);
  const BYTE format = v.doubleByte ? kHeaderFormatDoubleByte : (v.outline ? kHeaderFormatOutline : kHeaderFormatBitmap);
  WriteBigEndian16(d + kHdrDescriptorSize, format == kHeaderFormatBitmap ? kBitmapHeaderSize : kOutlineDescriptorSize);
  d[kHdrFormat] = format;
  d[kHdrFontType] = v.doubleByte ? kFontTypeDoubleByte : kFontTypeSingleByte;
  d[kHdrOrientation] = 0;
  d[kHdrSpacing] = kSpacingProportional;
  WriteBigEndian16(d + kHdrSymbolSet, v.symbolSet);
  if (!v.outline) {
    // Pitch in quarter-dots for a fixed increment; height in quarter-dots, its fraction in the
    // extended byte.
    if (v.charInc != 0) WriteBigEndian16(d + kHdrPitch, static_cast<DWORD>(4 * v.resolution) / v.charInc);
    const LONGLONG height = static_cast<LONGLONG>(v.fontHeight) * v.resolution * 4 / 72;
    WriteBigEndian16(d + kHdrHeight, static_cast<DWORD>(height >> 8));
    d[kHdrHeightExtended] = static_cast<BYTE>(height);
  }
  d[kHdrTypefaceLsb] = static_cast<BYTE>(v.softFontId);
  d[kHdrTypefaceMsb] = static_cast<BYTE>(v.softFontId >> 8);
  if (v.doubleByte) d[kHdrSerifStyle] = kSerifDoubleByte;
  WriteBigEndian16(d + kHdrFirstCode, 0);
  WriteBigEndian16(d + kHdrLastCode, (!v.outline && !v.doubleByte) ? 0x00FF : 0xFFFF);
  CopyMemory(d + kHdrFontName, v.fontName, kHdrFontNameSize);

  if (v.outline) {
    WriteBigEndian16(d + kHdrScaleFactor, static_cast<DWORD>(v.unitsPerEm));
    WriteBigEndian16(d + kHdrUnderlinePosition, static_cast<DWORD>(v.underscorePosition + v.underscoreSize / 2));
    WriteBigEndian16(d + kHdrUnderlineThickness, static_cast<DWORD>(v.underscoreSize));
    d[kHdrScalingTechnology] = kScalingTrueType;
    d[kHdrVariety] = 0;
  } else if (v.doubleByte) {
    // The 90-byte double-byte bitmap header: the resolution segment, the null segment, a
    // reserved byte and the checksum.
    d[kHdrScalingTechnology] = kScalingBitmap;
    DWORD at = kOutlineDescriptorSize;
    at += WriteSegmentHead(d + at, kSegmentBR, 4, TRUE);
    WriteBigEndian16(d + at, static_cast<DWORD>(v.resolution));
    WriteBigEndian16(d + at + 2, static_cast<DWORD>(v.resolution));
    at += 4;
    WriteBigEndian16(d + at, kNullSegment);  // null segment, 32-bit size 0
    WriteChecksum(d, kDoubleByteBitmapHeaderSize);
  } else {
    WriteBigEndian16(d + kHdrXResolution, static_cast<DWORD>(v.resolution));
    WriteBigEndian16(d + kHdrYResolution, static_cast<DWORD>(v.resolution));
  }
}

BYTE* BuildSoftFontHeader(const SoftFontHeaderValues& v, const TrueTypeFontView* font, DWORD* size) {
  if (size == nullptr) return nullptr;
  *size = 0;
  BYTE descriptor[kDoubleByteBitmapHeaderSize];
  FillSoftFontDescriptor(v, descriptor);
  if (!v.outline) {
    const DWORD n = v.doubleByte ? kDoubleByteBitmapHeaderSize : kBitmapHeaderSize;
    BYTE* header = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, n));
    if (header == nullptr) return nullptr;
    CopyMemory(header, descriptor, n);
    *size = n;
    return header;
  }

  BYTE* global = nullptr;
  DWORD globalSize = 0;
  if (font == nullptr || !BuildGlobalTrueTypeData(*font, &global, &globalSize)) return nullptr;
  // Format 15 counts its segments in 16 bits: larger global data cannot be described by it.
  const BOOL wide = v.doubleByte;
  const DWORD fixed = wide ? kOutlineHeaderSize16 : kOutlineHeaderSize15;
  if ((!wide && globalSize > 0xFFFF) || globalSize > 0x7FFFFFFF - fixed) {
    GlobalFree(global);
    return nullptr;
  }
  const DWORD n = fixed + globalSize;
  BYTE* header = static_cast<BYTE*>(GlobalAlloc(GPTR, n));
  if (header == nullptr) {
    GlobalFree(global);
    return nullptr;
  }
  CopyMemory(header, descriptor, kOutlineDescriptorSize);
  DWORD at = kOutlineDescriptorSize;
  at += WriteSegmentHead(header + at, kSegmentCE, sizeof(kSegmentCEData), wide);
  CopyMemory(header + at, kSegmentCEData, sizeof(kSegmentCEData));
  at += sizeof(kSegmentCEData);
  at += WriteSegmentHead(header + at, kSegmentGT, globalSize, wide);
  CopyMemory(header + at, global, globalSize);
  at += globalSize;
  WriteBigEndian16(header + at, kNullSegment);  // null segment, size 0; then the reserved byte
  WriteChecksum(header, n);
  GlobalFree(global);
  *size = n;
  return header;
}

int DownloadSoftFontHeader(RenderDevice* device, FONTOBJ* font, STROBJ* string, DownloadedFont* record,
                           WORD symbolSet, BOOL doubleByte) {
  if (device == nullptr || font == nullptr || record == nullptr) return 0;
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  SoftFontHeaderValues v{};
  v.outline = record->outline;
  v.doubleByte = doubleByte;
  v.symbolSet = symbolSet;
  v.resolution = SoftFontResolution(device);
  v.charInc = string != nullptr ? string->ulCharInc : 0;
  v.fontHeight = GetTextStringState(device)->fontHeight;
  v.softFontId = record->softFontId;
  v.unitsPerEm = ifi != nullptr ? ifi->fwdUnitsPerEm : 0;
  v.underscorePosition = ifi != nullptr ? ifi->fwdUnderscorePosition : 0;
  v.underscoreSize = ifi != nullptr ? ifi->fwdUnderscoreSize : 0;
  // The face name in the system's ANSI code page, its first 16 bytes.
  LPCWSTR face = SoftFontFaceName(font);
  CHAR name[64] = {};
  WideCharToMultiByte(CP_ACP, 0, face, -1, name, sizeof(name) - 1, nullptr, nullptr);
  for (DWORD i = 0; i < kHdrFontNameSize && name[i] != 0; ++i) v.fontName[i] = name[i];

  if (record->outline && doubleByte && face[0] == '@' && record->verticalTable == nullptr)
    record->verticalTable = BuildVerticalTable(record->font);

  DWORD size = 0;
  BYTE* header = BuildSoftFontHeader(v, &record->font, &size);
  if (header == nullptr) return 0;
  WritePclUnsigned(device, kPrefixFontHeader, 'w', size, TRUE);  // font header of `size` bytes follows
  DWORD written = 0;
  WriteSpoolData(device, header, size, &written);                // the header itself
  GlobalFree(header);
  return (device->jobFlags & kJobWriteFailed) == 0 ? 1 : 0;
}
