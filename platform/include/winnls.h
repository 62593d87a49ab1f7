// winnls
#pragma once

#include "windef.h"
