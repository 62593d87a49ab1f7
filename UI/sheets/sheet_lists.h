// The lists a sheet loads when it opens: the font substitutions of a model with resident fonts.
// (The watermark and overlay lists join them with their pages.)
#pragma once

#include <windows.h>

#include "sheets/sheet_context.h"

// The model's TrueType substitutions of KELV.INI into FontSubstList (88-byte nodes): the stored
// pairs in file order (at most 93), then the default face of every listed printer font that the
// section does not name. 0 success; 1 without a font directory or when memory runs out.
int LoadFontSubstitutions(SheetContext* context);

// The lists of a sheet that opens. For a model with resident fonts (model flag ResidentFont) the
// printer's font directory is loaded (when the printer's data file is a library) and the font
// substitutions with it, which need the directory; a model without resident fonts loads neither,
// so that its sheet opens all the same. FALSE when a list cannot be loaded.
BOOL LoadSheetLists(SheetContext* context);
