// The registry: keys and typed values with the Windows size protocol, one registry shared by the
// processes of a machine, and a damaged registry file that reads as what is left of it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kernel/machine.h"
#include "support/test_machine.h"
#include "windows.h"

namespace {

using namespace std::string_literals;
using testing_support::TestMachine;

constexpr const char* kRegistryFile = "Windows/System32/config/REGISTRY.dat";

// A failed creation is only recorded by EXPECT_EQ, so the caller goes on with a null handle. The
// caller owns the returned key and closes it with RegCloseKey. Unless told otherwise the handle
// gets every right, which the tests rely on when they write through it.
HKEY Create(HKEY parent, const char16_t* path, DWORD* disposition = nullptr, REGSAM sam = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, sam, nullptr, &key, disposition), ERROR_SUCCESS);
  return key;
}

// Copies the bytes, so a table row owns its data and the source may be a literal. The length is in
// bytes, not characters: u"abc" with its terminator is 4 characters and so 8 bytes.
std::vector<BYTE> Bytes(const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}

// Runs `child` in another process and returns its exit code.
template <class F>
int InChild(F child) {
  // The child starts as a copy of the parent, with the parent's open handles and whatever registry
  // state the parent has loaded already.
  pid_t pid = fork();
  // The child must end here. With _exit it neither returns into the test body, where its copy of
  // the TestMachine would be destroyed, nor runs the exit handlers it inherited from the parent.
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code and is reported as 100, which differs from the
  // codes 0 to 3 that the children in these tests return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(Registry, PredefinedKeysHaveTheWindowsValues) {
  // The predefined handles are 32-bit values extended by their sign to 64 bits: 0x80000002 becomes
  // 0xFFFFFFFF80000002. Closing one succeeds although nobody opened it.
  EXPECT_EQ(reinterpret_cast<uint64_t>(HKEY_LOCAL_MACHINE), 0xFFFFFFFF80000002ULL);
  EXPECT_EQ(reinterpret_cast<uint64_t>(HKEY_CURRENT_USER), 0xFFFFFFFF80000001ULL);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST(Registry, CreateOpenAndCaseBlindNames) {
  TestMachine m;
  DWORD disposition = 0;
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zur\\Kelv", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // Differs from the first path in case and by a closing backslash, yet must reach the same key.
  // The two handles still differ, because each open hands out its own, so closing this one leaves
  // k usable.
  HKEY again = Create(HKEY_LOCAL_MACHINE, u"software\\ZUR\\kelv\\", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_NE(again, k);
  RegCloseKey(again);

  // Each row opens one path and names the result. A doubled backslash inside a path counts as one,
  // while a leading backslash is a malformed path and not merely a key that is missing.
  struct Open {
    HKEY root;
    const char16_t* path;
    LONG rc;
  } opens[] = {
    {HKEY_LOCAL_MACHINE, u"Software\\Zur\\Kelv", ERROR_SUCCESS},
    {HKEY_LOCAL_MACHINE, u"SOFTWARE\\\\zur\\KELV", ERROR_SUCCESS},
    {HKEY_LOCAL_MACHINE, u"\\Software\\Zur", ERROR_BAD_PATHNAME},
    {HKEY_LOCAL_MACHINE, u"Software\\Zur\\None", ERROR_FILE_NOT_FOUND},
    {HKEY_CURRENT_USER, u"Software\\Zur\\Kelv", ERROR_FILE_NOT_FOUND},  // another tree
    {reinterpret_cast<HKEY>(0x1234), u"x", ERROR_INVALID_HANDLE},
  };
  for (const auto& o : opens) {
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(o.root, o.path, 0, KEY_READ, &h), o.rc) << platform::Utf16ToUtf8(o.path);
    if (o.rc == ERROR_SUCCESS) {
      EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
      // Nothing is opened between the two closes, so the handle value cannot have been given out
      // again and the second close must find it unknown.
      EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    }
  }
  // A null path under a predefined root gives back the root itself and no new handle, so nothing
  // needs closing afterwards.
  HKEY same = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &same), ERROR_SUCCESS);
  EXPECT_EQ(same, HKEY_LOCAL_MACHINE);

  // Names keep the spelling they were created with; subkeys come in upper-cased order.
  for (const char16_t* name : {u"b", u"Sub", u"A"}) RegCloseKey(Create(k, name));
  std::vector<std::u16string> names;
  // The loop ends on ERROR_NO_MORE_ITEMS; any other failure stops the test through ASSERT_EQ. The
  // count goes in as the buffer's capacity with room for the terminator and comes back as the
  // length without it, so it is set afresh in each round.
  for (DWORD i = 0;; ++i) {
    WCHAR name[16];
    DWORD cch = 16;
    LONG rc = RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(cch, std::u16string(name).size());
    names.push_back(name);
  }
  // The keys were created as b, Sub, A. Compared in upper case they are A, B, SUB, which puts b in
  // the middle; comparing the raw characters would have put it last.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"b", u"Sub"}));
  WCHAR small[3];
  DWORD cch = 3;
  EXPECT_EQ(RegEnumKeyExW(k, 2, small, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);  // "Sub" + NUL
  EXPECT_EQ(cch, 3u);
  RegCloseKey(k);
}

TEST(Registry, ValuesOfEveryTypeAndTheSizeProtocol) {
  TestMachine m;
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Zur\\Values");
  const DWORD dword = 0x12345678;
  const ULONGLONG qword = 0x0102030405060708ULL;
  const BYTE binary[] = {0, 1, 2, 0xFF};
  const std::u16string sz = u"C:\\Program Files\\x";
  // The s suffix keeps the embedded NULs. The list is 9 characters long (one, NUL, two, NUL, NUL)
  // and so 18 bytes; built from a plain pointer the string would end after "one".
  const std::u16string multi = u"one\0two\0\0"s;
  // Data lengths are in bytes and include the terminator: %SystemRoot%\x is 14 characters and a
  // NUL, 30 bytes, and "default" is 8 characters with its NUL, 16 bytes. The row without a name
  // sets the key's default value. The order of the rows matters, since the enumeration further
  // down expects it.
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
    {u"Text", REG_SZ, Bytes(sz.c_str(), (sz.size() + 1) * 2)},
    {u"Path", REG_EXPAND_SZ, Bytes(u"%SystemRoot%\\x", 30)},
    {u"List", REG_MULTI_SZ, Bytes(multi.data(), multi.size() * 2)},
    {u"Count", REG_DWORD, Bytes(&dword, 4)},
    {u"Big", REG_QWORD, Bytes(&qword, 8)},
    {u"Blob", REG_BINARY, Bytes(binary, sizeof binary)},
    {u"Empty", REG_BINARY, {}},
    {nullptr, REG_SZ, Bytes(u"default", 16)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RegSetValueExW(k, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), ERROR_SUCCESS);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? platform::Utf16ToUtf8(c.name) : "(default)");
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);  // size only
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    // Four bytes more than the data, all 0xEE, so that a write past the end shows. For the empty
    // value these four bytes are the whole buffer.
    std::vector<BYTE> buf(c.data.size() + 4, 0xEE);
    size = static_cast<DWORD>(buf.size());
    EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, buf.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.data.size());
    EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + size), c.data);
    EXPECT_EQ(buf[size], 0xEE);  // nothing written past the data
    if (!c.data.empty()) {
      // One byte too few must fail as a whole: the size needed comes back and the buffer stays as
      // it was. Text holds 18 characters and a NUL, 38 bytes; offered 37, the call answers
      // ERROR_MORE_DATA and 38.
      size = static_cast<DWORD>(c.data.size() - 1);
      // The buffer still holds the data of the successful read above, so it is filled again;
      // otherwise the check of buf[0] could not tell a partial copy from old data.
      std::fill(buf.begin(), buf.end(), 0xEE);
      EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, buf.data(), &size), ERROR_MORE_DATA);
      EXPECT_EQ(size, c.data.size());  // the size needed
      EXPECT_EQ(buf[0], 0xEE);
    }
  }
  // The default value answers to NULL and to "".
  WCHAR text[16];
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(k, u"", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"default");
  EXPECT_EQ(RegQueryValueExW(k, u"None", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // With a data buffer but no size, the call cannot know how much it may write and refuses.
  // Leaving out both is allowed and only asks whether the value exists.
  EXPECT_EQ(RegQueryValueExW(k, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(text), nullptr), ERROR_INVALID_PARAMETER);

  // Replacing a value keeps its place and spelling; names are case-blind.
  const DWORD two = 2;
  EXPECT_EQ(RegSetValueExW(k, u"COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[16];
    DWORD cch = 16, type, cb = 0;
    LONG rc = RegEnumValueW(k, i, name, &cch, nullptr, &type, nullptr, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Text", u"Path", u"List", u"Count", u"Big", u"Blob", u"Empty", u""}));
  DWORD got = 0, cb = 4, cch = 16, type;
  WCHAR name[16];
  // Index 3 is where Count was first stored. The write under the name COUNT changed its data to 2
  // but neither its position nor its spelling.
  EXPECT_EQ(RegEnumValueW(k, 3, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(&got), &cb), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Count");
  EXPECT_EQ(got, 2u);
  cch = 5;  // "Count" needs 6 with its terminator
  EXPECT_EQ(RegEnumValueW(k, 3, name, &cch, nullptr, &type, nullptr, nullptr), ERROR_MORE_DATA);
  cch = 16;
  cb = 2;
  // Index 4 is Big, with 8 bytes of data. The name fits in 16 characters but the data does not fit
  // in 2 bytes, so the call fails and cb reports the 8 it needs.
  EXPECT_EQ(RegEnumValueW(k, 4, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(&got), &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 8u);

  DWORD subkeys, maxSub, values, maxName, maxData;
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName, &maxData, nullptr,
                             nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(values, 8u);
  EXPECT_EQ(maxName, 5u);  // "Count", "Empty" in characters
  // The longest data is that of Text, 38 bytes with its terminator, ahead of Path with 30. Data is
  // measured in bytes, names in characters without a terminator.
  EXPECT_EQ(maxData, (sz.size() + 1) * 2);

  // The ANSI forms convert string data to the code page and count its bytes.
  HKEY ka = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\zur\\values", 0, KEY_ALL_ACCESS, &ka), ERROR_SUCCESS);
  // Seven bytes with the NUL. In code page 1252 the bytes FC, DF and 80 stand for ü, ß and the
  // euro sign, so each becomes one UTF-16 character when stored.
  const char ansi[] = "Gr\xFC\xDF \x80";
  EXPECT_EQ(RegSetValueExA(ka, "Ansi", 0, REG_SZ, reinterpret_cast<const BYTE*>(ansi), sizeof ansi), ERROR_SUCCESS);
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(k, u"Ansi", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"Gr\u00FC\u00DF \u20AC");
  char back[32];
  // Three bytes are too few, and the size reported is 7, the length in the code page, not the 14
  // bytes that the stored UTF-16 text takes.
  size = 3;
  EXPECT_EQ(RegQueryValueExA(ka, "ansi", nullptr, &type, reinterpret_cast<BYTE*>(back), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof ansi);
  size = sizeof back;
  EXPECT_EQ(RegQueryValueExA(ka, "ansi", nullptr, &type, reinterpret_cast<BYTE*>(back), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof ansi);
  EXPECT_STREQ(back, ansi);
  RegCloseKey(ka);
  RegCloseKey(k);
}

// Strings given without their terminator get one, as Windows adds it; strings that have one and
// other types are stored as given.
TEST(Registry, StringsGivenWithoutTheirTerminatorGetOne) {
  TestMachine m;
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Zur\\Terminators");
  const char16_t abc[] = u"abc";
  const std::u16string twoStrings = u"a\0b"s;  // the list's last string unterminated
  // Each row pairs the bytes handed in with the bytes expected back. Three characters without a
  // NUL, 6 bytes, come back as 8. The list gets a single NUL after its last string, not the second
  // one that would end the list, and an empty string stays at zero bytes.
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> given;
    std::vector<BYTE> stored;
  } cases[] = {
    {u"Sz", REG_SZ, Bytes(abc, 6), Bytes(abc, 8)},
    {u"Expand", REG_EXPAND_SZ, Bytes(abc, 6), Bytes(abc, 8)},
    {u"Multi", REG_MULTI_SZ, Bytes(twoStrings.data(), 6), Bytes(u"a\0b\0", 8)},
    {u"Whole", REG_SZ, Bytes(abc, 8), Bytes(abc, 8)},
    {u"Empty", REG_SZ, {}, {}},
    {u"Binary", REG_BINARY, Bytes(abc, 6), Bytes(abc, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
    ASSERT_EQ(RegSetValueExW(k, c.name, 0, c.type, c.given.data(), static_cast<DWORD>(c.given.size())), ERROR_SUCCESS);
    // Sixteen bytes are twice the longest expected result, so a terminator added once too often
    // fits the buffer and shows as a wrong size instead of as ERROR_MORE_DATA.
    std::vector<BYTE> back(16, 0xEE);
    DWORD type = 0, size = static_cast<DWORD>(back.size());
    ASSERT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, back.data(), &size), ERROR_SUCCESS);
    back.resize(size);
    EXPECT_EQ(back, c.stored);
  }
  // The ANSI call converts and then terminates the same way.
  ASSERT_EQ(RegSetValueExA(k, "Ansi", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"Ansi", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  RegCloseKey(k);
}

// Data that cannot be read is answered with ERROR_NOACCESS; the registry goes on working, from
// other threads too (no lock was left held), and the value is not created.
TEST(Registry, UnreadableDataIsRefusedWithNoAccess) {
  TestMachine m;
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Zur\\Bad");
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  // Three kinds of bad address: a page that is mapped but may not be read, a low address where
  // nothing is mapped, and null. Each comes with a length above zero, so the call has to read from
  // it.
  const BYTE* bad[] = {static_cast<const BYTE*>(page), reinterpret_cast<const BYTE*>(uintptr_t{0x10}), nullptr};
  for (const BYTE* p : bad) {
    EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_BINARY, p, 4), ERROR_NOACCESS) << static_cast<const void*>(p);
    EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_SZ, p, 8), ERROR_NOACCESS) << static_cast<const void*>(p);
    EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, p, 4), ERROR_NOACCESS) << static_cast<const void*>(p);
  }
  munmap(page, 4096);
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  const DWORD one = 1;
  LONG fromThread = -1;
  // A lock left held by the failed calls on the main thread would block this thread, and the test
  // would hang in join. The join also makes it valid to read fromThread on the next line.
  std::thread([&] { fromThread = RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4); }).join();
  EXPECT_EQ(fromThread, ERROR_SUCCESS);
  // Repeats the check from another process and confirms that it sees the 1 stored by the thread.
  // Exit code 1 means the key did not open, 2 that the value was missing or wrong.
  EXPECT_EQ(InChild([] {
              HKEY h = nullptr;
              if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zur\\Bad", 0, KEY_READ, &h) != ERROR_SUCCESS) return 1;
              DWORD v = 0, size = 4;
              return RegQueryValueExW(h, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS && v == 1 ? 0 : 2;
            }),
            0);
  RegCloseKey(k);
}

TEST(Registry, DeletingAccessAndStaleHandles) {
  TestMachine m;
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Software\\Del");
  RegCloseKey(Create(k, u"Child\\Grandchild"));
  EXPECT_EQ(RegDeleteKeyW(k, u"Child"), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKeyW(k, u"None"), ERROR_FILE_NOT_FOUND);
  // An empty path names the root itself, which cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);

  HKEY grand = nullptr;
  // Opened before the key is deleted, so that this handle outlives its key. The calls below must
  // then report ERROR_KEY_DELETED, yet the handle still has to be closed and closing it succeeds.
  ASSERT_EQ(RegOpenKeyExW(k, u"child\\GRANDCHILD", 0, KEY_ALL_ACCESS, &grand), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(k, u"Child\\Grandchild"), ERROR_SUCCESS);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(grand, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_KEY_DELETED);
  // Even a new key of the same name is not the one the handle was opened on.
  RegCloseKey(Create(k, u"Child\\Grandchild"));
  EXPECT_EQ(RegQueryValueExW(grand, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(grand), ERROR_SUCCESS);

  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Del", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(readOnly, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  // No value v exists on this key yet, so the result also shows that the handle's rights are
  // checked before the value is looked up; the other order would give ERROR_FILE_NOT_FOUND. Rights
  // belong to the handle: k, open on the same key with all rights, can write.
  EXPECT_EQ(RegDeleteValueW(readOnly, u"v"), ERROR_ACCESS_DENIED);
  // Creating below it is not a right of the parent's handle: Windows lets it through, and the new
  // key's handle has the rights it asked for.
  HKEY created = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(readOnly, u"New\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_EQ(RegSetValueExW(created, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(created);
  HKEY reopened = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Del\\New\\Deeper", 0, KEY_READ, &reopened), ERROR_SUCCESS);
  RegCloseKey(reopened);
  RegCloseKey(readOnly);

  EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"v"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST(Registry, EachUserHasItsOwnCurrentUserKey) {
  TestMachine m;
  const DWORD a = 1, b = 2;
  setenv("PRINTHOST_USER", "alice", 1);
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Zur");
  RegSetValueExW(k, u"Who", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&a), 4);
  RegCloseKey(k);
  setenv("PRINTHOST_USER", "bob", 1);
  HKEY h = nullptr;
  // The current user is taken from PRINTHOST_USER when the call is made, not once per process:
  // after the switch to bob the same path leads to another tree, where the key does not exist yet.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zur", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  k = Create(HKEY_CURRENT_USER, u"Software\\Zur");
  RegSetValueExW(k, u"Who", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&b), 4);
  RegCloseKey(k);
  setenv("PRINTHOST_USER", "alice", 1);
  DWORD who = 0, size = 4;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zur", 0, KEY_READ, &h), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(h, u"Who", nullptr, nullptr, reinterpret_cast<BYTE*>(&who), &size), ERROR_SUCCESS);
  // Back as alice, the value is still her 1 and not the 2 written as bob under the same path.
  EXPECT_EQ(who, 1u);
  RegCloseKey(h);
  // The environment belongs to the whole process, so a user name left behind would carry over into
  // the tests that run after this one.
  unsetenv("PRINTHOST_USER");
}

TEST(Registry, SharedAcrossProcesses) {
  TestMachine m;
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers");
  const std::u16string spool = u"C:\\Windows\\System32\\spool\\PRINTERS";
  ASSERT_EQ(RegSetValueExW(k, u"DefaultSpoolDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(spool.c_str()),
                           static_cast<DWORD>((spool.size() + 1) * 2)),
            ERROR_SUCCESS);

  // A child process sees the parent's value and writes its own.
  int rc = InChild([&] {
    // The child opens its own handle by a path in another case. Its exit code names the step that
    // failed: 1 the open, 2 the read or a differing text, 3 the write. The calls return
    // ERROR_SUCCESS, which is zero, so a result that tests true is a failure.
    HKEY c = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\currentcontrolset\\control\\print\\printers", 0, KEY_ALL_ACCESS, &c))
      return 1;
    WCHAR buf[64];
    DWORD size = sizeof buf;
    if (RegQueryValueExW(c, u"DefaultSpoolDirectory", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) ||
        std::u16string(buf) != spool)
      return 2;
    const DWORD jobs = 7;
    if (RegSetValueExW(c, u"Jobs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&jobs), 4)) return 3;
    HKEY sub = Create(c, u"KELV Printer");
    RegCloseKey(sub);
    return 0;
  });
  ASSERT_EQ(rc, 0);
  // The parent had the registry loaded already: it sees the change through the same open handle.
  DWORD jobs = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"Jobs", nullptr, nullptr, reinterpret_cast<BYTE*>(&jobs), &size), ERROR_SUCCESS);
  EXPECT_EQ(jobs, 7u);
  HKEY printer = nullptr;
  EXPECT_EQ(RegOpenKeyExW(k, u"kelv printer", 0, KEY_READ, &printer), ERROR_SUCCESS);
  RegCloseKey(printer);

  // Several processes changing values at once lose none of them.
  std::vector<pid_t> children;
  // Four children write 20 values each through the handle inherited from the parent. All names
  // differ, from w0v0 to w3v19, so a change overwritten by another process shows as a missing
  // value in the count.
  for (int w = 0; w < 4; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (DWORD i = 0; i < 20; ++i) {
        std::u16string name = platform::Utf8ToUtf16("w" + std::to_string(w) + "v" + std::to_string(i));
        if (RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4)) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DWORD values = 0;
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                             nullptr),
            ERROR_SUCCESS);
  // DefaultSpoolDirectory and Jobs, then 4 times 20 values from the children: 82.
  EXPECT_EQ(values, 2u + 4 * 20);
  RegCloseKey(k);
}

// A small registry's file, byte for byte where the layout is fixed (times vary).
TEST(Registry, FileLayout) {
  TestMachine m;
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Ab");
  const DWORD v = 0x01020304;
  RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  RegCloseKey(k);
  std::string bytes = TestMachine::ReadFile(m.host(kRegistryFile));
  // Numbers are stored with the low byte first, so 0x01020304 appears as 04 03 02 01. Name lengths
  // count characters and data lengths count bytes. Key Ab took id 3, which leaves 4 as the next
  // id. The s suffixes are needed because the pieces contain NULs.
  std::string expected = "PHREG01\n"s + "\x04\0\0\0\0\0\0\0"s +                          // next id
                         "K"s + "\x03\0\0\0\0\0\0\0"s + "\x01\0\0\0\0\0\0\0"s + "TTTTTTTT" +  // id 3 below id 1, time
                         "\x02\0"s + "A\0b\0"s +                                        // name
                         "V"s + "\x03\0\0\0\0\0\0\0"s + "\x04\0\0\0"s + "\x01\0"s + "v\0"s +  // key 3, REG_DWORD, "v"
                         "\x04\0\0\0"s + "\x04\x03\x02\x01"s + "E";
  ASSERT_EQ(bytes.size(), expected.size());
  // The time starts at offset 33: 8 bytes of header, 8 of next id, the K, 8 of id and 8 of parent
  // id. It is masked because it differs from run to run.
  bytes.replace(33, 8, "TTTTTTTT");
  EXPECT_EQ(bytes, expected);
}

TEST(Registry, DamagedFileReadsAsWhatIsLeft) {
  TestMachine m;
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Software\\Good");
  const std::u16string text = u"intact";
  RegSetValueExW(k, u"First", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 14);
  RegSetValueExW(k, u"Second", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 14);
  RegCloseKey(k);
  const std::string good = TestMachine::ReadFile(m.host(kRegistryFile));
  ASSERT_GT(good.size(), 100u);

  // True only if the key opens, First can be read and its text is whole. The handle is closed on
  // each path that opened it, as the cut loop calls this once per byte of the file.
  auto readsFirst = [] {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Good", 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    WCHAR buf[16];
    DWORD size = sizeof buf;
    bool ok = RegQueryValueExW(h, u"First", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
              std::u16string(buf) == u"intact";
    RegCloseKey(h);
    return ok;
  };
  // Every cut of the file reads without fault, and keeps what lies wholly before the cut.
  const size_t firstName = good.find("F\0i\0r\0s\0t\0"s);
  ASSERT_NE(firstName, std::string::npos);
  const size_t firstEnd = firstName + 10 + 4 + 14;  // name, data length, data
  for (size_t cut = 0; cut < good.size(); ++cut) {
    ASSERT_TRUE(TestMachine::WriteFile(m.host(kRegistryFile), good.substr(0, cut)));
    // The limit is exact. A file cut one byte before firstEnd has lost First; one cut right at
    // firstEnd keeps it, although Second and the closing E are gone.
    EXPECT_EQ(readsFirst(), cut >= firstEnd) << cut;
    DWORD values = 99;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Good", 0, KEY_READ, &h) == ERROR_SUCCESS) {
      EXPECT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                                 nullptr, nullptr),
                ERROR_SUCCESS);
      // Depending on the cut, the key comes back with none, one or both of its values, but must
      // not show more than were written.
      EXPECT_LE(values, 2u);
      RegCloseKey(h);
    }
  }
  // Lengths that claim more than the file holds or than a name may have, garbage, a record below an
  // unknown key, a wrong header.
  std::string longName = good, longData = good;
  // The two bytes before a name hold its length in characters, here made 65535. In longData the
  // four bytes after the 10-byte name are the data length, made 0x7FFFFFFF.
  longName[firstName - 2] = '\xFF';
  longName[firstName - 1] = '\xFF';
  longData.replace(firstName + 10, 4, "\xFF\xFF\xFF\x7F");
  const std::string damaged[] = {
    longName,
    longData,
    std::string(4096, '\xFF'),
    "PHREG01\n"s + std::string(8, '\xFF') + "K" + std::string(40, '\xFF'),
    "PHREG01\n"s + "\x10\0\0\0\0\0\0\0"s + "K" + "\x05\0\0\0\0\0\0\0"s + "\x09\0\0\0\0\0\0\0"s + "TTTTTTTT" +
        "\x01\0"s + "x\0"s + "E",
    "NOTREG!\n"s + good.substr(8),
  };
  // The first two files are damaged inside the record of First, which follows the record of its
  // key, so the key survives and only the value is lost. The other files hold no key that can be
  // used, and enumerating the root finds nothing.
  const bool keepsKey[] = {true, true, false, false, false, false};
  for (size_t i = 0; i < std::size(damaged); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(TestMachine::WriteFile(m.host(kRegistryFile), damaged[i]));
    EXPECT_FALSE(readsFirst());
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Good", 0, KEY_READ, &h);
    EXPECT_EQ(rc == ERROR_SUCCESS, keepsKey[i]);
    if (rc == ERROR_SUCCESS) RegCloseKey(h);
    WCHAR name[300];
    DWORD cch = 300;
    rc = RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &cch, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rc == ERROR_SUCCESS, keepsKey[i]);
  }
  // The next change writes a sound file again.
  HKEY fresh = Create(HKEY_LOCAL_MACHINE, u"Software\\Fresh");
  RegCloseKey(fresh);
  std::string now = TestMachine::ReadFile(m.host(kRegistryFile));
  EXPECT_EQ(now.substr(0, 8), "PHREG01\n");
  EXPECT_EQ(now.back(), 'E');
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Fresh", 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
}

}  // namespace
