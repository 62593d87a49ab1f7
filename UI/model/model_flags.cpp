// The feature flags of a printer model, read from the Yes/No keys of [PRINTERINFO].
#include "model/model_flags.h"

#include "model/field_parsers.h"
#include "model/model_files.h"
#include "model/model_info.h"

namespace {

struct ModelFlagKey {
  LPCWSTR key;
  DWORD mask;
};

// In bit order; bits 8, 19, 22 and 28-31 have no key and stay 0.
const ModelFlagKey kModelFlagKeys[] = {
    {TEXT("True1200"), MODEL_FLAG_TRUE1200},
    {TEXT("ResidentFont"), MODEL_FLAG_RESIDENT_FONT},
    {TEXT("Japan"), MODEL_FLAG_JAPAN},
    {TEXT("A3Printer"), MODEL_FLAG_A3_PRINTER},
    {TEXT("NoWatermark"), MODEL_FLAG_NO_WATERMARK},
    {TEXT("Duplex"), MODEL_FLAG_DUPLEX},
    {TEXT("DirectRaster"), MODEL_FLAG_DIRECT_RASTER},
    {TEXT("HeiseFont"), MODEL_FLAG_HEISE_FONT},
    {TEXT("EnvRotate"), MODEL_FLAG_ENV_ROTATE},
    {TEXT("Collate"), MODEL_FLAG_COLLATE},
    {TEXT("FontSubstitution"), MODEL_FLAG_FONT_SUBSTITUTION},
    {TEXT("DuplexOption"), MODEL_FLAG_DUPLEX_OPTION},
    {TEXT("Fast600"), MODEL_FLAG_FAST600},
    {TEXT("OnlyFast600"), MODEL_FLAG_ONLY_FAST600},
    {TEXT("Monochrome"), MODEL_FLAG_MONOCHROME},
    {TEXT("ReversePortrait"), MODEL_FLAG_REVERSE_PORTRAIT},
    {TEXT("MKK"), MODEL_FLAG_MKK},
    {TEXT("GL2"), MODEL_FLAG_GL2},
    {TEXT("MTP_ShortFeed"), MODEL_FLAG_MTP_SHORT_FEED},
    {TEXT("Finisher"), MODEL_FLAG_FINISHER},
    {TEXT("WideUserDefinePaper"), MODEL_FLAG_WIDE_USER_PAPER},
    {TEXT("MPT_Duplex"), MODEL_FLAG_MPT_DUPLEX},
    {TEXT("EnvMode"), MODEL_FLAG_ENV_MODE},
    {TEXT("ShortMenu"), MODEL_FLAG_SHORT_MENU},
    {TEXT("ValCode"), MODEL_FLAG_VAL_CODE},
};

const WCHAR kPrinterInfo[] = TEXT("PRINTERINFO");

const WORD kLanguageJapanese = 1041;
const WORD kCodePageJapanese = 932;

}  // namespace

BOOL IsJapaneseSystemUser(void) {
  WCHAR path[MAX_PATH];
  UINT length = GetSystemDirectoryW(path, MAX_PATH);
  const WCHAR kUserExe[] = TEXT("\\USER.EXE");
  if (length == 0 || length + sizeof(kUserExe) / sizeof(WCHAR) > MAX_PATH) return FALSE;
  lstrcpynW(path + length, kUserExe, MAX_PATH - static_cast<int>(length));

  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return FALSE;
  LPVOID data = LocalAlloc(LPTR, size);
  if (data == NULL) return FALSE;
  BOOL japanese = FALSE;
  if (GetFileVersionInfoW(path, 0, size, data)) {
    LPVOID translation = NULL;
    UINT translationBytes = 0;
    if (VerQueryValueW(data, TEXT("\\VarFileInfo\\Translation"), &translation,
                       &translationBytes) &&
        translation != NULL && translationBytes >= 2 * sizeof(WORD)) {
      const WORD* pair = static_cast<const WORD*>(translation);
      japanese = (pair[0] == kLanguageJapanese && pair[1] == kCodePageJapanese);
    }
  }
  LocalFree(data);
  return japanese;
}

DWORD ReadModelFlags(LPCWSTR defaultFile, LPCWSTR customFile) {
  DWORD flags = 0;
  BOOL japanese = IsJapaneseSystemUser();
  WCHAR value[MODEL_VALUE_CCH];
  for (const ModelFlagKey& flag : kModelFlagKeys) {
    int answer = YESNO_INVALID;
    if (flag.mask != MODEL_FLAG_HEISE_FONT || japanese) {
      ReadModelText(kPrinterInfo, flag.key, NULL, value, MODEL_VALUE_CCH, defaultFile, customFile);
      LPWSTR cursor = value;
      answer = ParseYesNo(cursor);
    } else {
      // The Heisei font set exists on Japanese systems only.
      answer = YESNO_NO;
    }
    if (answer == YESNO_YES) {
      flags |= flag.mask;
    } else if (answer == YESNO_INVALID) {
      flags |= MODEL_FLAGS_DEFAULT & flag.mask;
    }
  }
  return flags;
}
