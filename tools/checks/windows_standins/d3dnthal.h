// Stand-in for the Direct3D driver header that mingw-w64's winddi.h includes but Debian does not
// ship. Nothing of it is used by winddi.h's declarations that the driver reaches.
#pragma once
