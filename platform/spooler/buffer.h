// Internal to the spooler: the Windows buffer protocol of the Get/Enum calls.
//
// The records come first in the caller's buffer, then the data they point at: strings (2-byte
// aligned) and device modes (8-byte aligned, counted from the start of the buffer, which the
// caller allocates with the alignment of the records). A layout runs twice: once to measure, and
// once to write when the buffer holds everything; a buffer that is too small is left untouched.
// Records are copied in with memcpy, so a caller's buffer of any alignment is written safely.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "windows.h"

namespace platform::spooler {

class Packer {
 public:
  // `fixed` is the size of the records at the start of the buffer.
  Packer(BYTE* buffer, size_t fixed) : buffer_(buffer), used_(fixed) {}

  size_t used() const { return used_; }
  bool writing() const { return buffer_ != nullptr; }

  // A NUL-terminated copy of `s`; its address in the buffer (NULL while measuring).
  LPWSTR String(const std::u16string& s) { return reinterpret_cast<LPWSTR>(Put(s.c_str(), (s.size() + 1) * 2, 2)); }
  // A list of names, each NUL-terminated, ending in an empty name (two NULs for an empty list).
  LPWSTR MultiString(const std::vector<std::u16string>& list) {
    std::u16string all;
    for (const auto& s : list) {
      all += s;
      all += u'\0';
    }
    if (list.empty()) all += u'\0';
    all += u'\0';
    return reinterpret_cast<LPWSTR>(Put(all.data(), all.size() * 2, 2));
  }
  // A device mode (its bytes as stored); NULL for none.
  LPDEVMODEW DevMode(const std::vector<BYTE>& bytes) {
    if (bytes.empty()) return nullptr;
    return reinterpret_cast<LPDEVMODEW>(Put(bytes.data(), bytes.size(), 8));
  }
  // Record `index` of the fixed part.
  template <class T>
  void Record(size_t index, const T& record) {
    if (buffer_) memcpy(buffer_ + index * sizeof(T), &record, sizeof(T));
  }

 private:
  BYTE* Put(const void* data, size_t size, size_t align) {
    used_ = (used_ + align - 1) / align * align;
    BYTE* at = buffer_ ? buffer_ + used_ : nullptr;
    if (at) memcpy(at, data, size);
    used_ += size;
    return at;
  }

  BYTE* buffer_;
  size_t used_;
};

// Runs `layout(Packer&)` to measure and, when `buffer` holds it all, to write. Answers the size in
// *pcbNeeded; FALSE with ERROR_INSUFFICIENT_BUFFER when the buffer is NULL or too small.
template <class Layout>
BOOL PackInto(BYTE* buffer, DWORD cbBuf, LPDWORD pcbNeeded, size_t fixed, Layout layout) {
  Packer measure(nullptr, fixed);
  layout(measure);
  if (measure.used() > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *pcbNeeded = static_cast<DWORD>(measure.used());
  if (!buffer || cbBuf < measure.used()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer write(buffer, fixed);
  layout(write);
  return TRUE;
}

}  // namespace platform::spooler
