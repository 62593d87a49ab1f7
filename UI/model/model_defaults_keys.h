// The reading order of the model defaults as data: every key of the 26 default-value sections
// with its place in ModelDefaults and its built-in value, and, between them, the steps that fill
// the fields no key gives. The reader walks the table from top to bottom; the built-in block is
// made from the same rows, so a key's default is written in one place only.
#pragma once

#include <windows.h>

// What a row does.
enum ModelDefaultsKind {
  // Integer keys, read with the profile integer reading and stored in their width.
  MD_KEY_INT16,
  MD_KEY_UINT16,
  MD_KEY_INT32,
  MD_KEY_BYTE,
  MD_KEY_JOB_TYPE,         // 16-bit; whatever the file says, 0 is stored
  MD_KEY_SPOOL_EMF,        // 16-bit; the CustomFile pass stores 0 for 1 and 1 for anything else
  MD_KEY_LOW_BYTE,         // 16-bit field that keeps only the low 8 bits of the value
  MD_KEY_INT16_WIDENED,    // read as a signed 16-bit value, stored widened to 32 bits
  // Text keys: present values are parsed, absent ones keep the text of the pass (see reader).
  MD_KEY_NUMBER_TEXT,      // one number field ("0x" for hexadecimal), truncated to width
  MD_KEY_QUOTED_TEXT,      // one quoted text field; width is the field's size in bytes
  // Steps between the keys.
  MD_STEP_MODEL_NAME,      // the model name, cut to the field
  MD_STEP_DEFAULT_PAPER,   // id and size of row PaperOrder of the active paper list
  MD_STEP_COVER_SOURCE,    // the source value of the UDSource_Cover row
  MD_STEP_WATERMARKS,      // preset watermarks of InitDataFile3 into the settings file
  MD_STEP_COMPRESSION,     // the two bytes of the capability file's Compression value
  MD_STEP_LONG_PAPER,      // the size of paper 278 of the active paper list
  MD_STEP_BASE_COPY,       // width bytes copied from the base block
  MD_STEP_BASE_TEXT,       // a text of the base block, cut to the field of width bytes
  MD_STEP_ZERO,            // width bytes that nothing fills, cleared
};

typedef struct ModelDefaultsKey {
  LPCWSTR section;         // NULL for a step
  LPCWSTR key;             // NULL for a step
  WORD offset;             // in ModelDefaults
  WORD width;              // bytes
  BYTE kind;               // ModelDefaultsKind
  LONG builtIn;            // built-in value of a key (not of a quoted text)
  LPCWSTR builtInText;     // built-in text of a quoted-text key, NULL for an empty one
} ModelDefaultsKey;

// The rows in reading order, and their number.
extern const ModelDefaultsKey ModelDefaultsKeys[];
extern const int ModelDefaultsKeyRows;

// Number of rows that are keys (the others are steps).
#define MODEL_DEFAULTS_KEY_COUNT 169
