// A reader of the soft fonts in a printer stream, for tests: it follows the font id (ESC*c<id>D)
// and character code (ESC*c<code>E) commands of a tokenized stream and parses every font header
// (ESC)s<n>W) and character (ESC(s<n>W, continuations joined) back into their fields, checks the
// checksums and decodes bitmap glyphs into pixels, so that a test compares what the printer gets
// with the source font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/pcl_stream.h"

namespace testing_support {

struct SoftFontSegment {
  std::string id;  // two letters ("CE", "GT", "BR"), or "\xff\xff" for the null segment
  uint32_t size = 0;
  std::string data;
};

struct SoftFontHeaderRecord {
  long fontId = -1;
  size_t token = 0;  // index of the ESC)s token
  std::string bytes;
  int descriptorSize = 0, format = 0, fontType = 0, orientation = 0, spacing = 0, symbolSet = 0, pitch = 0,
      height = 0, typeface = 0, serifStyle = 0, firstCode = 0, lastCode = 0, heightExtended = 0;
  std::string fontName;  // bytes 48..63 without trailing NULs
  int xResolution = 0, yResolution = 0;                      // format 20, or the BR segment
  int scaleFactor = 0, underlinePosition = 0, underlineThickness = 0, scalingTechnology = 0, variety = 0;
  std::vector<SoftFontSegment> segments;  // formats 15 and 16, in order, null segment last
  bool checksumOk = true;                 // formats 15 and 16 (and the 90-byte double-byte bitmap header)
  std::string problem;                    // empty when the header reads as the format says
};

struct SoftFontCharacter {
  long fontId = -1;
  long code = -1;
  size_t token = 0;
  int format = 0, charClass = 0, blocks = 0;
  // Bitmap characters (format 4).
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height, 1 = ink
  // Outline characters (format 15).
  int dataSize = 0, glyphIndex = 0;
  std::string glyphData;
  bool checksumOk = true;
  std::string problem;
};

struct SoftFontStream {
  std::vector<SoftFontHeaderRecord> headers;
  std::vector<SoftFontCharacter> characters;
  std::vector<long> deletedFonts;  // ids deleted one by one (ESC*c2F)
  size_t deleteAll = 0;            // ESC*c0F
  std::vector<std::string> problems;  // every header's and character's problem
};

SoftFontStream ReadSoftFonts(const std::vector<StreamToken>& tokens);

// A table of the global TrueType data of a scalable header ("GT" segment).
struct GlobalTable {
  std::string tag;
  uint32_t checksum = 0, offset = 0, length = 0;
  std::string data;
};
// The tables of the global data in directory order; *problem says what does not hold together.
std::vector<GlobalTable> ReadGlobalTrueTypeData(const std::string& data, std::string* problem);

}  // namespace testing_support
