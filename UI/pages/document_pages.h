// The pages of the document property sheet (printing preferences), in the order the sheet shows
// them, for the sheet built by DrvDocumentPropertySheets.
#pragma once

#include <windows.h>

#include "sheets/document_sheets.h"

// The page table and the registration of the preview controls the templates place.
const DocumentSheetPages* GetDocumentSheetPages(void);
