// The platform's security and identity calls, print processors and global atoms: access lists
// merged from explicit entries, the rights of open files read back from what was recorded, the
// caller's names, and the spooler's list of print processors.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <winspool.h>

#include "advapi/security.h"
#include "spooler/spooler.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

// Each test builds its own TestMachine first, then makes ordinary Windows calls and checks both
// the results and the error codes. Files placed through the machine's host paths are the ones the
// calls see under C:, so a test can create the file a call needs just before making it. Steps
// within a test build on each other: access lists, installed print processors and atom use counts
// carry over from one check to the next, so reordering lines changes the expected numbers. The
// helpers below build SIDs and access entries, and turn wide results into plain text, with '?' for
// non-ASCII, so that failures print readably.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Builds S-1-authority-a or S-1-authority-a-b, where count says how many of a and b are used: (5,
// 2, 32, 545) gives S-1-5-32-545. The caller must release the result with FreeSid.
PSID WellKnown(BYTE authority, DWORD count, DWORD a, DWORD b = 0) {
  SID_IDENTIFIER_AUTHORITY id = {{0, 0, 0, 0, 0, authority}};
  PSID sid = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&id, static_cast<BYTE>(count), a, b, 0, 0, 0, 0, 0, 0, &sid));
  return sid;
}

// The entry stores the SID pointer itself in ptstrName, so the SID must stay allocated while the
// entry is in use. Zeroed fields mean no inheritance flags.
EXPLICIT_ACCESS_W Entry(PSID sid, DWORD rights, ACCESS_MODE mode) {
  EXPLICIT_ACCESS_W e{};
  e.grfAccessPermissions = rights;
  e.grfAccessMode = mode;
  e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  e.Trustee.ptstrName = static_cast<LPWSTR>(sid);
  return e;
}

TEST(SecurityCalls, ExplicitEntriesMergeAndTheRecordAnswersLaterReads) {
  TestMachine machine;
  ASSERT_TRUE(TestMachine::WriteFile(machine.host("ProgramData/f.txt"), "x"));
  PSID everyone = WellKnown(1, 1, 0);
  PSID users = WellKnown(5, 2, 32, 545);

  // READ_CONTROL is the right needed to read the access list through this handle, and WRITE_DAC
  // the right to replace it.
  HANDLE file = CreateFileW(u"C:\\ProgramData\\f.txt", GENERIC_READ | READ_CONTROL | WRITE_DAC, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd), 0u);
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 3);  // what every object inherits from the root of C:

  // SET replaces the trustee's entries, DENY goes first, REVOKE removes.
  EXPLICIT_ACCESS_W entries[] = {Entry(everyone, GENERIC_READ, SET_ACCESS), Entry(everyone, GENERIC_WRITE, SET_ACCESS),
                                 Entry(users, GENERIC_WRITE, DENY_ACCESS)};
  PACL merged = nullptr;
  // Starting from 3 entries, the second SET for everyone replaces the first, leaving one allow,
  // and the deny for users adds another: 3 + 1 + 1 = 5.
  ASSERT_EQ(SetEntriesInAclW(3, entries, dacl, &merged), 0u);
  ASSERT_EQ(SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, merged, nullptr), 0u);
  LocalFree(merged);
  // dacl points into sd, so sd can be freed only once the merge has read the old list.
  LocalFree(sd);

  sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd), 0u);
  EXPECT_EQ(dacl->AceCount, 5);
  EXPLICIT_ACCESS_W revoke = Entry(everyone, 0, REVOKE_ACCESS);
  ASSERT_EQ(SetEntriesInAclW(1, &revoke, dacl, &merged), 0u);
  // This merge is never written back to the file; it only shows that revoking everyone takes 5
  // entries to 4.
  EXPECT_EQ(merged->AceCount, 4);
  LocalFree(merged);
  LocalFree(sd);
  CloseHandle(file);

  std::vector<platform::SecurityCallRecord> calls = platform::ReadSecurityCalls();
  // The record holds get, set, get. The SetEntriesInAclW calls work on memory alone and add
  // nothing, which puts the set at index 1.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(Narrow(calls[1].call), "SetSecurityInfo");
  EXPECT_EQ(Narrow(calls[1].path), "C:\\ProgramData\\f.txt");
  // Order matters here: the deny comes first, the three inherited (ID) entries keep their places,
  // and the new allow is last. Denying users leaves their inherited allow in the list.
  EXPECT_EQ(Narrow(calls[1].descriptor),
            "D:(D;;0x40000000;;;S-1-5-32-545)(A;ID;0x1f01ff;;;S-1-5-18)(A;ID;0x1f01ff;;;S-1-5-32-544)"
            "(A;ID;0x1200a9;;;S-1-5-32-545)(A;;0x40000000;;;S-1-1-0)");
  // A trustee by name is not looked up here.
  EXPLICIT_ACCESS_W byName = Entry(everyone, GENERIC_READ, SET_ACCESS);
  byName.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  EXPECT_EQ(SetEntriesInAclW(1, &byName, nullptr, &merged), static_cast<DWORD>(ERROR_NONE_MAPPED));
  FreeSid(everyone);
  FreeSid(users);
}

TEST(SecurityCalls, CallerNamesFollowTheBufferProtocol) {
  TestMachine machine;
  DWORD size = 0;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<WCHAR> user(size);
  EXPECT_TRUE(GetUserNameW(user.data(), &size));
  // On success the user name's size counts the terminating null, unlike the computer name's length
  // below, which is 8 for eight letters.
  EXPECT_EQ(size, std::u16string(user.data()).size() + 1);
  WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = 1;
  EXPECT_FALSE(GetComputerNameW(computer, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  length = MAX_COMPUTERNAME_LENGTH + 1;
  EXPECT_TRUE(GetComputerNameW(computer, &length));
  EXPECT_EQ(Narrow(computer), "KELVHOST");
  EXPECT_EQ(length, 8u);
}

TEST(SecurityCalls, PrintProcessorsAndGlobalAtoms) {
  TestMachine machine;
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
  EXPECT_EQ(Narrow(folder), "C:\\Windows\\System32\\spool\\prtprocs\\x64");
  {
    platform::spooler::ScopedCallerRole user(platform::spooler::CallerRole::kUser);
    // P.dll does not exist yet, so getting access denied rather than file not found shows that the
    // role is checked before the file.
    EXPECT_FALSE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"P.dll"), const_cast<LPWSTR>(u"P")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  platform::spooler::ScopedCallerRole admin(platform::spooler::CallerRole::kAdministrator);
  EXPECT_FALSE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"P.dll"), const_cast<LPWSTR>(u"P")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"..\\P.dll"), const_cast<LPWSTR>(u"P")));
  ASSERT_TRUE(TestMachine::WriteFile(machine.host("Windows/System32/spool/prtprocs/x64/P.dll"), "p"));
  EXPECT_TRUE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"P.dll"), const_cast<LPWSTR>(u"P")));
  // Only the case of the name differs, so names are compared without regard to case.
  EXPECT_FALSE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(u"P.dll"), const_cast<LPWSTR>(u"p")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED));
  DWORD count = 0;
  // A call with no buffer reports the bytes needed, which sizes the list for the second call.
  EnumPrintProcessorsW(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> list(needed);
  ASSERT_TRUE(EnumPrintProcessorsW(nullptr, nullptr, 1, list.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  // The names are reached through pointers in the entries, so list must outlive their use. Index 1
  // is P, after the one processor that was already present.
  EXPECT_EQ(Narrow(reinterpret_cast<PRINTPROCESSOR_INFO_1W*>(list.data())[1].pName), "P");

  const ATOM atom = GlobalAddAtomW(u"TESSPR3");
  EXPECT_GE(atom, 0xC000);
  // Adding the same name in another case returns the same atom and raises its use count to 2.
  // Finding it adds no use, so two deletes remove it.
  EXPECT_EQ(GlobalAddAtomW(u"tesspr3"), atom);
  EXPECT_EQ(GlobalFindAtomW(u"TessPr3"), atom);
  GlobalDeleteAtom(atom);
  EXPECT_EQ(GlobalFindAtomW(u"TESSPR3"), atom);  // one use is left
  GlobalDeleteAtom(atom);
  EXPECT_EQ(GlobalFindAtomW(u"TESSPR3"), 0);
  EXPECT_EQ(GlobalAddAtomW(u""), 0);
}

}  // namespace
