// What the rest of the platform may ask of the machine's registry beyond its Windows calls.
#pragma once

#include <stdint.h>

namespace platform {

// A number that stays the same for as long as this process's view of the registry stays the
// same: it changes whenever the registry file is read again (another process changed it, the
// machine folder changed) and with every change this process makes. Getting it costs what a
// registry read costs (one stat of the file). A cache of values read from the registry keeps the
// number they were read under and holds only while the number is unchanged.
uint64_t RegistryGeneration();

}  // namespace platform
