// A glyph atlas file as arbitrary bytes: reading never goes past its end,
// what it reads has every glyph's and text's coverage inside the atlas and
// each font's glyphs and pairs inside their tables, it writes back to the
// same bytes, and texts set from it (read in place, as the desktop reads
// its own) stay inside their pictures.
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "platform/gfx/atlas_text.h"
#include "platform/gfx/glyph_atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel::platform::atlas;
  std::string why;
  const auto a = ReadAtlas(data, size, why);
  if (!a) {
    KEL_FUZZ_CHECK(!why.empty());
    return 0;
  }
  for (const AtlasFont& f : a->fonts) {
    KEL_FUZZ_CHECK(uint64_t{f.first} + f.count <= a->glyphs.size());
    KEL_FUZZ_CHECK(uint64_t{f.firstKern} + f.kernCount <= a->kerns.size());
    KEL_FUZZ_CHECK(uint64_t{f.firstJoin} + f.joinCount <= a->joins.size());
  }
  for (const AtlasGlyph& g : a->glyphs) {
    KEL_FUZZ_CHECK(g.inkX + g.inkW <= g.width && g.inkY + g.inkH <= g.height);
    KEL_FUZZ_CHECK(uint64_t{g.bits} + uint64_t(g.inkW) * g.inkH <= a->bits.size());
  }
  for (const AtlasText& t : a->texts) {
    KEL_FUZZ_CHECK(t.font < a->fonts.size());
    KEL_FUZZ_CHECK(uint64_t{t.bits} + uint64_t(t.width) * t.height <= a->bits.size());
  }
  const std::vector<uint8_t> again = WriteAtlas(*a);
  KEL_FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), data));
  const auto inPlace = ReadAtlas(data, size, why, true);
  KEL_FUZZ_CHECK(inPlace && inPlace->glyphs.size() == a->glyphs.size());
  for (const AtlasFont& f : inPlace->fonts)
    for (const char* text : {"A", "AB", "A B\xe3\x81\x82", "\xff"})
      for (Fit fit : {Fit::Exact, Fit::Lenient}) {
        const kel::platform::Font font{f.face, 0, f.bold};
        const auto img = DrawText(*inPlace, font, f.px, text, fit);
        if (img) KEL_FUZZ_CHECK(img->Mask.size() == static_cast<size_t>(img->Width) * img->Height);
        Covers(*inPlace, font, text, fit);
      }
  return 0;
}
