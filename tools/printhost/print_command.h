// `printhost print`: one job through a printer device context of the installed driver, page by
// page, its bytes written to a host file.
#pragma once

#include <string>

#include "host_layout.h"
#include "job_settings.h"
#include "text_document.h"

namespace printhost {

struct PrintRequest {
  std::u16string printer;   // empty: the first model the installed driver names
  int pages = 0;            // blank pages (the test page is one)
  bool testPage = false;
  std::string image;        // host path of a PNG or JPEG image printed on one page, fitted to it
  std::string textFile;     // host path of a UTF-8 text file printed in pages
  TextDocument text;        // its font and size (the text is read by RunPrint)
  std::string output;       // host path
  std::u16string title;     // the document's name (DOCINFO); empty: a name of printhost's own
  JobSettings settings;
};

// The job data that the printer-interface library's document events hand the renderer at the
// first page (job-data escapes): while the installed library has no document events, printhost
// sends them itself before the first page, as those events would: the document title, the name
// of a stored job and the system version.
//
// True when the whole job was printed and FILE written; otherwise false with the reason in
// *error, and FILE left as it was.
bool RunPrint(const HostLayout& layout, const PrintRequest& request, std::string* error);

}  // namespace printhost
