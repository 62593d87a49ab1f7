// FONTOBJ_pxoGetXform and FONTOBJ_pifi (font_objects.h).
#include "engine/font_objects.h"

#include <map>
#include <mutex>

namespace platform::engine {
namespace {

struct FontObjectState {
  XFORMOBJ* xform;
  IFIMETRICS* metrics;
};

struct FontRegistry {
  std::mutex lock;
  std::map<const FONTOBJ*, FontObjectState> live;
};

FontRegistry& Fonts() {
  static FontRegistry* registry = new FontRegistry;  // lives to the end of the process
  return *registry;
}

const FontObjectState* Find(const FONTOBJ* font) {
  auto found = Fonts().live.find(font);
  return found == Fonts().live.end() ? nullptr : &found->second;
}

}  // namespace

void AttachFontObject(FONTOBJ* font, XFORMOBJ* xform, IFIMETRICS* metrics) {
  if (font == nullptr) return;
  std::lock_guard<std::mutex> g(Fonts().lock);
  Fonts().live[font] = FontObjectState{xform, metrics};
}

void DetachFontObject(FONTOBJ* font) {
  std::lock_guard<std::mutex> g(Fonts().lock);
  Fonts().live.erase(font);
}

}  // namespace platform::engine

extern "C" XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  std::lock_guard<std::mutex> g(platform::engine::Fonts().lock);
  const auto* state = platform::engine::Find(pfo);
  return state ? state->xform : nullptr;
}

extern "C" IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
  std::lock_guard<std::mutex> g(platform::engine::Fonts().lock);
  const auto* state = platform::engine::Find(pfo);
  return state ? state->metrics : nullptr;
}
