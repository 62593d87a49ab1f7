// The per-model paper data of a model record: the six blocks of custom-size limits, a source-type
// allow mask for every paper row and the media types with their allow masks. Each key is taken
// from the CustomFile, else the DefaultFile, else its built-in text.
#pragma once

#include <windows.h>

#include "model/paper_tables.h"

// Built-in allow pattern of a paper or media type that neither file describes.
#define DEFAULT_SOURCE_TYPE_PATTERN TEXT("TRAY.12345AMD_ + STK.UD + FIN.UD + EJS22344L22344S")

// The six limit blocks from [USERFREESIZE], eight number fields each.
void ReadPaperSizeLimits(PaperSizeLimits limits[PAPER_SIZE_LIMIT_BLOCKS], LPCWSTR defaultFile,
                         LPCWSTR customFile);

// One allow mask per paper row below rowCount (at most ALL_PAPER_ROWS), from the key decimal
// row+1 of [PaperSourceType]. Masks of later rows are left as they were.
void ReadSourceTypeMasks(DWORD masks[ALL_PAPER_ROWS], int rowCount, LPCWSTR defaultFile,
                         LPCWSTR customFile);

// One entry per row of MediaTypeTable, with its allow mask from the key decimal row+1 of
// [AllMediatype]. Returns the number of entries filled (MEDIA_TYPE_TABLE_ROWS).
int ReadMediaTypeEntries(MediaTypeEntry entries[MEDIA_TYPE_ROWS], LPCWSTR defaultFile,
                         LPCWSTR customFile);
