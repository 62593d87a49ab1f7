// seh
#pragma once

#include "windef.h"
