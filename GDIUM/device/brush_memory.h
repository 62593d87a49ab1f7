// The brush memory a render device owns: the renderer's own solid-colour brush (a realised brush
// made without a BRUSHOBJ) and the brush block of the pattern cache in the command state.
#pragma once

#include <windows.h>

struct RenderDevice;

// Frees the renderer's own solid-colour brush and forgets its identifier (-1).
void FreeSolidBrushCache(RenderDevice* device);
// Frees the brush block of the pattern cache in the command state.
void FreeBrushBlock(RenderDevice* device);
