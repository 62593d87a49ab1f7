// Copy and conversion between device modes of different sizes and versions.
#include "model/devmode_convert.h"

namespace {

// Private bytes up to the end of the compared words of the DataFileVersionStamp.
const DWORD kStampEnd = offsetof(PrivateDevmode, DataFileVersionStamp) + kStampComparedWords * sizeof(WORD);

DWORD StatedSize(const DEVMODEW* devmode) {
  return static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
}

WORD VersionOfForm(const DEVMODEW* devmode) {
  switch (devmode->dmSize) {
    case DEVMODE_PUBLIC_188: return DEVMODE_SPEC_188;
    case DEVMODE_PUBLIC_212: return DEVMODE_SPEC_212;
    case kDevmodePublicSize: return DEVMODE_SPEC_220;
    default: return devmode->dmSpecVersion;
  }
}

BOOL IsKnownForm(const DEVMODEW* devmode) {
  return devmode->dmSize == DEVMODE_PUBLIC_188 || devmode->dmSize == DEVMODE_PUBLIC_212 ||
         devmode->dmSize == kDevmodePublicSize || devmode->dmSpecVersion != 0;
}

}  // namespace

int ConvertDevmode(const DEVMODEW* in, DEVMODEW* out) {
  if (in == NULL || out == NULL) return -1;
  if (!IsKnownForm(in)) return -1;
  WORD version = VersionOfForm(out);
  if (version == 0) return -1;

  WORD driverVersion = out->dmDriverVersion;
  WORD size = out->dmSize;
  WORD extra = out->dmDriverExtra;
  DWORD publicBytes = in->dmSize < size ? in->dmSize : size;
  MoveMemory(out, in, publicBytes);
  // The identity words of out are written back whatever the copy brought.
  out->dmSpecVersion = version;
  out->dmDriverVersion = driverVersion;
  out->dmSize = size;
  out->dmDriverExtra = extra;

  DWORD privateBytes = in->dmDriverExtra < extra ? in->dmDriverExtra : extra;
  MoveMemory(reinterpret_cast<BYTE*>(out) + size, reinterpret_cast<const BYTE*>(in) + in->dmSize,
             privateBytes);
  return static_cast<int>(publicBytes + privateBytes);
}

int CopyDevmode(const DEVMODEW* src, const DEVMODEW* templ, DEVMODEW* out) {
  if (src == NULL || out == NULL) return 0;
  if (templ == NULL) {
    MoveMemory(out, src, StatedSize(src));
    return 1;
  }
  // The public part and the private part each take the smaller of the two, with the version
  // word that belongs to it.
  const DEVMODEW* publicShape = templ->dmSize < src->dmSize ? templ : src;
  const DEVMODEW* privateShape = templ->dmDriverExtra < src->dmDriverExtra ? templ : src;
  WORD specVersion = publicShape->dmSpecVersion;
  WORD size = publicShape->dmSize;
  WORD driverVersion = privateShape->dmDriverVersion;
  WORD extra = privateShape->dmDriverExtra;
  out->dmSpecVersion = specVersion;
  out->dmSize = size;
  out->dmDriverVersion = driverVersion;
  out->dmDriverExtra = extra;
  return ConvertDevmode(src, out) > 0 ? 1 : 0;
}

int ConvertDriverDevmode(const DEVMODEW* in, DEVMODEW* out, DWORD* count, DWORD mode) {
  if (count == NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  switch (mode) {
    case CDM_CONVERT:
      if (in != NULL && out != NULL && *count >= StatedSize(out) && ConvertDevmode(in, out) > 0) {
        *count = StatedSize(out);
        return 1;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;

    case CDM_CONVERT351:
      if (out == NULL || *count < DEVMODE_SIZE_351) {
        *count = DEVMODE_SIZE_351;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      out->dmSpecVersion = DEVMODE_SPEC_188;
      out->dmSize = DEVMODE_PUBLIC_188;
      out->dmDriverVersion = DEVMODE_DRIVER_VERSION_351;
      out->dmDriverExtra = kDevmodePrivateSize;
      if (ConvertDevmode(in, out) > 0) {
        *count = DEVMODE_SIZE_351;
        return 1;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;

    case CDM_DRIVER_DEFAULT:
      if (out == NULL || *count < kDriverDevmodeSize) {
        *count = kDriverDevmodeSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      *count = kDriverDevmodeSize;
      return 2;

    default:
      return 2;
  }
}

BOOL HaveSameDataFileStamp(const DEVMODEW* a, const DEVMODEW* b) {
  if (a == NULL || b == NULL) return FALSE;
  if (StatedSize(a) != StatedSize(b)) return FALSE;
  if (a->dmDriverExtra < kStampEnd || b->dmDriverExtra < kStampEnd) return FALSE;
  const BYTE* stampA = reinterpret_cast<const BYTE*>(a) + a->dmSize + offsetof(PrivateDevmode, DataFileVersionStamp);
  const BYTE* stampB = reinterpret_cast<const BYTE*>(b) + b->dmSize + offsetof(PrivateDevmode, DataFileVersionStamp);
  for (int i = 0; i < kStampComparedWords * static_cast<int>(sizeof(WORD)); i++) {
    if (stampA[i] != stampB[i]) return FALSE;
  }
  return TRUE;
}
