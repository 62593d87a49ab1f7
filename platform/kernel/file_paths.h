// Internal to the platform: the Windows path of an open file or folder handle (its current name),
// for the calls that act on an object through its handle.
#pragma once

#include <string>

#include "windows.h"

namespace platform {

// False for a handle that is no file or folder of the machine.
bool WindowsPathOfFileHandle(HANDLE h, std::u16string* windowsPath);

}  // namespace platform
