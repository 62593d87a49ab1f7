// fileapi
#pragma once

#include "windef.h"
