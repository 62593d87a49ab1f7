// Validation of the private block and the rules that keep dependent settings of a device mode
// consistent with each other and with the printer model: the super-long paper values in force
// for the job, the source, media, bin and finishing compatibility, manual feed, the derived
// colour words, the collate rule, the long-paper reset, the colour-management defaults and the
// poster tiling direction. The merge runs all of them; the pages call the single rules when the
// user changes a setting. Every routine accepts any content in the fields it reads (a device
// mode from outside is taken over before it is checked) and leaves only values its rules keep.
#pragma once

#include <windows.h>

#include "model/devmode.h"
#include "model/devmode_model.h"
#include "model/model_defaults.h"
#include "model/model_info.h"

// Brings the private block of cur into range and makes it consistent with cur's public part and
// with the model named by its ModelName: validation code, super-long paper values and the values
// in force for the job, authentication words, job type, the words reset from the model, the
// long-paper reset, the compatibility of source, media, bin and finishing, and manual feed.
// privateDevmode is cur's own block. Without a model for the name only the plain range checks
// run. Nothing happens when cur or privateDevmode is NULL.
void ValidatePrivateDevmode(DriverDevmode* cur, PrivateDevmode* privateDevmode);

// The renderer's build: the values in force for a super-long job travel in the device mode from
// the printer-interface library and are only range-checked, and the font-alias and pattern-size
// words are not reloaded from the model.
void ValidateRenderPrivateDevmode(DriverDevmode* cur, PrivateDevmode* privateDevmode);

// The routine behind both, with the model already found (NULL: none).
void ValidateDevmodePrivate(DriverDevmode* cur, PrivateDevmode* privateDevmode,
                            const ModelInfo* info, DevmodeBuild build);

// For a long paper (a user long paper, or a model paper whose paper flags are 16): one page per
// sheet, no booklet or poster, no fit to page, no zoom, a solid N-up frame and the N-up binding
// edge 1. Other papers change nothing.
void ResetForLongPaper(DriverDevmode* devmode, const ModelInfo* info);
void ResetForLongPaperFor(DriverDevmode* devmode, const ModelInfo* info, DevmodeBuild build);

// Colour-management fields of cur from the model: when the model's UDICMMethod is nonzero and
// the settings of `in` (cur when in is NULL) ask for colour (ColorMode 1, ColorSubMode 0) with the
// platform's colour management (ColorAdjustMode 2), dmICMMethod and dmICMIntent take the model's
// UDICMMethod and UDICMIntent and dmFields gains both bits; otherwise both bits are cleared and
// both fields set to 0. The settings of `in` are read at the private offsets of this driver
// whatever device mode it is, as far as its dmSize + dmDriverExtra reach (beyond: zero). Without
// a record for the model nothing changes.
void ApplyIcmDefaults(DriverDevmode* cur, const DEVMODEW* in, const ModelInfo* info);

// Derives FineScreen, BlackGenerateMode, TextBlackMode2 and BlackFinish from the colour words and
// ColorOptionFlags (which is not changed), with the model's black-finish defaults for the
// automatic colour treatment. The model is found by ModelName.
void UpdateDevmodeColorFinish(PrivateDevmode* privateDevmode);
// The same with the model's default values given (NULL: none).
void UpdateDevmodeColorFinishFor(PrivateDevmode* privateDevmode, const ModelDefaults* defaults);

// Collation: on models with UDCollateStyle, printer collation (DetailFlags bit 4) without driver
// collation clears DM_COLLATE and dmCollate; otherwise DM_COLLATE is set. The model is found by
// ModelName.
void UpdateDevmodeCollate(DriverDevmode* devmode);
// The same with the model's default values given (NULL: none).
void UpdateDevmodeCollateFor(DriverDevmode* devmode, const ModelDefaults* defaults);

// The tiling direction of a poster: 1 portrait, 2 landscape. With automatic direction (PosterFlags
// bit 0) it is the direction in which the poster grid enlarges the page more, 1 when both are
// equal. A page or paper without extent cannot be compared: the result is 1.
SHORT IsLayoutFitRotated(const DriverDevmode* devmode, const ModelInfo* info);
// The renderer's build: every paper id the model does not list counts as a custom size.
SHORT IsRenderLayoutFitRotated(const DriverDevmode* devmode, const ModelInfo* info);
SHORT IsLayoutFitRotatedFor(const DriverDevmode* devmode, const ModelInfo* info,
                            DevmodeBuild build);
