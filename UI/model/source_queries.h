// The paper sources, paper types and media types of a printer model. Source rows index the
// model's SourceList (rows of PaperSourceTable), paper-type rows its PaperTypeList (rows of
// PaperTypeTable), media rows its MediaList (rows of the record's media types). A source row of
// 256 or more stands for paper-type row n - 256, as device-mode source values of 512 and up are
// paper types. List values are checked before use: one that is no row of its table counts as a
// row outside the list.
#pragma once

#include <windows.h>

#include "model/model_info.h"

// Base of the source rows that stand for paper types.
#define SOURCE_ROW_PAPER_TYPE  256

// The first source row whose source has the value, else -1.
SHORT FindPaperSourceIndex(const ModelInfo* info, WORD sourceValue);

// The first paper-type row whose paper type has the value, else -1.
SHORT FindPaperTypeIndex(const ModelInfo* info, WORD paperTypeValue);

// The source value of a source row; a row of 256 or more is a paper type (GetPaperTypeId); a
// row outside the list uses SourceOrder. 0 when neither is a row.
WORD GetPaperSourceId(const ModelInfo* info, LONG row);

// The value of paper-type row n - 256; a row outside the list uses PaperTypeOrder itself as the
// row. 0 when neither is a row.
WORD GetPaperTypeId(const ModelInfo* info, LONG row);

// The name of a source or paper-type row (at most 23 characters), cut to out (outBytes bytes); a
// row outside the list uses SourceOrder or PaperTypeOrder. Empty when neither is a row.
void GetPaperSourceName(const ModelInfo* info, LONG row, LPWSTR out, int outBytes);
void GetPaperTypeName(const ModelInfo* info, LONG row, LPWSTR out, int outBytes);

// Fill the names of the 32 source rows (and the shared unit text, string 700) and of the 15
// paper-type rows from their string ids in the active string library. The tables are shared by
// every model; the model is not used.
void LoadPaperSourceNames(const ModelInfo* info);
void LoadPaperTypeNames(const ModelInfo* info);

// The unit text that LoadPaperSourceNames loads ("mm" until then).
LPCWSTR GetPaperUnitText(void);

// Media types, from the model's record. With no record the find gives -1 and the others 0.
SHORT FindMediaTypeIndex(const ModelInfo* info, SHORT mediaNumber);

// The media number, allow mask and string id (1300 to 1330) of a media row; a row outside the
// list uses MediatypeOrder.
SHORT GetMediaTypeNumber(const ModelInfo* info, LONG row);
DWORD GetMediaTypeMask(const ModelInfo* info, LONG row);
SHORT GetMediaTypeStringId(const ModelInfo* info, LONG row);
