// eventlogapi
#pragma once

#include "windef.h"
