// Identity of the driver's device mode.
#include "model/devmode.h"

void InitDevmodeIdentity(DriverDevmode* devmode) {
  if (devmode == NULL) {
    return;
  }
  devmode->Public.dmSpecVersion = kDevmodeSpecVersion;
  devmode->Public.dmDriverVersion = kDevmodeDriverVersion;
  devmode->Public.dmSize = kDevmodePublicSize;
  devmode->Public.dmDriverExtra = kDevmodePrivateSize;
}

BOOL HasDevmodeIdentity(const DEVMODEW* devmode) {
  if (devmode == NULL) {
    return FALSE;
  }
  return devmode->dmSpecVersion == kDevmodeSpecVersion &&
         devmode->dmDriverVersion == kDevmodeDriverVersion &&
         devmode->dmSize == kDevmodePublicSize && devmode->dmDriverExtra == kDevmodePrivateSize;
}
