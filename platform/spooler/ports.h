// Internal to the spooler: where the bytes of a job go (the rules are in spooler.h).
#pragma once

#include <string>
#include <string_view>

#include "windows.h"

namespace platform::spooler {

struct PortTarget {
  enum class Kind {
    kDiscard,  // "NUL:"
    kFile,     // a file of the machine
  };
  Kind kind = Kind::kDiscard;
  std::u16string path;  // the Windows path of kFile
};

// The output of a job on a printer with `port` (PRINTER_INFO_2 pPortName; of a pooled list
// "A:,B:" the first port) and DOC_INFO_1 `outputFile` (NULL or empty for none). ERROR_SUCCESS
// with the target, or the error the document fails to start with. Reads the machine's port list:
// call it under a SpoolerLock.
DWORD JobTarget(std::u16string_view port, LPCWSTR outputFile, PortTarget* target);

}  // namespace platform::spooler
