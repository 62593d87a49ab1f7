// The feature flags of a printer model: one Yes/No key of [PRINTERINFO] per bit.
#pragma once

#include <windows.h>

// Flags of a model whose files give none of the keys.
#define MODEL_FLAGS_DEFAULT 0x01842C2EUL

// Reads the Yes/No keys in bit order, each from the CustomFile or else the DefaultFile: Yes sets
// the bit, No clears it, and an absent or invalid value keeps the bit of MODEL_FLAGS_DEFAULT.
// HeiseFont is read only on a Japanese system (IsJapaneseSystemUser); elsewhere its bit is 0.
DWORD ReadModelFlags(LPCWSTR defaultFile, LPCWSTR customFile);

// TRUE when the system's USER.EXE carries version information whose first translation is
// Japanese (language 1041) with code page 932.
BOOL IsJapaneseSystemUser(void);
