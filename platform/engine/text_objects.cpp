// STROBJ and FONTOBJ glyph services and EngTextOut (text_objects.h).
#include "engine/text_objects.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/objects.h"

namespace platform::engine {
namespace {

// Glyph positions handed out per STROBJ_bEnum call.
constexpr size_t kEnumBatch = 64;

// Everything the engine keeps for one attached FONTOBJ. The images and the file stay here until
// the source is detached or replaced, and the pointers FONTOBJ_cGetGlyphs and
// FONTOBJ_pvTrueTypeFontFile return lead straight into them, so they die with this record.
struct GlyphSource {
  GlyphRenderer render;
  FontFileReader readFile;
  std::vector<BYTE> file;
  bool fileRead = false;
  ULONG glyphHandleCount = 0;  // handles 0 .. count - 1
  std::map<HGLYPH, std::unique_ptr<GlyphImage>> images;  // rendered once, kept while attached
};

// One lock guards both maps. It is not recursive, and the render and file callbacks run while it
// is held, so a callback must not call back into functions that take it.
struct TextRegistry {
  std::mutex lock;
  std::map<const FONTOBJ*, std::unique_ptr<GlyphSource>> fonts;
  std::map<const STROBJ*, StringObject*> strings;
};

TextRegistry& Registry() {
  static TextRegistry* registry = new TextRegistry;  // lives to the end of the process
  return *registry;
}

// The glyph's data, rendered on first use; null when the font cannot give it. Registry locked.
GlyphImage* ImageOf(GlyphSource& source, HGLYPH hg) {
  // Each image sits behind its own unique_ptr, so adding further glyphs to the map never moves one
  // whose address a driver already holds.
  auto found = source.images.find(hg);
  if (found != source.images.end()) return found->second.get();
  auto image = std::make_unique<GlyphImage>();
  // A failed render is not remembered, so the next request for the same handle asks the renderer
  // again.
  if (!source.render || !source.render(hg, image.get())) return nullptr;
  // A GLYPHBITS block: origin, size, then the rows.
  std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + std::max<size_t>(image->rows.size(), 4));
  // The buffer has room for at least four bytes after the header, so a glyph without rows, such as
  // a space, still yields a complete GLYPHBITS.
  auto* bits = reinterpret_cast<GLYPHBITS*>(block.data());
  bits->ptlOrigin = image->origin;
  bits->sizlBitmap = image->size;
  std::copy(image->rows.begin(), image->rows.end(), block.begin() + offsetof(GLYPHBITS, aj));
  image->rows = std::move(block);
  image->data.hg = hg;
  // The pointer is taken after the block has moved into `rows`, the vector that owns these bytes
  // from now on.
  image->data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(image->rows.data());
  GlyphImage* kept = image.get();
  source.images[hg] = std::move(image);
  return kept;
}

}  // namespace

// Attaching to a font that already has a source replaces it: cached images and file data are freed
// and the handle count returns to 0, which is why SetGlyphHandleCount has to come afterwards.
void AttachGlyphSource(FONTOBJ* font, GlyphRenderer render, FontFileReader readFile) {
  if (!font) return;
  auto source = std::make_unique<GlyphSource>();
  source->render = std::move(render);
  source->readFile = std::move(readFile);
  std::lock_guard<std::mutex> g(Registry().lock);
  Registry().fonts[font] = std::move(source);
}

void DetachGlyphSource(FONTOBJ* font) {
  std::lock_guard<std::mutex> g(Registry().lock);
  Registry().fonts.erase(font);
}

// A font without a source is ignored, so a count set before attaching is lost.
void SetGlyphHandleCount(FONTOBJ* font, ULONG count) {
  std::lock_guard<std::mutex> g(Registry().lock);
  auto found = Registry().fonts.find(font);
  if (found != Registry().fonts.end()) found->second->glyphHandleCount = count;
}

StringObject::StringObject(std::vector<GLYPHPOS> glyphs, std::u16string text, DWORD codePage, FLONG accel,
                           RECTL background)
    : glyphs_(std::move(glyphs)), text_(std::move(text)), codePage_(codePage) {
  // The record is filled from the members, not the parameters, which have been moved from. A short
  // string may keep its characters inside the string object itself, so pwszOrg can point into this
  // very object; that is one reason copying is deleted.
  object_.cGlyphs = static_cast<ULONG>(glyphs_.size());
  object_.flAccel = accel;
  object_.ulCharInc = 0;
  object_.rclBkGround = background;
  object_.pgp = glyphs_.empty() ? nullptr : glyphs_.data();
  object_.pwszOrg = text_.empty() ? nullptr : reinterpret_cast<LPWSTR>(text_.data());
  std::lock_guard<std::mutex> g(Registry().lock);
  Registry().strings[&object_] = this;
}

StringObject::~StringObject() {
  std::lock_guard<std::mutex> g(Registry().lock);
  Registry().strings.erase(&object_);
}

BOOL StringObject::Enum(ULONG* count, PGLYPHPOS* glyphs) {
  // The inner min keeps the subtraction from wrapping below zero. With 150 glyphs successive calls
  // give 64, 64 and 22 and return TRUE, TRUE, FALSE, so the call that returns FALSE can still
  // carry glyphs. An empty string gives a count of 0 and a null pointer.
  const size_t n = std::min(kEnumBatch, glyphs_.size() - std::min(next_, glyphs_.size()));
  *count = static_cast<ULONG>(n);
  *glyphs = n ? glyphs_.data() + next_ : nullptr;
  next_ += n;
  return next_ < glyphs_.size();  // TRUE: more batches follow
}

// The lock covers the lookup alone. The caller must keep the StringObject alive while it uses the
// result, and the enumeration position is not guarded against two threads enumerating the same
// string.
StringObject* StringFromObject(const STROBJ* pstro) {
  std::lock_guard<std::mutex> g(Registry().lock);
  auto found = Registry().strings.find(pstro);
  return found == Registry().strings.end() ? nullptr : found->second;
}

}  // namespace platform::engine

using platform::engine::Registry;
using platform::engine::StringFromObject;

extern "C" VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
  if (auto* s = StringFromObject(pstro)) s->StartEnum();
}

extern "C" BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  if (!pc || !ppgpos) return FALSE;
  // Enum moves the shared position forward, so a second pass over the string needs
  // STROBJ_vEnumStart first.
  if (auto* s = StringFromObject(pstro)) return s->Enum(pc, ppgpos);
  // A record of the driver's own: everything it holds in one batch.
  *pc = pstro ? pstro->cGlyphs : 0;
  *ppgpos = pstro ? pstro->pgp : nullptr;
  return FALSE;
}

extern "C" DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro) {
  auto* s = StringFromObject(pstro);
  return s ? s->codePage() : 0;
}

extern "C" ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  // Windows hands out one glyph per call; only glyph images are offered, not outlines.
  if (iMode != FO_GLYPHBITS || cGlyph < 1 || !phg || !ppvGlyph) return 0;
  std::lock_guard<std::mutex> g(Registry().lock);
  auto found = Registry().fonts.find(pfo);
  if (found == Registry().fonts.end()) return 0;
  // Only the first handle is used, even when cGlyph is larger. On each path that returns 0,
  // *ppvGlyph is left untouched, so callers should set it to null beforehand.
  auto* image = platform::engine::ImageOf(*found->second, phg[0]);
  if (!image) return 0;
  *ppvGlyph = &image->data;
  return 1;
}

extern "C" PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  std::lock_guard<std::mutex> g(Registry().lock);
  auto found = Registry().fonts.find(pfo);
  if (found != Registry().fonts.end() && !found->second->fileRead) {
    // The flag is set before the reader runs and whatever it returns, so a font without a file is
    // asked once and then answers null from here on.
    found->second->fileRead = true;
    if (found->second->readFile) found->second->file = found->second->readFile();
  }
  if (found == Registry().fonts.end() || found->second->file.empty()) {
    if (pcjFile) *pcjFile = 0;
    return nullptr;
  }
  if (pcjFile) *pcjFile = static_cast<ULONG>(found->second->file.size());
  return found->second->file.data();
}

extern "C" ULONG APIENTRY FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  std::lock_guard<std::mutex> g(Registry().lock);
  auto found = Registry().fonts.find(pfo);
  if (found == Registry().fonts.end()) return 0;
  const ULONG count = found->second->glyphHandleCount;
  // With a null array the call just reports the count, so a driver can ask for the size, allocate,
  // and call again. The array must have room for `count` handles.
  for (ULONG i = 0; phg != nullptr && i < count; ++i) phg[i] = i;
  return count;
}

namespace {

// Fills the rectangles (device pixels) under the clip with the brush.
BOOL PaintRects(SURFOBJ* pso, CLIPOBJ* pco, const std::vector<RECTL>& rects, BRUSHOBJ* pbo, POINTL* org, MIX mix) {
  std::vector<RECTL> kept;
  for (const RECTL& r : rects) {
    auto parts = platform::engine::ClipRects(pco, r);
    kept.insert(kept.end(), parts.begin(), parts.end());
  }
  // Nothing left under the clip counts as success, because there was nothing to draw.
  if (kept.empty()) return TRUE;
  platform::engine::Clip area(kept.data(), kept.size());
  return EngPaint(pso, area.Object(), pbo, org, mix);
}

}  // namespace

extern "C" BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                   MIX mix) {
  if (!pso || !pstro || !pfo) return FALSE;
  constexpr MIX kCopy = R2_COPYPEN | (R2_COPYPEN << 8);
  // The background goes down first so that the glyphs land on top of it. It is painted with a
  // plain copy in both halves of the mix, whatever mix the caller chose for the text.
  if (prclOpaque && pboOpaque && !PaintRects(pso, pco, {*prclOpaque}, pboOpaque, pptlOrg, kCopy)) return FALSE;
  // Every set pixel of every glyph as runs of whole rows, painted at once.
  std::vector<RECTL> runs;
  STROBJ_vEnumStart(pstro);
  BOOL more = TRUE;
  // The batch is drawn before `more` is tested again, since the last batch arrives together with
  // FALSE.
  while (more) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    more = STROBJ_bEnum(pstro, &count, &glyphs);
    for (ULONG i = 0; i < count && glyphs; ++i) {
      HGLYPH hg = glyphs[i].hg;
      GLYPHDATA* data = nullptr;
      // A glyph that cannot be rendered is skipped and the rest of the string is still drawn.
      if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data) continue;
      const GLYPHBITS* bits = data->gdf.pgb;
      if (!bits || bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) continue;
      const LONG stride = (bits->sizlBitmap.cx + 7) / 8;
      const LONG x0 = glyphs[i].ptl.x + bits->ptlOrigin.x, y0 = glyphs[i].ptl.y + bits->ptlOrigin.y;
      for (LONG y = 0; y < bits->sizlBitmap.cy; ++y) {
        const BYTE* row = bits->aj + static_cast<size_t>(y) * static_cast<size_t>(stride);
        LONG start = -1;
        // The loop goes one step past the width so that a run touching the right edge is closed.
        // For a 10-pixel row with bytes 0x3C 0x40, pixels 2 to 5 and 9 are set, giving runs [2, 6)
        // and [9, 10); the second is closed at x = 10, where the row is not read.
        for (LONG x = 0; x <= bits->sizlBitmap.cx; ++x) {
          const bool on = x < bits->sizlBitmap.cx && (row[x / 8] & (0x80 >> (x % 8)));
          if (on && start < 0) start = x;
          if (!on && start >= 0) {
            runs.push_back(RECTL{x0 + start, y0 + y, x0 + x, y0 + y + 1});
            start = -1;
          }
        }
      }
    }
  }
  if (pboFore && !runs.empty() && !PaintRects(pso, pco, runs, pboFore, pptlOrg, mix)) return FALSE;
  // Underlines and strike-outs: a list ended by an empty rectangle.
  if (prclExtra && pboFore) {
    std::vector<RECTL> extra;
    // Only a rectangle with all four sides zero ends the list, so the caller's array must contain
    // one.
    for (const RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r) extra.push_back(*r);
    if (!extra.empty() && !PaintRects(pso, pco, extra, pboFore, pptlOrg, mix)) return FALSE;
  }
  return TRUE;
}
