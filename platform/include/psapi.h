// psapi
#pragma once

#include "windef.h"
