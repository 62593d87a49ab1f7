// Reading keys of a model's two description files, with the rule of which file wins. The
// CustomFile holds a market's settings on top of the engine data of the DefaultFile:
//   integer keys  - the DefaultFile value over the built-in default, then the CustomFile value
//                   over that result;
//   text keys     - the first non-empty value of the CustomFile, then the DefaultFile, else the
//                   built-in text.
// A NULL or missing file simply has no keys.
#pragma once

#include <windows.h>

// Every value of a model or common file is read into a buffer of this many characters.
#define MODEL_VALUE_CCH 1024

// Integer key: the profile integer reading of both files in turn.
INT ReadModelInt(LPCWSTR section, LPCWSTR key, INT builtIn, LPCWSTR defaultFile,
                 LPCWSTR customFile);

// Text or list key into out (cchOut characters, normally MODEL_VALUE_CCH); builtIn may be NULL
// for an empty built-in text. Returns the length of the text in out.
DWORD ReadModelText(LPCWSTR section, LPCWSTR key, LPCWSTR builtIn, LPWSTR out, DWORD cchOut,
                    LPCWSTR defaultFile, LPCWSTR customFile);

// The [VERSION] Ver stamp of one description file, 0 when the file or key is missing.
WORD ReadDataFileVersion(LPCWSTR path);
