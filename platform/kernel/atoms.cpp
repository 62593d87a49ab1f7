// Global atoms. Windows keeps them for the session; here the session is the process, which is
// where the driver's callers live. String atoms take the values 0xC000 and up, as on Windows.
#include <mutex>
#include <string>
#include <vector>

#include "kernel/machine.h"
#include "windows.h"

namespace {

constexpr ATOM kFirstAtom = 0xC000;
constexpr size_t kMaxAtomChars = 255;

struct AtomEntry {
  std::u16string name;
  int uses = 0;
};

std::mutex g_atomsLock;
std::vector<AtomEntry> g_atoms;  // index + kFirstAtom is the atom

bool AtomName(LPCWSTR s, std::u16string* name) {
  if (!s) return false;
  size_t n = 0;
  while (s[n]) {
    if (++n > kMaxAtomChars) return false;
  }
  if (n == 0) return false;
  name->assign(s, n);
  return true;
}

ATOM Find(const std::u16string& name) {
  for (size_t i = 0; i < g_atoms.size(); ++i)
    if (g_atoms[i].uses > 0 && platform::EqualsNoCase(g_atoms[i].name, name)) return static_cast<ATOM>(kFirstAtom + i);
  return 0;
}

}  // namespace

extern "C" ATOM WINAPI GlobalAddAtomW(LPCWSTR lpString) {
  std::u16string name;
  if (!AtomName(lpString, &name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> hold(g_atomsLock);
  ATOM atom = Find(name);
  if (atom) {
    g_atoms[atom - kFirstAtom].uses++;
    return atom;
  }
  for (size_t i = 0; i < g_atoms.size(); ++i) {
    if (g_atoms[i].uses == 0) {
      g_atoms[i] = AtomEntry{name, 1};
      return static_cast<ATOM>(kFirstAtom + i);
    }
  }
  if (g_atoms.size() >= 0x10000u - kFirstAtom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g_atoms.push_back(AtomEntry{name, 1});
  return static_cast<ATOM>(kFirstAtom + g_atoms.size() - 1);
}

extern "C" ATOM WINAPI GlobalFindAtomW(LPCWSTR lpString) {
  std::u16string name;
  if (!AtomName(lpString, &name)) return 0;
  std::lock_guard<std::mutex> hold(g_atomsLock);
  return Find(name);
}

extern "C" ATOM WINAPI GlobalDeleteAtom(ATOM nAtom) {
  std::lock_guard<std::mutex> hold(g_atomsLock);
  if (nAtom >= kFirstAtom && static_cast<size_t>(nAtom - kFirstAtom) < g_atoms.size() &&
      g_atoms[nAtom - kFirstAtom].uses > 0)
    g_atoms[nAtom - kFirstAtom].uses--;
  return 0;
}
