// winreg
#pragma once

#include "windef.h"
