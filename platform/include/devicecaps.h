// Device capabilities of a printer: the DC_* queries of DeviceCapabilitiesW, which the printer's
// printer-interface library answers through DrvDeviceCapabilities. Part of the GDI declarations
// (windows.h includes it after wingdi.h).
#pragma once

#include "wingdi.h"

#define DC_FIELDS            1
#define DC_PAPERS            2    // WORD paper ids
#define DC_PAPERSIZE         3    // POINT sizes, 0.1 mm
#define DC_MINEXTENT         4
#define DC_MAXEXTENT         5
#define DC_BINS              6    // WORD bin ids
#define DC_DUPLEX            7
#define DC_SIZE              8
#define DC_EXTRA             9
#define DC_VERSION           10
#define DC_DRIVER            11
#define DC_BINNAMES          12   // 24-character names
#define DC_ENUMRESOLUTIONS   13   // LONG pairs
#define DC_FILEDEPENDENCIES  14   // 64-character names
#define DC_TRUETYPE          15
#define DC_PAPERNAMES        16   // 64-character names
#define DC_ORIENTATION       17
#define DC_COPIES            18
#define DC_BINADJUST         19
#define DC_EMF_COMPLIANT     20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE           22
#define DC_MANUFACTURER      23
#define DC_MODEL             24
#define DC_PERSONALITY       25
#define DC_PRINTRATE         26
#define DC_PRINTRATEUNIT     27
#define DC_PRINTERMEM        28
#define DC_MEDIAREADY        29   // 64-character names
#define DC_STAPLE            30
#define DC_PRINTRATEPPM      31
#define DC_COLORDEVICE       32
#define DC_NUP               33
#define DC_MEDIATYPENAMES    34
#define DC_MEDIATYPES        35

// DC_TRUETYPE bits.
#define DCTT_BITMAP           0x0000001L
#define DCTT_DOWNLOAD         0x0000002L
#define DCTT_SUBDEV           0x0000004L
#define DCTT_DOWNLOAD_OUTLINE 0x0000008L

// DC_PRINTRATEUNIT values.
#define PRINTRATEUNIT_PPM 1
#define PRINTRATEUNIT_CPS 2
#define PRINTRATEUNIT_LPM 3
#define PRINTRATEUNIT_IPM 4

#ifdef __cplusplus
extern "C" {
#endif

// The answer of the printer's driver; -1 when the printer cannot be opened, its driver has no
// printer-interface library, or the library does not answer the query.
int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                               const DEVMODEW* pDevMode);

#ifdef __cplusplus
}
#endif

#define DeviceCapabilities DeviceCapabilitiesW
