// The machine folder: Windows paths mapped into one host folder, nothing outside it reachable.
#include "kernel/machine.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex g_cwdLock;
std::u16string g_cwd = u"C:\\";

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
    }
    if (len > 1) {
      if (i + len > text.size()) {
        len = 1;
      } else {
        uint32_t v = b & (0x7F >> len);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
          unsigned char t = static_cast<unsigned char>(text[i + k]);
          if ((t & 0xC0) != 0x80) { ok = false; break; }
          v = (v << 6) | (t & 0x3F);
        }
        if (ok) c = v; else len = 1;
      }
    }
    i += len;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return out;
}

std::string MachineRoot() {
  const char* env = getenv("PRINTHOST_MACHINE");
  std::string root = (env && *env) ? env : "out/machine";
  if (root[0] != '/') {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) root = std::string(buf) + "/" + root;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::u16string CurrentWindowsDirectory() {
  std::lock_guard<std::mutex> lock(g_cwdLock);
  return g_cwd;
}

void SetCurrentWindowsDirectory(std::u16string_view dir) {
  std::u16string norm;
  if (!NormaliseWindowsPath(dir, &norm)) return;
  std::lock_guard<std::mutex> lock(g_cwdLock);
  g_cwd = norm;
}

WCHAR UpperChar(WCHAR c) {
  if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 32);
  // Latin-1 and the Latin Extended-A pairs, as Windows' simple upper-casing does.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<WCHAR>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<WCHAR>(c - 1);
    if (c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) return (c & 1) ? static_cast<WCHAR>(c - 1) : c;
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WCHAR>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 32);
  return c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

bool NormaliseWindowsPath(std::u16string_view path, std::u16string* normalised) {
  if (path.empty()) return false;
  std::u16string p(path);
  for (auto& c : p) if (c == u'/') c = u'\\';
  if (p.rfind(u"\\\\?\\", 0) == 0) p.erase(0, 4);
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') return false;  // UNC: no network here
  std::u16string full;
  if (p.size() >= 2 && p[1] == u':') {
    if (UpperChar(p[0]) != u'C') return false;
    if (p.size() >= 3 && p[2] == u'\\') {
      full = p;
    } else {
      // "C:name" is relative to the current directory of drive C:.
      full = CurrentWindowsDirectory() + u"\\" + p.substr(2);
    }
  } else if (!p.empty() && p[0] == u'\\') {
    full = u"C:" + p;
  } else {
    full = CurrentWindowsDirectory() + u"\\" + p;
  }
  std::vector<std::u16string> parts;
  size_t i = 2;
  while (i <= full.size()) {
    size_t j = full.find(u'\\', i);
    if (j == std::u16string::npos) j = full.size();
    std::u16string part = full.substr(i, j - i);
    // Windows drops trailing dots and blanks of each component.
    if (part != u"." && part != u"..") {
      while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
    }
    if (part.empty() || part == u".") {
      // skip
    } else if (part == u"..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      for (WCHAR c : part) {
        if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' || c == u':')
          return false;
      }
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::u16string out = u"C:";
  if (parts.empty()) out += u"\\";
  for (auto& part : parts) out += u"\\" + part;
  *normalised = out;
  return true;
}

namespace {

// Finds the entry of `dir` whose name equals `name` case-blind; exact spelling wins.
bool FindNoCase(const std::string& dir, const std::string& name, std::string* found) {
  struct stat st;
  std::string exact = dir + "/" + name;
  if (lstat(exact.c_str(), &st) == 0) { *found = name; return true; }
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  std::u16string want = Utf8ToUtf16(name);
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (EqualsNoCase(Utf8ToUtf16(e->d_name), want)) { *found = e->d_name; ok = true; break; }
  }
  closedir(d);
  return ok;
}

}  // namespace

bool MapWindowsPath(std::u16string_view path, std::string* host) {
  std::u16string norm;
  if (!NormaliseWindowsPath(path, &norm)) return false;
  std::string out = MachineRoot();
  {
    // Spelled as it is on disk all the way down (as nearly every path the driver uses is): one
    // look at the whole path instead of one per component.
    std::string exact = out;
    for (size_t i = 3; i < norm.size();) {
      size_t j = norm.find(u'\\', i);
      if (j == std::u16string::npos) j = norm.size();
      exact += "/" + Utf16ToUtf8(norm.substr(i, j - i));
      i = j + 1;
    }
    struct stat st;
    if (exact.size() > out.size() && lstat(exact.c_str(), &st) == 0) {
      *host = exact;
      return true;
    }
  }
  bool exists = true;
  size_t i = 3;
  while (i < norm.size()) {
    size_t j = norm.find(u'\\', i);
    if (j == std::u16string::npos) j = norm.size();
    std::string part = Utf16ToUtf8(norm.substr(i, j - i));
    std::string found;
    if (exists && FindNoCase(out, part, &found)) {
      out += "/" + found;
    } else {
      exists = false;
      out += "/" + part;
    }
    i = j + 1;
  }
  *host = out;
  return true;
}

bool HostToWindowsPath(const std::string& host, std::u16string* windowsPath) {
  std::string root = MachineRoot();
  if (host.compare(0, root.size(), root) != 0) return false;
  if (host.size() > root.size() && host[root.size()] != '/') return false;
  std::string rest = host.substr(root.size());
  std::u16string out = u"C:";
  std::u16string r = Utf8ToUtf16(rest);
  for (auto& c : r) if (c == u'/') c = u'\\';
  out += r.empty() ? u"\\" : r;
  std::u16string norm;
  if (!NormaliseWindowsPath(out, &norm)) return false;
  *windowsPath = norm;
  return true;
}

}  // namespace platform
