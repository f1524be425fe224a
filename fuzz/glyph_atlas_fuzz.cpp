// A glyph atlas file as arbitrary bytes: reading never goes past its end,
// what it reads has every glyph's and text's coverage inside the atlas and
// each font's glyphs and pairs inside their tables, and it writes back to
// the same bytes.
#include <cstdint>
#include <string>

#include "fuzz_util.h"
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
  return 0;
}
