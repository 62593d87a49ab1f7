// The binding gutter of a vector device: which edge of the page side carries it and how wide it
// is. Computed when the device is created and again when a reset continues the job; the sheet
// placement then places the gutter on each side.
#pragma once

#include <windows.h>

struct RenderDevice;

// Which edge carries the binding gutter (sets bindingState from BindingEdge, the page's turn, its
// direction words and whether a back side is being printed) and the gutter in dots: BindingMargin
// (0.1 mm) at the job's resolution, doubled in booklet layout, or 0 when binding is off. Vector
// mode only.
SHORT ComputeBindingState(RenderDevice* device);
