// Files and folders of the machine through the Windows calls: creation modes and their last errors,
// sharing, attributes, listing, copying and moving, and the guard that keeps every path inside the
// machine folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/machine.h"
#include "shlobj.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

// Host-side names and trace labels are UTF-8 while the Windows calls take UTF-16, so W and N
// convert at every crossing between the two.
std::u16string W(const std::string& s) { return platform::Utf8ToUtf16(s); }
std::string N(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
// A handle opened with all three bits never refuses another open on account of its own share mode.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens, reports the last error, and closes again.
DWORD OpenError(const std::u16string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  // The marker makes a call that leaves the last error alone distinguishable from one that sets it
  // to 0.
  SetLastError(0xDEAD);
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  DWORD e = GetLastError();
  if (h != INVALID_HANDLE_VALUE) {
    EXPECT_EQ(e == 0xDEAD, false) << "success must set the last error";
    CloseHandle(h);
  }
  // ERROR_ALREADY_EXISTS is passed on even for a valid handle, because CREATE_ALWAYS and
  // OPEN_ALWAYS report it on success over an existing file. Other successes come back as 0, and a
  // failed open comes back as its own error.
  return h == INVALID_HANDLE_VALUE ? e : (e == ERROR_ALREADY_EXISTS ? e : 0);
}

// Reads through the machine's own calls, so path lookup and sharing take part, unlike
// TestMachine::ReadFile, which is given a host path. It shares only reading, so it cannot open a
// file that another handle holds for writing. A failed open comes back as a marker text, which
// then shows up in the failed comparison.
std::string ReadAll(const std::u16string& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<open failed>";
  std::string out;
  char buf[256];
  // The loop below ends on a read of zero bytes as well as on a failed read, so a failure midway
  // yields the bytes gathered so far.
  DWORD n;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  CloseHandle(h);
  return out;
}

// Replaces an existing file and shares nothing, so it returns false while another handle has the
// file open for data, and also for a read-only or hidden target. True means that every byte was
// written, not just that the call succeeded.
bool WriteAll(const std::u16string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
  CloseHandle(h);
  return ok;
}

// ---- known folders ----

TEST(Folders, SystemFoldersFollowTheBufferRule) {
  // The Windows calls take no machine argument, so this object has to exist before the first of
  // them and stay alive until the last.
  TestMachine m;
  struct Case {
    const char* name;
    // The signature takes the buffer first and the size second. GetTempPathW has them the other
    // way round, so its row wraps it in a lambda that swaps them and captures nothing, which lets
    // it convert to this pointer.
    UINT (*call)(LPWSTR, UINT);
    std::u16string text;
  } cases[] = {
    {"windows", GetWindowsDirectoryW, u"C:\\Windows"},
    {"system", GetSystemDirectoryW, u"C:\\Windows\\System32"},
    {"temp", [](LPWSTR b, UINT n) { return static_cast<UINT>(GetTempPathW(n, b)); }, u"C:\\Windows\\Temp\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UINT len = static_cast<UINT>(c.text.size());
    WCHAR buf[64];
    EXPECT_EQ(c.call(nullptr, 0), len + 1);
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(c.call(buf, len), len + 1);  // no room for the terminator: the size needed
    EXPECT_EQ(buf[0], u'#');               // and the buffer untouched
    // Success returns the length without the terminator, while a short buffer returns the size
    // with it. For "C:\Windows" that is 10 with room for 11 characters, but 11 with room for only
    // 10, so a caller detects failure by comparing the result with the size it passed.
    EXPECT_EQ(c.call(buf, len + 1), len);
    EXPECT_EQ(std::u16string(buf), c.text);
  }
  char a[64];
  EXPECT_EQ(GetWindowsDirectoryA(a, sizeof a), 10u);
  EXPECT_STREQ(a, "C:\\Windows");
  // "C:\Windows\System32" has 19 characters, so 20 is the size needed with the terminator. The
  // narrow versions follow the same rule as the wide ones.
  EXPECT_EQ(GetSystemDirectoryA(a, 5), 20u);
}

TEST(Folders, ShellFoldersOfTheUser) {
  TestMachine m;
  // The name is read when a folder is asked for, not once at startup: the variable is set after
  // the machine is built, and changing it again further down changes the next answer.
  setenv("PRINTHOST_USER", "Mika", 1);
  // Each row pairs the path a program sees with the same folder relative to the machine folder on
  // the host, so the returned text and the folder itself are both checked.
  struct Case {
    int csidl;
    const char16_t* path;
    const char* host;
  } cases[] = {
    {CSIDL_COMMON_APPDATA, u"C:\\ProgramData", "ProgramData"},
    {CSIDL_APPDATA, u"C:\\Users\\Mika\\AppData\\Roaming", "Users/Mika/AppData/Roaming"},
    {CSIDL_LOCAL_APPDATA, u"C:\\Users\\Mika\\AppData\\Local", "Users/Mika/AppData/Local"},
    {CSIDL_WINDOWS, u"C:\\Windows", "Windows"},
    {CSIDL_SYSTEM, u"C:\\Windows\\System32", "Windows/System32"},
    {CSIDL_PERSONAL, u"C:\\Users\\Mika\\Documents", "Users/Mika/Documents"},
  };
  for (const auto& c : cases) {
    // Zeroed so that a call that fails without writing leaves an empty string to compare, not
    // stray memory.
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << c.host;
    EXPECT_EQ(std::u16string(path), c.path);
    EXPECT_TRUE(std::filesystem::is_directory(m.host(c.host))) << c.host;  // a machine has them from the start
  }
  WCHAR path[MAX_PATH];
  // An unknown folder number is a bad argument, which is a different answer from the E_FAIL that a
  // known but missing folder gives below.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x77, nullptr, 0, path), E_INVALIDARG);

  // A folder that is gone: E_FAIL, unless it is to be created or not verified.
  std::filesystem::remove_all(m.host("Users/Mika/AppData/Roaming"));
  // The order of these calls matters. The plain and the unverified call must both run while the
  // folder is missing, and the existence check between them shows that not verifying does not
  // create it. CSIDL_FLAG_CREATE comes last because it ends that state.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path), S_OK);
  EXPECT_FALSE(std::filesystem::exists(m.host("Users/Mika/AppData/Roaming")));
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_TRUE(std::filesystem::is_directory(m.host("Users/Mika/AppData/Roaming")));
  // The older call returns a BOOL instead of an HRESULT, takes the buffer before the folder
  // number, and has a separate argument for creating the folder, here FALSE.
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
  EXPECT_EQ(std::u16string(path), u"C:\\ProgramData");

  // A user name that cannot be a folder name falls back to "user".
  setenv("PRINTHOST_USER", "..\\evil", 1);
  // No flags are passed, so by the rule above S_OK also means that the fallback user's folder
  // exists on the host.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\user\\AppData\\Roaming");
  // The environment belongs to the process and outlives m, so a name left set would reach the
  // tests that run afterwards.
  unsetenv("PRINTHOST_USER");
}

TEST(Folders, CreateRemoveAndCurrentDirectory) {
  TestMachine m;
  // The rows build on one another and must stay in this order. The second collides with the folder
  // made by the first, the third fails because Drv is not there yet, and the fourth then makes
  // Drv, with a trailing backslash allowed.
  struct Case {
    const char16_t* path;
    BOOL ok;
    DWORD error;
  } creates[] = {
    {u"C:\\ProgramData\\Zur", TRUE, 0},
    {u"C:\\ProgramData\\zur", FALSE, ERROR_ALREADY_EXISTS},  // case-blind, as NTFS
    {u"C:\\ProgramData\\Zur\\Drv\\KELV", FALSE, ERROR_PATH_NOT_FOUND},
    {u"C:\\ProgramData\\Zur\\Drv\\", TRUE, 0},
    {u"C:\\", FALSE, ERROR_ACCESS_DENIED},
    {u"D:\\Zur", FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : creates) {
    SetLastError(0);
    EXPECT_EQ(CreateDirectoryW(c.path, nullptr), c.ok) << N(c.path);
    // The last error is compared only after a failure; the 0 in the successful rows is a
    // placeholder.
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error) << N(c.path);
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(m.host("ProgramData/Zur/Drv")));
  // This file stands in for a folder in the checks below that expect ERROR_DIRECTORY, and it must
  // outlast the removal table.
  ASSERT_TRUE(WriteAll(u"C:\\ProgramData\\Zur\\f.txt", "x"));

  // The two "not found" errors tell how far the lookup got: a missing last name gives
  // ERROR_FILE_NOT_FOUND, a missing folder before it gives ERROR_PATH_NOT_FOUND. None of these
  // rows removes anything.
  struct Remove {
    const char16_t* path;
    DWORD error;
  } removes[] = {
    {u"C:\\ProgramData\\Zur", ERROR_DIR_NOT_EMPTY},
    {u"C:\\ProgramData\\Zur\\f.txt", ERROR_DIRECTORY},
    {u"C:\\ProgramData\\Zur\\none", ERROR_FILE_NOT_FOUND},
    {u"C:\\ProgramData\\none\\x", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& r : removes) {
    SetLastError(0);
    EXPECT_FALSE(RemoveDirectoryW(r.path)) << N(r.path);
    EXPECT_EQ(GetLastError(), r.error) << N(r.path);
  }

  // The current directory: relative paths start there; it cannot be removed while current.
  EXPECT_TRUE(SetCurrentDirectoryW(u"c:\\programdata\\zur\\DRV"));
  WCHAR cwd[MAX_PATH];
  // "C:\ProgramData\Zur\Drv" has 22 characters. A buffer of 3 is too small and returns 23, with
  // the terminator counted; the full buffer returns 22, without it.
  EXPECT_EQ(GetCurrentDirectoryW(3, cwd), 23u);
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, cwd), 22u);
  // Compared without regard to case, so the test does not settle whether the spelling passed in or
  // the one on disk is returned.
  EXPECT_TRUE(platform::EqualsNoCase(cwd, u"C:\\ProgramData\\Zur\\Drv"));
  ASSERT_TRUE(WriteAll(u"rel.txt", "relative"));
  EXPECT_EQ(TestMachine::ReadFile(m.host("ProgramData/Zur/Drv/rel.txt")), "relative");
  // The file has to go before the removal below, or a folder that is not empty could be the reason
  // for the refusal instead of its being the current one.
  EXPECT_TRUE(DeleteFileW(u"rel.txt"));
  SetLastError(0);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\ProgramData\\Zur\\Drv"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\ProgramData\\Zur\\f.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\ProgramData\\nothing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Moving the current directory away is what makes the same RemoveDirectoryW call succeed on the
  // next line.
  EXPECT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\ProgramData\\Zur\\Drv"));
}

// ---- CreateFile ----

TEST(Create, DispositionsAndTheirLastErrors) {
  TestMachine m;
  // Each row gives the state before the open, the result in OpenError's terms, and what is left on
  // disk. The last two rows use 0 and 6, just outside the valid dispositions 1 to 5, and must
  // leave the old content alone.
  struct Case {
    bool exists;
    DWORD disposition;
    DWORD error;          // 0 success, ERROR_ALREADY_EXISTS success over an existing file, else failure
    const char* content;  // afterwards, or nullptr when there is no file
  } cases[] = {
    {false, CREATE_NEW, 0, ""},
    {true, CREATE_NEW, ERROR_FILE_EXISTS, "old"},
    {false, CREATE_ALWAYS, 0, ""},
    {true, CREATE_ALWAYS, ERROR_ALREADY_EXISTS, ""},
    {false, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
    {true, OPEN_EXISTING, 0, "old"},
    {false, OPEN_ALWAYS, 0, ""},
    {true, OPEN_ALWAYS, ERROR_ALREADY_EXISTS, "old"},
    {false, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
    {true, TRUNCATE_EXISTING, 0, ""},
    {true, 0, ERROR_INVALID_PARAMETER, "old"},
    {true, 6, ERROR_INVALID_PARAMETER, "old"},
  };
  // A number per row gives each one its own file, so no row starts from what an earlier one left
  // behind.
  int i = 0;
  for (const auto& c : cases) {
    std::u16string path = u"C:\\Windows\\Temp\\d" + W(std::to_string(i++)) + u".bin";
    // "C:\Windows\Temp\" is 16 characters long, so substr(16) keeps only the file name:
    // "C:\Windows\Temp\d0.bin" becomes "Windows/Temp/d0.bin" under the machine folder.
    std::string host = m.host("Windows/Temp/" + N(path.substr(16)));
    if (c.exists) {
      ASSERT_TRUE(TestMachine::WriteFile(host, "old"));
    }
    SCOPED_TRACE(N(path) + " disposition " + std::to_string(c.disposition));
    EXPECT_EQ(OpenError(path, kRW, 0, c.disposition), c.error);
    // An empty string and nullptr mean different things here: the first expects a file with
    // nothing in it, the second expects no file at all.
    if (c.content) {
      EXPECT_EQ(TestMachine::ReadFile(host), c.content);
    } else {
      EXPECT_FALSE(std::filesystem::exists(host));
    }
  }
  // A missing folder, or a file used as a folder, is a missing path for every disposition.
  ASSERT_TRUE(WriteAll(u"C:\\Windows\\Temp\\plain", "p"));
  // The first path has a missing folder, the second a plain file in the place of one. Both must
  // fail before the disposition matters, so even those that create files create nothing here.
  for (DWORD d : {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS}) {
    EXPECT_EQ(OpenError(u"C:\\Windows\\Nope\\x.bin", kRW, 0, d), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(OpenError(u"C:\\Windows\\Temp\\plain\\x.bin", kRW, 0, d), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  }
  // A folder opens only with backup semantics, and never for writing.
  EXPECT_EQ(OpenError(u"C:\\Windows", GENERIC_READ, kShareAll, OPEN_EXISTING), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(OpenError(u"C:\\Windows", GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS), 0u);
}

TEST(Create, SharingBetweenHandlesOfTheProcess) {
  TestMachine m;
  const std::u16string path = u"C:\\Windows\\Temp\\shared.bin";
  ASSERT_TRUE(WriteAll(path, "data"));
  // The check runs both ways: the first handle must share what the second wants to do, and the
  // second must share what the first is already doing. DELETE counts as a kind of access and needs
  // FILE_SHARE_DELETE from the other side, whereas an access of 0 is not checked in either
  // direction.
  struct Case {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
    {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
    {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},             // first does not share writing
    {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
    {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ, false},  // second must share writing
    {GENERIC_READ, 0, GENERIC_READ, kShareAll, false},
    {GENERIC_READ, 0, 0, 0, true},                                                       // attribute-only opens take no part
    {0, 0, kRW, 0, true},
    {GENERIC_READ, FILE_SHARE_READ, DELETE, kShareAll, false},
    {GENERIC_READ, kShareAll, DELETE, kShareAll, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.access1) + "/" + std::to_string(c.share1) + " then " + std::to_string(c.access2) + "/" +
                 std::to_string(c.share2));
    HANDLE first = CreateFileW(path.c_str(), c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // OpenError closes the second handle again at once, so only the first is still open after this
    // line.
    EXPECT_EQ(OpenError(path, c.access2, c.share2, OPEN_EXISTING), c.second ? 0u : static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(first);
    // Read and write access with no sharing is the strictest request, so any record left over from
    // either handle would make it fail.
    EXPECT_EQ(OpenError(path, kRW, 0, OPEN_EXISTING), 0u);  // closing ends the sharing
  }

  // Deleting and renaming need the open handles to share deleting.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  SetLastError(0);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(path.c_str(), u"C:\\Windows\\Temp\\moved.bin"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  h = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  // The name disappears at once although h is still open. Only the name is removed: the read below
  // still gets the four bytes through the handle.
  EXPECT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  char buf[8];
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // the open handle keeps the data
  EXPECT_EQ(std::string(buf, n), "data");
  CloseHandle(h);
}

TEST(Create, DeleteOnClose) {
  TestMachine m;
  const std::u16string path = u"C:\\Windows\\Temp\\doc.tmp";
  // FILE_FLAG_DELETE_ON_CLOSE makes this handle count as one that deletes. Later opens must
  // therefore share deleting, and this handle shares it too so that others may do the same.
  HANDLE h = CreateFileW(path.c_str(), kRW, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "temp", 4, &n, nullptr));
  EXPECT_EQ(OpenError(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            static_cast<DWORD>(ERROR_SHARING_VIOLATION));  // the deleting handle needs FILE_SHARE_DELETE
  // Differs from the refused open above in sharing deleting as well, and that alone makes it
  // succeed.
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  // The reader closes first and the file must survive that. Deletion belongs to the handle that
  // was opened with the flag, not to just any handle on the file.
  CloseHandle(reader);
  EXPECT_TRUE(std::filesystem::exists(m.host("Windows/Temp/doc.tmp")));
  CloseHandle(h);
  EXPECT_FALSE(std::filesystem::exists(m.host("Windows/Temp/doc.tmp")));
}

TEST(Create, ReadWriteSeekAndSize) {
  TestMachine m;
  HANDLE h = CreateFileW(u"C:\\Windows\\Temp\\rw.bin", kRW, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // The pointer can be followed from here: the write left it at 10, this sets it to 3, reading
  // four bytes moves it to 7, two back gives 5, and one before the end of the ten bytes gives 9.
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  char buf[16] = {};
  EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "3456");
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
  SetLastError(0);
  // Eleven back from an end at 10 would be position -1, which is refused.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 9u);  // a failed seek leaves the pointer
  // The valid methods are 0 to 2, so 7 is a bad parameter and not a seek that fails.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // 64-bit positions through the high part.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 4, &high, FILE_BEGIN), 4u);
  EXPECT_EQ(high, 1);
  LARGE_INTEGER pos, dist;
  dist.QuadPart = 0;
  // A move of 0 from the current position only asks where the pointer is. Being far beyond the end
  // is allowed and does not make the file grow, as the read at offset 10 below still finds the end
  // there.
  EXPECT_TRUE(SetFilePointerEx(h, dist, &pos, FILE_CURRENT));
  EXPECT_EQ(pos.QuadPart, (1LL << 32) + 4);

  // Reading at and past the end succeeds with nothing read.
  dist.QuadPart = 10;
  EXPECT_TRUE(SetFilePointerEx(h, dist, nullptr, FILE_BEGIN));
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);

  // SetEndOfFile cuts at the current pointer, so the seek must come first. Here the file shrinks
  // from ten bytes to "012345".
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  EXPECT_TRUE(SetEndOfFile(h));
  // Starts at a value that cannot be right, so the check for 0 shows that the call really wrote
  // the high half.
  DWORD high2 = 99;
  EXPECT_EQ(GetFileSize(h, &high2), 6u);
  EXPECT_EQ(high2, 0u);
  LARGE_INTEGER size;
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 6);
  EXPECT_TRUE(FlushFileBuffers(h));

  // An OVERLAPPED gives the offset of one read and moves the pointer past it.
  OVERLAPPED ov = {};
  ov.Offset = 1;
  EXPECT_TRUE(ReadFile(h, buf, 3, &n, &ov));
  EXPECT_EQ(std::string(buf, n), "123");
  EXPECT_EQ(ov.InternalHigh, 3u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);
  // Past the end the two kinds of read differ. Without an OVERLAPPED the call succeeds with zero
  // bytes, with one it fails with ERROR_HANDLE_EOF, so a loop that reads to the end has to test
  // for the right one.
  ov.Offset = 100;
  SetLastError(0);
  EXPECT_FALSE(ReadFile(h, buf, 3, &n, &ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  CloseHandle(h);
  EXPECT_EQ(TestMachine::ReadFile(m.host("Windows/Temp/rw.bin")), "012345");

  // A read-only handle refuses writes, truncation and flushing.
  h = CreateFileW(u"C:\\Windows\\Temp\\rw.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SetLastError(0);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(h));
  EXPECT_FALSE(FlushFileBuffers(h));
  CloseHandle(h);
}

TEST(Create, TimesRoundTrip) {
  TestMachine m;
  HANDLE h = CreateFileW(u"C:\\Windows\\Temp\\t.bin", kRW, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME set;  // 2020-01-02 03:04:05.5 UTC
  // FILETIME counts units of 100 ns from 1601. Adding 11644473600 seconds moves the Unix time
  // 1577934245 to that origin, 10000000 turns seconds into units, and the 5000000 on top is the
  // half second. The two lines below split the 64-bit value into its halves.
  uint64_t ticks = (1577934245ULL + 11644473600ULL) * 10000000ULL + 5000000ULL;
  set.dwLowDateTime = static_cast<DWORD>(ticks);
  set.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  // The null pointers leave the creation and access times out of the call, so only the last write
  // time is set.
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
  FILETIME got{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  // Both halves must match exactly, so the half second has to survive being stored on the host.
  // The stat check below compares whole seconds only.
  EXPECT_EQ(got.dwLowDateTime, set.dwLowDateTime);
  EXPECT_EQ(got.dwHighDateTime, set.dwHighDateTime);
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat(m.host("Windows/Temp/t.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1577934245);
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The path is spelled in another case than at creation and still has to reach the same file. The
  // file was created with no attribute flags and reads back as ARCHIVE.
  EXPECT_TRUE(GetFileAttributesExW(u"C:\\WINDOWS\\temp\\T.BIN", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, set.dwLowDateTime);
  EXPECT_EQ(data.nFileSizeLow, 0u);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// ---- attributes ----

TEST(Attributes, ReadOnlyHiddenAndNormal) {
  TestMachine m;
  const std::u16string path = u"C:\\Windows\\Temp\\ro.txt";
  ASSERT_TRUE(WriteAll(path, "keep"));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));  // a new file
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // Setting attributes replaces the whole set instead of adding to it, so the ARCHIVE bit of the
  // new file is gone in the next check.
  EXPECT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

  // Read-only holds for this process too (even when it runs as root on the host).
  EXPECT_EQ(OpenError(path, GENERIC_WRITE, 0, OPEN_EXISTING), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(OpenError(path, GENERIC_WRITE, 0, CREATE_ALWAYS), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Read access alone does not get round the attribute: TRUNCATE_EXISTING would change the
  // content, so it is refused as well.
  EXPECT_EQ(OpenError(path, GENERIC_READ, 0, TRUNCATE_EXISTING), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(WriteAll(u"C:\\Windows\\Temp\\other.txt", "other"));
  // The calls run while the table is being filled, in the order of the rows. The refused move has
  // to leave other.txt in place for the copy after it.
  struct Refused {
    const char* what;
    BOOL ok;
  } refused[] = {
    {"delete", DeleteFileW(path.c_str())},
    {"replace by move", MoveFileExW(u"C:\\Windows\\Temp\\other.txt", path.c_str(), MOVEFILE_REPLACE_EXISTING)},
    {"replace by copy", CopyFileW(u"C:\\Windows\\Temp\\other.txt", path.c_str(), FALSE)},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(r.ok) << r.what;
  }
  SetLastError(0);
  // Deleted once more because the table keeps only the results, and the last error has to be read
  // straight after the call it belongs to.
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(TestMachine::ReadFile(m.host("Windows/Temp/ro.txt")), "keep");
  EXPECT_EQ(ReadAll(path), "keep");

  // NORMAL stands for no other attribute, so this clears READONLY and makes the file writable and
  // deletable again for the steps below.
  EXPECT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // Overwriting a hidden file needs FILE_ATTRIBUTE_HIDDEN again.
  EXPECT_EQ(OpenError(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Naming the hidden attribute again lets the overwrite through. ERROR_ALREADY_EXISTS is then the
  // success report of CREATE_ALWAYS over an existing file, as in OpenError.
  EXPECT_EQ(OpenError(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(DeleteFileW(path.c_str()));

  // Created read-only: the creating handle may still write.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "ro", 2, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));

  struct Missing {
    const char16_t* path;
    DWORD error;
  } missing[] = {
    {u"C:\\Windows\\Temp\\none", ERROR_FILE_NOT_FOUND},
    {u"C:\\Windows\\None\\x", ERROR_PATH_NOT_FOUND},
    {u"C:\\Windows\\Temp\\*.txt", ERROR_INVALID_NAME},
  };
  for (const auto& c : missing) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(c.path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), c.error) << N(c.path);
  }
}

// ---- the machine folder guard ----

TEST(MachineGuard, RefusedPathsAndCaseBlindOpen) {
  TestMachine m;
  // A path that climbs above the drive is refused, not cut off at the root, even when it first
  // passes through a real folder. Other drives and network shares count as missing paths, whereas
  // characters that a name cannot hold give ERROR_INVALID_NAME.
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {
    {u"C:\\..\\escape.txt", ERROR_PATH_NOT_FOUND},
    {u"C:\\Windows\\..\\..\\escape.txt", ERROR_PATH_NOT_FOUND},
    {u"D:\\escape.txt", ERROR_PATH_NOT_FOUND},
    {u"\\\\server\\share\\escape.txt", ERROR_PATH_NOT_FOUND},
    {u"C:\\Windows\\a<b.txt", ERROR_INVALID_NAME},
    {u"C:\\Windows\\a*b.txt", ERROR_INVALID_NAME},
    {u"C:\\Windows\\stream.txt:alt", ERROR_INVALID_NAME},
    {u"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // CREATE_ALWAYS with write access would make the file if the path got through, so each row
    // tests for more than a lookup error.
    EXPECT_EQ(OpenError(c.path, GENERIC_WRITE, 0, CREATE_ALWAYS), c.error) << N(c.path);
  }
  // One step above the machine folder is where the two climbing paths would have ended up on the
  // host.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m.root()).parent_path() / "escape.txt"));

  ASSERT_TRUE(TestMachine::WriteFile(m.host("Windows/System32/Spool/Drivers/KELV.DAT"), "model"));
  EXPECT_EQ(ReadAll(u"c:\\WINDOWS\\system32\\spool\\DRIVERS\\kelv.dat"), "model");
  // Forward slashes, "." and ".." are fine as long as the path stays inside the drive.
  EXPECT_EQ(ReadAll(u"C:/Windows/System32/./Spool/../Spool/Drivers/KELV.DAT"), "model");
  // Writing through another spelling reaches the same file, not a twin.
  ASSERT_TRUE(WriteAll(u"C:\\windows\\SYSTEM32\\spool\\drivers\\Kelv.Dat", "new"));
  EXPECT_EQ(TestMachine::ReadFile(m.host("Windows/System32/Spool/Drivers/KELV.DAT")), "new");
  // On a host that tells upper from lower case, a lookup that missed the existing spelling would
  // leave both KELV.DAT and Kelv.Dat here, and the count would be 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m.host("Windows/System32/Spool/Drivers")),
                          std::filesystem::directory_iterator()),
            1);
}

// A host folder outside the machine folder.
class OutsideFolder {
 public:
  OutsideFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelv-outside-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer it is given, which is why tmpl is a
    // modifiable string and holds the real path afterwards. If it fails, root_ stays empty.
    root_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~OutsideFolder() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }
  std::string host(const std::string& relative) const { return root_ + "/" + relative; }

 private:
  std::string root_;
};

TEST(MachineGuard, SymbolicLinksCannotLeaveTheMachine) {
  TestMachine m;
  OutsideFolder outside;  // another folder of the host, standing for everything outside
  ASSERT_TRUE(TestMachine::WriteFile(outside.host("secret.txt"), "secret"));
  std::filesystem::create_directories(m.host("Windows/Temp"));
  // Three ways out are laid: a link to a file, a link to a folder, and a link whose target does
  // not exist. The last matters because the host would create the missing target outside when such
  // a link is opened for creation.
  std::filesystem::create_symlink(outside.host("secret.txt"), m.host("Windows/Temp/link.txt"));
  std::filesystem::create_directory_symlink(outside.root(), m.host("Windows/Temp/outdir"));
  std::filesystem::create_symlink(outside.host("planted.txt"), m.host("Windows/Temp/dangling.txt"));
  // A link inside the machine to a file inside it is fine.
  ASSERT_TRUE(TestMachine::WriteFile(m.host("ProgramData/inside.txt"), "inside"));
  std::filesystem::create_symlink(m.host("ProgramData/inside.txt"), m.host("Windows/Temp/good.txt"));

  // The rows cover reading, overwriting and creating, both directly through a link and through a
  // linked folder in the middle of the path. All give ERROR_ACCESS_DENIED, including the link
  // without a target, which is not reported as a missing file.
  struct Case {
    const char16_t* path;
    DWORD access;
    DWORD disposition;
  } cases[] = {
    {u"C:\\Windows\\Temp\\link.txt", GENERIC_READ, OPEN_EXISTING},
    {u"C:\\Windows\\Temp\\link.txt", GENERIC_WRITE, CREATE_ALWAYS},
    {u"C:\\Windows\\Temp\\outdir\\secret.txt", GENERIC_READ, OPEN_EXISTING},
    {u"C:\\Windows\\Temp\\outdir\\new.txt", GENERIC_WRITE, CREATE_NEW},
    {u"C:\\Windows\\Temp\\dangling.txt", GENERIC_WRITE, CREATE_ALWAYS},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenError(c.path, c.access, 0, c.disposition), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << N(c.path);
  }
  SetLastError(0);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\Temp\\link.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  WIN32_FIND_DATAW fd;
  EXPECT_EQ(FindFirstFileW(u"C:\\Windows\\Temp\\outdir\\*", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The destination is an ordinary free name inside the machine, so the refusal can only come from
  // the source link.
  EXPECT_FALSE(CopyFileW(u"C:\\Windows\\Temp\\link.txt", u"C:\\Windows\\Temp\\copy.txt", FALSE));
  EXPECT_FALSE(SetFileAttributesW(u"C:\\Windows\\Temp\\link.txt", FILE_ATTRIBUTE_READONLY));

  // Nothing outside was read into the machine, changed or created.
  EXPECT_FALSE(std::filesystem::exists(m.host("Windows/Temp/copy.txt")));
  EXPECT_EQ(TestMachine::ReadFile(outside.host("secret.txt")), "secret");
  EXPECT_FALSE(std::filesystem::exists(outside.host("new.txt")));
  EXPECT_FALSE(std::filesystem::exists(outside.host("planted.txt")));
  struct stat st;
  ASSERT_EQ(stat(outside.host("secret.txt").c_str(), &st), 0);
  // Had the read-only attribute been applied through the link, the outside file would have lost
  // its owner's write permission.
  EXPECT_TRUE(st.st_mode & S_IWUSR);

  EXPECT_EQ(ReadAll(u"C:\\Windows\\Temp\\good.txt"), "inside");
  // Deleting a link removes the link itself, never what it points at.
  EXPECT_TRUE(DeleteFileW(u"C:\\Windows\\Temp\\link.txt"));
  EXPECT_EQ(TestMachine::ReadFile(outside.host("secret.txt")), "secret");
}

// A file that another process renames into place while its path is being resolved is a file, not a
// link whose target is missing: resolving it never fails with ERROR_ACCESS_DENIED. (A profile or
// registry writer's first change used to fail this way now and then.)
TEST(MachineGuard, AFileAppearingDuringResolutionIsNoDanglingLink) {
  TestMachine m;
  const std::string dir = m.host("ProgramData/");
  std::atomic<bool> stop{false};
  // The loop writes under a side name, renames it to flip.ini and removes it again, so the name
  // keeps appearing as a finished file and vanishing. The thread uses stop and dir by reference,
  // so it has to be joined before they go out of scope.
  std::thread other([&] {
    while (!stop) {
      TestMachine::WriteFile(dir + ".flip.new", "x");
      rename((dir + ".flip.new").c_str(), (dir + "flip.ini").c_str());
      unlink((dir + "flip.ini").c_str());
    }
  });
  int denied = 0, unexpected = 0;
  // The failure depends on timing, so the lookup is repeated many times and the outcomes are only
  // counted. Finding the file and ERROR_FILE_NOT_FOUND are both right answers, depending on the
  // moment.
  for (int i = 0; i < 5000; ++i) {
    SetLastError(0);
    if (GetFileAttributesW(u"C:\\ProgramData\\flip.ini") != INVALID_FILE_ATTRIBUTES) continue;
    DWORD e = GetLastError();
    if (e == ERROR_ACCESS_DENIED) ++denied;
    else if (e != ERROR_FILE_NOT_FOUND) ++unexpected;
  }
  // The flag must be set before join, or the other thread would never end and join would wait for
  // ever.
  stop = true;
  other.join();
  EXPECT_EQ(denied, 0);
  EXPECT_EQ(unexpected, 0);
}

// ---- listing ----

std::vector<std::string> List(const std::u16string& pattern, DWORD* error = nullptr) {
  // The names keep the order in which the calls deliver them. If nothing can be found the list is
  // empty and the optional error receives the reason; after a complete listing it receives 0.
  std::vector<std::string> names;
  WIN32_FIND_DATAW fd;
  SetLastError(0);
  HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return names;
  }
  // FindFirstFileW has already filled fd with the first entry, so the name is stored before the
  // next one is asked for.
  do names.push_back(N(fd.cFileName));
  while (FindNextFileW(h, &fd));
  // The loop stops on any failure of FindNextFileW, so this check tells a finished listing from
  // one that broke off.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  if (error) *error = 0;
  return names;
}

TEST(FindFile, WildcardsAreCaseBlind) {
  TestMachine m;
  for (const char* f : {"a.txt", "B.TXT", "abc.ini", "readme", "a.txt.bak"})
    ASSERT_TRUE(TestMachine::WriteFile(m.host(std::string("ProgramData/list/") + f), "12345"));
  std::filesystem::create_directories(m.host("ProgramData/list/sub"));
  using V = std::vector<std::string>;
  // The lists are compared as vectors, so order counts: "." and ".." first, then the names sorted
  // without regard to case, which puts B.TXT after abc.ini.
  struct Case {
    const char16_t* pattern;
    V names;
  } cases[] = {
    {u"C:\\ProgramData\\list\\*", {".", "..", "a.txt", "a.txt.bak", "abc.ini", "B.TXT", "readme", "sub"}},
    {u"C:\\ProgramData\\list\\*.*", {".", "..", "a.txt", "a.txt.bak", "abc.ini", "B.TXT", "readme", "sub"}},
    {u"C:\\ProgramData\\list\\*.txt", {"a.txt", "B.TXT"}},
    {u"C:\\PROGRAMDATA\\LIST\\?.TXT", {"a.txt", "B.TXT"}},
    {u"C:\\ProgramData\\list\\a*", {"a.txt", "a.txt.bak", "abc.ini"}},
    {u"C:\\ProgramData\\list\\*t*.*", {"a.txt", "a.txt.bak", "B.TXT"}},
    {u"C:\\ProgramData\\list\\readme.*", {"readme"}},
    {u"C:\\ProgramData\\list\\ABC.INI", {"abc.ini"}},
    {u"C:\\ProgramData\\list", {"list"}},
  };
  for (const auto& c : cases) {
    // A pattern ending in ".*" also matches names without a dot, so "*.*" finds sub and "readme.*"
    // finds readme. "*.txt" must match to the end of the name and leaves out a.txt.bak. A path
    // without wildcards gives the one entry it names, even when that is a folder.
    EXPECT_EQ(List(c.pattern), c.names) << N(c.pattern);
  }
  DWORD error;
  EXPECT_TRUE(List(u"C:\\ProgramData\\list\\*.zzz", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(List(u"C:\\ProgramData\\none\\*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // With a trailing backslash there is no name left to look for, so the folder is neither listed
  // nor found itself.
  EXPECT_TRUE(List(u"C:\\ProgramData\\list\\", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The root of the drive has no "." or "..".
  V root = List(u"C:\\*");
  // Compared as a set, so the order is left open, but nothing else may be in the root.
  EXPECT_EQ(std::set<std::string>(root.begin(), root.end()), (std::set<std::string>{"ProgramData", "Users", "Windows"}));

  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(u"C:\\ProgramData\\list\\s*", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(std::u16string(fd.cAlternateFileName), u"");
  EXPECT_TRUE(FindClose(h));
  h = FindFirstFileW(u"C:\\ProgramData\\list\\readme", &fd);
  EXPECT_EQ(fd.nFileSizeLow, 5u);
  EXPECT_EQ(fd.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  SetLastError(0);
  EXPECT_FALSE(ReadFile(h, nullptr, 0, nullptr, nullptr));  // a find handle is no file handle
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(FindClose(h));
  // The first close ended the handle, so closing it again has to fail.
  EXPECT_FALSE(FindClose(h));
}

// ---- copying, moving, deleting ----

TEST(CopyMove, CopyKeepsContentTimeAndAttributes) {
  TestMachine m;
  ASSERT_TRUE(WriteAll(u"C:\\ProgramData\\src.dll", "library"));
  // The time is set through a handle with write access, so this has to happen before the file is
  // made read-only below; afterwards the open would be refused.
  HANDLE h = CreateFileW(u"C:\\ProgramData\\src.dll", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME old;
  uint64_t ticks = (1500000000ULL + 11644473600ULL) * 10000000ULL;
  old.dwLowDateTime = static_cast<DWORD>(ticks);
  old.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
  SetFileAttributesW(u"C:\\ProgramData\\src.dll", FILE_ATTRIBUTE_READONLY);

  EXPECT_TRUE(CopyFileW(u"C:\\ProgramData\\src.dll", u"C:\\Windows\\dst.dll", TRUE));
  EXPECT_EQ(ReadAll(u"C:\\Windows\\dst.dll"), "library");
  // READONLY without ARCHIVE shows that the copy takes over the attributes of the source as they
  // are, instead of starting with those of a new file.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\dst.dll"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Windows\\dst.dll", GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);

  // The first two rows rely on the read-only dst.dll made by the copy above. They differ only in
  // failIfExists, which shows that an existing target is reported before its read-only attribute
  // is looked at.
  struct Case {
    const char16_t* from;
    const char16_t* to;
    BOOL failIfExists;
    DWORD error;
  } cases[] = {
    {u"C:\\ProgramData\\src.dll", u"C:\\Windows\\dst.dll", TRUE, ERROR_FILE_EXISTS},
    {u"C:\\ProgramData\\src.dll", u"C:\\Windows\\dst.dll", FALSE, ERROR_ACCESS_DENIED},  // target read-only
    {u"C:\\ProgramData\\none.dll", u"C:\\Windows\\x.dll", FALSE, ERROR_FILE_NOT_FOUND},
    {u"C:\\ProgramData\\src.dll", u"C:\\Windows\\None\\x.dll", FALSE, ERROR_PATH_NOT_FOUND},
    {u"C:\\ProgramData", u"C:\\Windows\\x.dll", FALSE, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(c.from, c.to, c.failIfExists)) << N(c.to);
    EXPECT_EQ(GetLastError(), c.error) << N(c.from) << " -> " << N(c.to);
  }
  // No temporary file is left behind by the failures.
  EXPECT_EQ(List(u"C:\\Windows\\*.dll*"), std::vector<std::string>{"dst.dll"});
  // The pattern above would catch a leftover name with something added after ".dll", and this one
  // catches names that begin with a dot.
  EXPECT_EQ(List(u"C:\\Windows\\.*"), (std::vector<std::string>{".", ".."}));
}

TEST(CopyMove, MoveReplaceAndRename) {
  TestMachine m;
  ASSERT_TRUE(WriteAll(u"C:\\ProgramData\\a.tmp", "A"));
  ASSERT_TRUE(WriteAll(u"C:\\ProgramData\\b.dll", "B"));
  SetLastError(0);
  // The target is spelled in another case than b.dll on disk and still counts as existing.
  EXPECT_FALSE(MoveFileW(u"C:\\ProgramData\\a.tmp", u"C:\\ProgramData\\B.DLL"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(MoveFileExW(u"C:\\ProgramData\\a.tmp", u"C:\\ProgramData\\b.dll", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExW(u"C:\\ProgramData\\a.tmp", u"C:\\ProgramData\\b.dll",
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadAll(u"C:\\ProgramData\\b.dll"), "A");
  EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData\\a.tmp"), INVALID_FILE_ATTRIBUTES);

  SetLastError(0);
  // The replacing move took a.tmp away, so it now serves as the missing source. In the next call
  // the source exists and the folder of the target is what is missing.
  EXPECT_FALSE(MoveFileW(u"C:\\ProgramData\\a.tmp", u"C:\\ProgramData\\c.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileW(u"C:\\ProgramData\\b.dll", u"C:\\ProgramData\\None\\c.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // A change of case only renames (the host would otherwise see two names).
  EXPECT_TRUE(MoveFileW(u"C:\\ProgramData\\b.dll", u"C:\\ProgramData\\B.Dll"));
  EXPECT_EQ(List(u"C:\\ProgramData\\b*"), std::vector<std::string>{"B.Dll"});

  // Folders move too.
  EXPECT_TRUE(CreateDirectoryW(u"C:\\ProgramData\\dir1", nullptr));
  EXPECT_TRUE(MoveFileW(u"C:\\ProgramData\\dir1", u"C:\\ProgramData\\dir2"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData\\dir2"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  SetLastError(0);
  // DeleteFileW removes files only, so a folder is refused with ERROR_ACCESS_DENIED even when it
  // is empty.
  EXPECT_FALSE(DeleteFileW(u"C:\\ProgramData\\dir2"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(u"C:\\ProgramData\\none"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteFileW(u"C:\\ProgramData\\none\\x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(CopyMove, DelayedMoveIsRecordedAsWindowsDoes) {
  TestMachine m;
  // Neither file has been created. A delayed move succeeds because it only records the request,
  // and the last check of the test confirms that no target appeared.
  EXPECT_TRUE(MoveFileExW(u"C:\\Windows\\Temp\\new.tmp", u"C:\\Windows\\System32\\proc.dll",
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  // A null target asks for deletion at the next start and is recorded as an empty string in second
  // place.
  EXPECT_TRUE(MoveFileExW(u"C:\\Windows\\Temp\\old.tmp", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  WCHAR buf[256];
  // The size goes in and comes back in bytes, not characters, which is why it is halved before the
  // comparison.
  DWORD type, size = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(key, u"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  std::u16string expected = u"\\??\\C:\\Windows\\Temp\\new.tmp";
  // The zeros are added one at a time because a literal assigned to the string would end at the
  // first zero inside it.
  expected += u'\0';
  expected += u"!\\??\\C:\\Windows\\System32\\proc.dll";
  expected += u'\0';
  expected += u"\\??\\C:\\Windows\\Temp\\old.tmp";
  expected += u'\0';
  expected += u'\0';
  expected += u'\0';
  // Built with an explicit length, since the text holds zeros and would otherwise stop at the
  // first one.
  EXPECT_EQ(std::u16string(buf, size / 2), expected);
  EXPECT_FALSE(std::filesystem::exists(m.host("Windows/System32/proc.dll")));
}

// ---- paths ----

TEST(Paths, FullPathNames) {
  TestMachine m;
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Windows\\System32"));
  // The result is worked out from the text and the current directory: C:\a\b need not exist, and
  // wildcards pass through unchanged. A path that ends in a backslash has no file part.
  struct Case {
    const char16_t* in;
    const char16_t* out;
    const char16_t* filePart;  // nullptr: none
  } cases[] = {
    {u"kelv.ini", u"C:\\Windows\\System32\\kelv.ini", u"kelv.ini"},
    {u"..\\win.ini", u"C:\\Windows\\win.ini", u"win.ini"},
    {u"C:\\a\\b\\", u"C:\\a\\b\\", nullptr},
    {u"C:\\", u"C:\\", nullptr},
    {u"\\ProgramData\\x.txt", u"C:\\ProgramData\\x.txt", u"x.txt"},
    {u"spool\\*.dat", u"C:\\Windows\\System32\\spool\\*.dat", u"*.dat"},
    {u"C:/a/./b/../c.txt", u"C:\\a\\c.txt", u"c.txt"},
  };
  for (const auto& c : cases) {
    WCHAR buf[MAX_PATH];
    // Starts as a value that is neither null nor a usable address, so the call has to set the
    // pointer in one case and clear it in the other.
    LPWSTR part = reinterpret_cast<LPWSTR>(1);
    std::u16string want(c.out);
    EXPECT_EQ(GetFullPathNameW(c.in, MAX_PATH, buf, &part), want.size()) << N(c.in);
    EXPECT_EQ(std::u16string(buf), want);
    if (c.filePart) {
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(std::u16string(part), c.filePart);
    } else {
      EXPECT_EQ(part, nullptr);
    }
    // A buffer of exactly the text's length lacks room for the terminator, so the size needed
    // comes back, one more than the length returned on success.
    EXPECT_EQ(GetFullPathNameW(c.in, static_cast<DWORD>(want.size()), buf, nullptr), want.size() + 1);
  }
  SetCurrentDirectoryW(u"C:\\");
}

TEST(Paths, TempFileNamesAndFreeSpace) {
  TestMachine m;
  WCHAR name[MAX_PATH];
  // The number 0 asks the call to pick a number itself and to create the file. Only the first
  // three characters of the prefix are used, so "KELV" gives a name starting with KEL.
  UINT first = GetTempFileNameW(u"C:\\Windows\\Temp", u"KELV", 0, name);
  ASSERT_NE(first, 0u);
  std::u16string n1(name);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(n1.rfind(u"C:\\Windows\\Temp\\KEL", 0), 0u);
  EXPECT_EQ(n1.substr(n1.size() - 4), u".TMP");
  EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // created
  // The first file still exists, so a different number has to be chosen. The folder may be given
  // with or without a trailing backslash.
  UINT second = GetTempFileNameW(u"C:\\Windows\\Temp\\", u"KELV", 0, name);
  EXPECT_NE(second, first);
  // A number given by the caller is used as it is, written in hexadecimal without padding: 0x1F
  // with the prefix "ab" gives ab1F.TMP.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Windows\\Temp", u"ab", 0x1F, name), 0x1Fu);
  EXPECT_EQ(std::u16string(name), u"C:\\Windows\\Temp\\ab1F.TMP");
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing

  ULARGE_INTEGER avail, total, free;
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"C:\\Windows\\Temp", &avail, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(avail.QuadPart, total.QuadPart);
  SetLastError(0);
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\None", &avail, &total, &free));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
