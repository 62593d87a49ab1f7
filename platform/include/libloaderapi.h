// libloaderapi
#pragma once

#include "windef.h"
