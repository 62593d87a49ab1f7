// The hand-set media switches of KELV.INI.
#include "model/media_type_switches.h"

#include "model/driver_module.h"
#include "model/settings_file.h"
#include "resources/resource.h"

namespace {

constexpr int kNameCch = 64;

struct MediaSwitch {
  UINT keyString;
  WORD flag;
};

const MediaSwitch kSwitches[] = {
    {IDS_INI_SHOW_CUSTOM_MEDIA, kShowCustomMediaType},
    {IDS_INI_SHOW_SPECIAL1, kShowSpecial1},
    {IDS_INI_SHOW_SPECIAL2, kShowSpecial2},
};

}  // namespace

WORD ReadMediaTypeSwitches(void) {
  WCHAR section[kNameCch];
  if (LoadDriverString(IDS_INI_MEDIA_CUSTOM_SECTION, section, kNameCch) == 0) return 0;
  WORD flags = 0;
  for (const MediaSwitch& s : kSwitches) {
    WCHAR key[kNameCch];
    if (LoadDriverString(s.keyString, key, kNameCch) == 0) continue;
    if (ReadSettingsInt(section, key, 0) != 0) flags |= s.flag;
  }
  return flags;
}
