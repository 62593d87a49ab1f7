// shlobj
#pragma once

#include "windef.h"
