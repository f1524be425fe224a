// Glyphs in the browser build: the desktop's, from the glyph atlas of the
// player's language (platform/gfx/atlas_text.h).
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/gfx/atlas_text.h"
#include "platform/gfx/glyph_atlas.h"
#include "platform/gfx/media.h"
#include "platform/gfx/text.h"

namespace kel::platform {

namespace {

// Put there by the page (web/page.js) before the program starts: the
// atlas of the language it speaks.
constexpr char kGlyphFile[] = "/kel-glyphs.bin";

const atlas::Atlas& Glyphs() {
  static const atlas::Atlas a = [] {
    std::string why = "it cannot be read";
    std::optional<atlas::Atlas> read;
    // In one read: a stream's character by character costs the start
    // milliseconds.
    if (std::FILE* f = std::fopen(kGlyphFile, "rb")) {
      std::vector<uint8_t> bytes;
      if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
          bytes.resize(static_cast<size_t>(size));
          if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size())
            read = atlas::ReadAtlas(bytes.data(), bytes.size(), why);
        }
      }
      std::fclose(f);
    }
    if (!read) std::fprintf(stderr, "kel: no glyphs: %s: %s\n", kGlyphFile, why.c_str());
    return read ? std::move(*read) : atlas::Atlas{};
  }();
  return a;
}

}  // namespace

std::string ResolveFontFile(const std::string& face, bool) { return face; }

bool TextCovered(const Font& font, const std::string& utf8) {
  return *atlas::Covers(Glyphs(), font, utf8, atlas::Fit::Lenient);
}

TextImage RasteriseText(const Font& font, int px, const std::string& utf8) {
  return *atlas::DrawText(Glyphs(), font, px, utf8, atlas::Fit::Lenient);
}

}  // namespace kel::platform
