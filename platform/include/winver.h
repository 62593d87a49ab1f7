// winver
#pragma once

#include "windef.h"
