// The stand-in Windows API: every declaration the driver uses, gathered as on Windows.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winnls.h"
#include "stringapiset.h"
#include "fileapi.h"
#include "profileapi.h"
#include "winreg.h"
#include "libloaderapi.h"
#include "winver.h"
#include "eventlogapi.h"
#include "securitybaseapi.h"
#include "wingdi.h"
#include "devicecaps.h"
#include "winuser.h"
