// The cache files of the model table: their names and folder, reading, checking and writing.
#include "model/model_cache.h"

#include <shlobj.h>

#include "model/data_folder.h"
#include "model/field_parsers.h"
#include "model/settings_file.h"

namespace {

// Temporary files of this process are told apart by this counter.
LONG volatile g_tempFileCounter = 0;

// How many temporary names a write tries before it gives up (a name is taken when another
// process, or a user, already made a file of that name).
const int kTempFileAttempts = 8;

// Appends text at path[*length], keeping the end; FALSE when it does not fit cchPath.
BOOL Append(LPWSTR path, DWORD cchPath, DWORD* length, LPCWSTR text, DWORD textLength) {
  if (*length + textLength + 1 > cchPath) return FALSE;
  for (DWORD i = 0; i < textLength; i++) path[*length + i] = text[i];
  *length += textLength;
  path[*length] = 0;
  return TRUE;
}

// Appends a value as eight hexadecimal digits.
BOOL AppendHex(LPWSTR path, DWORD cchPath, DWORD* length, DWORD value) {
  WCHAR digits[8];
  for (int i = 7; i >= 0; i--) {
    DWORD nibble = value & 0xF;
    digits[i] = static_cast<WCHAR>(nibble < 10 ? TEXT('0') + nibble : TEXT('a') + nibble - 10);
    value >>= 4;
  }
  return Append(path, cchPath, length, digits, 8);
}

// A folder below a known folder of the machine: the known folder and DRIVER_DATA_SUBFOLDER.
DWORD DriverDataFolder(int csidl, LPWSTR path, DWORD cchPath) {
  WCHAR folder[MAX_PATH];
  folder[0] = 0;
  // DONT_VERIFY: the path is wanted even before the driver's folder below it exists.
  if (FAILED(SHGetFolderPathW(NULL, csidl | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT,
                              folder)) ||
      folder[0] == 0) {
    return 0;
  }
  DWORD length = 0;
  path[0] = 0;
  if (!Append(path, cchPath, &length, folder, static_cast<DWORD>(lstrlenW(folder))) ||
      !Append(path, cchPath, &length, DRIVER_DATA_SUBFOLDER,
              static_cast<DWORD>(lstrlenW(DRIVER_DATA_SUBFOLDER)))) {
    path[0] = 0;
    return 0;
  }
  return length;
}

BOOL IsFolder(LPCWSTR path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// TRUE when the text ends within its field of cch units.
BOOL EndsInside(const WCHAR* field, int cch) {
  for (int i = 0; i < cch; i++) {
    if (field[i] == 0) return TRUE;
  }
  return FALSE;
}

BOOL CountWithin(SHORT count, int capacity) { return count >= 0 && count <= capacity; }

}  // namespace

DWORD GetCacheFilePath(LPWSTR path, DWORD cchPath, LPCWSTR dataFileName) {
  if (path == NULL || cchPath == 0) return 0;
  path[0] = 0;
  WCHAR work[CACHE_FILE_PATH_CCH];
  DWORD length = DriverDataFolder(CSIDL_COMMON_APPDATA, work, CACHE_FILE_PATH_CCH);
  if (length == 0) return 0;

  // The name up to its first full stop, looked for within the first 256 characters.
  int nameLength = -1;
  if (dataFileName != NULL) {
    for (int i = 0; i < CACHE_NAME_SCAN_CCH; i++) {
      if (dataFileName[i] == 0 || dataFileName[i] == TEXT('.')) {
        nameLength = i;
        break;
      }
    }
  }
  if (nameLength >= 0) {
    if (!Append(work, CACHE_FILE_PATH_CCH, &length, TEXT("\\"), 1) ||
        !Append(work, CACHE_FILE_PATH_CCH, &length, dataFileName, static_cast<DWORD>(nameLength)) ||
        !Append(work, CACHE_FILE_PATH_CCH, &length, CACHE_FILE_EXTENSION,
                static_cast<DWORD>(lstrlenW(CACHE_FILE_EXTENSION)))) {
      return 0;
    }
  }
  if (length + 1 > cchPath) return 0;
  lstrcpynW(path, work, static_cast<int>(cchPath));
  return length;
}

int GetUserDataFolder(LPWSTR path, DWORD cchPath) {
  if (path == NULL || cchPath == 0) return 0;
  path[0] = 0;
  WCHAR folder[MAX_PATH];
  DWORD length = DriverDataFolder(CSIDL_LOCAL_APPDATA, folder, MAX_PATH);
  if (length == 0 || length + 1 > cchPath) return 0;

  // Each missing folder of the path, from the top down; the drive itself is left alone.
  for (DWORD i = 3; i <= length; i++) {
    if (i < length && folder[i] != TEXT('\\')) continue;
    WCHAR saved = folder[i];
    folder[i] = 0;
    if (!IsFolder(folder)) CreateDirectoryW(folder, NULL);
    folder[i] = saved;
  }
  if (!IsFolder(folder)) return 0;
  lstrcpynW(path, folder, static_cast<int>(cchPath));
  return 1;
}

HANDLE OpenCacheFile(LPCWSTR path, DWORD size, LPBYTE* buffer) {
  if (buffer != NULL) *buffer = NULL;
  if (path == NULL || buffer == NULL || size < sizeof(DWORD)) return INVALID_HANDLE_VALUE;
  // Others may read the cache meanwhile, and a writer may rename a new cache over it.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;

  // A file of another length is no cache of this format, whatever its first bytes say.
  LARGE_INTEGER fileSize;
  if (!GetFileSizeEx(file, &fileSize) || fileSize.QuadPart != static_cast<LONGLONG>(size)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  LPBYTE bytes = static_cast<LPBYTE>(GlobalAlloc(GMEM_FIXED, size));
  if (bytes == NULL) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  DWORD read = 0;
  DWORD sizeWord = 0;
  BOOL ok = ReadFile(file, bytes, size, &read, NULL) && read == size;
  if (ok) {
    CopyMemory(&sizeWord, bytes, sizeof(sizeWord));
    ok = sizeWord == size;
  }
  if (!ok) {
    CloseCacheFile(file, bytes);
    return INVALID_HANDLE_VALUE;
  }
  *buffer = bytes;
  return file;
}

void CloseCacheFile(HANDLE file, LPBYTE buffer) {
  if (file != NULL && file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (buffer != NULL) GlobalFree(buffer);
}

BOOL WriteCacheFile(LPCWSTR path, const void* bytes, DWORD size) {
  if (path == NULL || bytes == NULL) return FALSE;
  DWORD pathLength = static_cast<DWORD>(lstrlenW(path));
  if (pathLength == 0 || pathLength >= CACHE_FILE_PATH_CCH) return FALSE;

  // A fresh file of our own: CREATE_NEW never opens a file someone else left under that name.
  WCHAR temp[CACHE_FILE_PATH_CCH + 32];
  HANDLE file = INVALID_HANDLE_VALUE;
  BOOL folderMade = FALSE;
  for (int attempt = 0; attempt < kTempFileAttempts && file == INVALID_HANDLE_VALUE; attempt++) {
    DWORD length = 0;
    temp[0] = 0;
    DWORD counter = static_cast<DWORD>(InterlockedIncrement(&g_tempFileCounter));
    if (!Append(temp, CACHE_FILE_PATH_CCH + 32, &length, path, pathLength) ||
        !Append(temp, CACHE_FILE_PATH_CCH + 32, &length, TEXT("."), 1) ||
        !AppendHex(temp, CACHE_FILE_PATH_CCH + 32, &length, GetCurrentProcessId()) ||
        !Append(temp, CACHE_FILE_PATH_CCH + 32, &length, TEXT("-"), 1) ||
        !AppendHex(temp, CACHE_FILE_PATH_CCH + 32, &length, counter) ||
        !Append(temp, CACHE_FILE_PATH_CCH + 32, &length, TEXT(".tmp"), 4)) {
      return FALSE;
    }
    file = CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      // The data folder was deleted since the printer was set up: make it again, once.
      if (error == ERROR_PATH_NOT_FOUND && !folderMade) {
        folderMade = TRUE;
        if (!CreateDriverDataFolder()) return FALSE;
        continue;
      }
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return FALSE;
    }
  }
  if (file == INVALID_HANDLE_VALUE) return FALSE;

  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes, size, &written, NULL) && written == size;
  if (!CloseHandle(file)) ok = FALSE;
  if (ok) ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileW(temp);
  return ok;
}

BOOL CheckCommonCacheContents(const CommonCacheFile* cache) {
  if (cache == NULL || cache->size != COMMON_CACHE_BYTES) return FALSE;
  for (const AllPaperEntry& row : cache->paperRows) {
    if (!EndsInside(row.name, PAPER_NAME_CCH)) return FALSE;
    if (row.portrait.dataLength < 0 || row.portrait.dataLength > PAPER_GROUP_DATA_BYTES)
      return FALSE;
    if (row.landscape.dataLength < 0 || row.landscape.dataLength > PAPER_GROUP_DATA_BYTES)
      return FALSE;
  }
  for (const ToneTable& table : cache->toneTables) {
    if (table.cellWidth < 0 || table.cellHeight < 0) return FALSE;
    if (static_cast<LONG>(table.cellWidth) * table.cellHeight >
        static_cast<LONG>(sizeof(table.thresholds)))
      return FALSE;
  }
  return TRUE;
}

BOOL CheckModelInfoContents(const ModelInfo* info) {
  if (info == NULL) return FALSE;
  return EndsInside(info->ModelName, MODEL_NAME_CCH) &&
         CountWithin(info->PaperCount, PAPER_LIST_CAPACITY) &&
         CountWithin(info->PaperCountInch, PAPER_LIST_CAPACITY) &&
         CountWithin(info->PaperCountMm, PAPER_LIST_CAPACITY) &&
         CountWithin(info->SourceCount, MODEL_LIST_CAPACITY) &&
         CountWithin(info->PaperTypeCount, MODEL_LIST_CAPACITY) &&
         CountWithin(info->MediaCount, MODEL_LIST_CAPACITY);
}

BOOL CheckModelDefaultsContents(const ModelDefaults* defaults) {
  if (defaults == NULL) return FALSE;
  return EndsInside(defaults->ModelName, MODEL_DEFAULTS_NAME_CCH) &&
         EndsInside(defaults->WatermarkName, MODEL_DEFAULTS_WATERMARK_CCH) &&
         EndsInside(defaults->UDszFont, MODEL_DEFAULTS_FONT_CCH) &&
         EndsInside(defaults->UDValCode_Pass, MODEL_DEFAULTS_PASS_CCH);
}

BOOL CheckModelCacheContents(const ModelRecord* record) {
  if (record == NULL) return FALSE;
  if (record->stampZero[0] != 0 || record->stampZero[1] != 0) return FALSE;
  if (record->SubstCapacity != SUBST_TABLE_ROWS) return FALSE;
  if (!CountWithin(record->MediaCount, MEDIA_TYPE_ROWS)) return FALSE;
  for (const SubstTableEntry& row : record->Subst) {
    if (!EndsInside(row.faceName, SUBST_NAME_CCH) ||
        !EndsInside(row.deviceFontName, SUBST_NAME_CCH))
      return FALSE;
  }
  return CheckModelInfoContents(&record->Info) && CheckModelDefaultsContents(&record->Defaults) &&
         CheckModelInfoContents(&record->FavoriteInfo) &&
         CheckModelDefaultsContents(&record->FavoriteDefaults);
}
