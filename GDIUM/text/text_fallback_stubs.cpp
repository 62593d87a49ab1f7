// Stand-ins for the text fallback routes until they are built: each answers "not printed", so
// the text route reports the glyphs left over and GDI draws them itself.
#include "text/text_fallbacks.h"

