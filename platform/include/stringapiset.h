// stringapiset
#pragma once

#include "windef.h"
