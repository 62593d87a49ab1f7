// profileapi
#pragma once

#include "windef.h"
