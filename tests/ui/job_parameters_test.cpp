// The texts the document events hand on to the spooler job and the add-ons: the escaped values
// of the job parameters and the pieces they make (hostile names stay one value of one piece),
// the header-stamp text and the credentials, which are refused rather than cut.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "events/job_info_addons.h"
#include "events/job_parameters.h"

namespace {

std::u16string Escaped(const std::u16string& name, BOOL controls = FALSE, int limit = kJobNameParameterChars) {
  std::u16string out(static_cast<size_t>(limit) + 1, u'\0');
  const int n = EscapeJobParameterValue(name.c_str(), static_cast<int>(name.size()), controls, out.data(), limit);
  EXPECT_EQ(out[static_cast<size_t>(n)], u'\0');
  return out.substr(0, static_cast<size_t>(n));
}

TEST(JobParameters, JobNameIsEscapedWithinEightyCharacters) {
  struct Case {
    std::u16string name;
    std::u16string escaped;
  };
  const std::u16string seventyEight(78, u'n');
  const Case cases[] = {
      {u"a b=c", u"a\\2b\\3c"},
      {u"x\\y\tz;", u"x\\0y\\1z\\4"},
      {u"plain", u"plain"},
      // 78 characters and a blank: the pair would pass 80, so nothing after the 79th character.
      {seventyEight + u"m ", seventyEight + u"m"},
      {seventyEight + u"m" + u"xyz", seventyEight + u"mx"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.name), c.escaped) << std::string(c.name.begin(), c.name.end());
}

TEST(JobParameters, PiecesAreBuiltInFrontOfOrAfterTheOldParameters) {
  WCHAR out[kJobParametersCch];
  BuildJobNameParameters(u"a\\2b\\3c", u"OLD=1;", out);
  EXPECT_EQ(std::u16string(out), u"JOBNAME=a\\2b\\3c;OLD=1;");
  BuildJobNameParameters(u"n", nullptr, out);
  EXPECT_EQ(std::u16string(out), u"JOBNAME=n;");

  ASSERT_TRUE(BuildJobInfoWmkParameters(u"A=1;", TRUE, out));
  EXPECT_EQ(std::u16string(out), u"A=1;JOBINFOWMK=1;");
  ASSERT_TRUE(BuildJobInfoWmkParameters(nullptr, FALSE, out));
  EXPECT_EQ(std::u16string(out), u"JOBINFOWMK=0;");
  // An old text that leaves no room for the piece: nothing is cut, the piece is not added.
  const std::u16string full(kJobParametersCch - 5, u'p');
  EXPECT_FALSE(BuildJobInfoWmkParameters(full.c_str(), TRUE, out));

  BuildAppNameParameters(u"Editor", u"JOBINFOWMK=1;", out);
  EXPECT_EQ(std::u16string(out), u"APPNAME=Editor;JOBINFOWMK=1;");
  // The whole text never passes its room; an old text too long to follow is left out whole.
  BuildAppNameParameters(u"Editor", full.c_str(), out);
  EXPECT_EQ(std::u16string(out), u"APPNAME=Editor;");
  BuildJobNameParameters(u"n", full.c_str(), out);
  EXPECT_EQ(std::u16string(out).size(), static_cast<size_t>(kJobParametersCch - 1));
}

// An application's name full of separators, quotes and control characters stays one value: the
// parameter text has exactly the pieces it had plus APPNAME.
TEST(JobParameters, HostileApplicationNamesCannotAddAPiece) {
  const std::u16string hostile = u"ed;JOBNAME=evil;x=\"\r\n\x1b%-12345X\t\\";
  const std::u16string escaped = Escaped(hostile, TRUE, kJobParametersCch - 1);
  EXPECT_EQ(escaped.find_first_of(u";= \t\r\n\x1b"), std::u16string::npos) << std::string(escaped.begin(), escaped.end());
  WCHAR out[kJobParametersCch];
  BuildAppNameParameters(escaped.c_str(), u"JOBINFOWMK=1;", out);
  const std::u16string text(out);
  size_t pieces = 0, equals = 0;
  for (char16_t c : text) pieces += c == u';', equals += c == u'=';
  EXPECT_EQ(pieces, 2u);
  EXPECT_EQ(equals, 2u);
  EXPECT_EQ(text.rfind(u"APPNAME=ed\\4JOBNAME\\3evil\\4x\\3\"\\2\\2\\2%-12345X\\1\\0;", 0), 0u)
      << std::string(text.begin(), text.end());
}

TEST(JobParameters, DatatypeWords) {
  EXPECT_TRUE(IsRawDatatype(u"RAW"));
  EXPECT_TRUE(IsRawDatatype(u"raw"));
  EXPECT_FALSE(IsRawDatatype(u"RAW [FF appended]"));
  EXPECT_FALSE(IsRawDatatype(nullptr));
  EXPECT_TRUE(IsEmfDatatype(u"NT EMF 1.008"));
  EXPECT_TRUE(IsEmfDatatype(u"nt emf 1.003"));
  EXPECT_FALSE(IsEmfDatatype(u"NT EM"));
  EXPECT_FALSE(IsEmfDatatype(u"TEXT"));
}

// The header-stamp text: the pieces the flags ask for, a trailing blank dropped, never more than
// 63 characters however long the user's and the document's names are.
TEST(JobStampText, PiecesInOrderAndBoundedByTheField) {
  // The submission time is UTC; the stamp shows local time, which is UTC on this machine.
  JOB_INFO_1W job{};
  const std::u16string user = u"alice";
  const std::u16string document = u"report.txt";
  job.pUserName = const_cast<LPWSTR>(user.c_str());
  job.pDocument = const_cast<LPWSTR>(document.c_str());
  job.Submitted = SYSTEMTIME{2026, 12, 6, 19, 8, 5, 9, 0};
  SYSTEMTIME local = job.Submitted;
  FILETIME utc, here;
  ASSERT_TRUE(SystemTimeToFileTime(&job.Submitted, &utc) && FileTimeToLocalFileTime(&utc, &here) &&
              FileTimeToSystemTime(&here, &local));
  WCHAR date[16], time[16];
  wsprintfW(date, u"%04d/%02d/%02d", local.wYear, local.wMonth, local.wDay);
  wsprintfW(time, u"%02d:%02d:%02d", local.wHour, local.wMinute, local.wSecond);

  struct Case {
    WORD flags;
    std::u16string text;
  };
  const Case cases[] = {
      {kStampTextUser | kStampTextDate, u"alice " + std::u16string(date)},
      {kStampTextUser | kStampTextDocument | kStampTextDate | kStampTextTime,
       u"alice report.txt " + std::u16string(date) + u" " + time},
      {kStampTextDocument, u"report.txt"},
      {0, u""},
  };
  for (const Case& c : cases) {
    WCHAR out[kStampTextCch + 8];
    for (WCHAR& ch : out) ch = u'#';
    BuildJobStampText(&job, out, c.flags);
    EXPECT_EQ(std::u16string(out), c.text) << c.flags;
    for (int i = static_cast<int>(c.text.size()); i < kStampTextCch; ++i) EXPECT_EQ(out[i], 0);
    EXPECT_EQ(out[kStampTextCch], u'#') << "written past the field";
  }

  const std::u16string longUser(300, u'u');
  job.pUserName = const_cast<LPWSTR>(longUser.c_str());
  WCHAR out[kStampTextCch + 8];
  for (WCHAR& ch : out) ch = u'#';
  BuildJobStampText(&job, out, kStampTextUser | kStampTextDocument | kStampTextDate);
  EXPECT_EQ(std::u16string(out), std::u16string(kStampTextCch - 1, u'u'));
  EXPECT_EQ(out[kStampTextCch], u'#') << "written past the field";
}

TEST(Credentials, TooLongForThePrinterAreRefusedNotCut) {
  struct Case {
    std::u16string text;
    bool fits;
    std::string ansi;
  };
  const Case cases[] = {
      {u"", true, ""},
      {std::u16string(63, u'a'), true, std::string(63, 'a')},
      {std::u16string(64, u'a'), false, ""},
      {u"pa\u00DFwort", true, "pa\xDFwort"},
      // 62 characters and one that takes two bytes in no ANSI form: still one byte in 1252.
      {std::u16string(62, u'a') + u"\u00E9", true, std::string(62, 'a') + "\xE9"},
  };
  for (const Case& c : cases) {
    CHAR out[kAuthTextBytes];
    EXPECT_EQ(CredentialToAnsi(c.text.c_str(), 256, out) != FALSE, c.fits) << c.text.size();
    EXPECT_EQ(std::string(out), c.ansi);
  }
}

}  // namespace
