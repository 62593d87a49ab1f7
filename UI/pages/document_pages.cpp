// The pages of the document property sheet (document_pages.h).
#include "pages/document_pages.h"

#include "controls/control_registration.h"
#include "pages/setup_page.h"

namespace {

// Templates and title strings of the pages; a page without its procedure yet is left out.
const DocumentPage kDocumentPages[] = {
    {100, SetupDlgProc, 2014},  // Setup
    {200, NULL, 2015},          // Job options
    {302, NULL, 2004},          // Image
};

const DocumentSheetPages kDocumentSheetPages = {
    kDocumentPages, sizeof(kDocumentPages) / sizeof(kDocumentPages[0]), RegisterPreviewControls};

}  // namespace

const DocumentSheetPages* GetDocumentSheetPages(void) { return &kDocumentSheetPages; }
