// Glyphs from the atlas built into the program where it holds the text for
// certain, else rasterised with SDL_ttf in faces fontconfig finds.
#include <SDL.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <set>
#include <thread>
#include <tuple>

#include "platform/gfx/atlas_text.h"
#include "platform/gfx/glyph_atlas.h"
#include "platform/gfx/media.h"
#include "platform/gfx/text.h"
#include "platform/host/i18n.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/text_libraries.h"

namespace kel::platform {

namespace {

// Only called once LoadTextLibraries has given them.
const TextLibraries& Lib() { return *LoadTextLibraries(); }

// The atlases built into the program, each read (in place) the first time
// its language's texts are drawn.
struct BuiltInGlyphs {
  const atlas::EmbeddedGlyphs* table = nullptr;
  size_t count = 0;
  std::map<std::string, std::optional<atlas::Atlas>> read;
};

BuiltInGlyphs& TheGlyphs() {
  static BuiltInGlyphs g;
  return g;
}

// The atlas of the catalogue's language; nothing when none is built in.
const atlas::Atlas* LanguageAtlas() {
  BuiltInGlyphs& g = TheGlyphs();
  if (!g.table) return nullptr;
  const std::string& lang = CatalogueLanguage().empty() ? atlas::kSourceGlyphs : CatalogueLanguage();
  auto it = g.read.find(lang);
  if (it == g.read.end()) {
    std::optional<atlas::Atlas> a;
    for (size_t i = 0; i < g.count; ++i)
      if (lang == g.table[i].language) {
        std::string why;
        a = atlas::ReadAtlas(g.table[i].begin, static_cast<size_t>(g.table[i].end - g.table[i].begin), why,
                             true);
        if (!a) std::fprintf(stderr, "kel: the glyphs built in for '%s': %s\n", lang.c_str(), why.c_str());
      }
    it = g.read.emplace(lang, std::move(a)).first;
  }
  return it->second ? &*it->second : nullptr;
}

// fontconfig's configuration and caches are loaded for matching and let go
// once the start has resolved the faces the game draws (their files are
// kept): 0.4 MiB the title need not hold. A face not resolved then
// loads them again.
bool fcLoaded = false;

void ReleaseFontconfig() {
  if (!fcLoaded) return;
  Lib().FcFini();
  fcLoaded = false;
  // The matching's heap, freed on the warm-up thread's own arena, goes back
  // to the system before the first frame is composed.
  malloc_trim(0);
}

std::string Match(const std::string& family, const char* lang, bool requireFamily) {
  if (!LoadTextLibraries()) return {};
  if (!fcLoaded) fcLoaded = Lib().FcInit();
  if (!fcLoaded) return {};
  FcPattern* pat = Lib().FcPatternCreate();
  if (!family.empty())
    Lib().FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (lang) {
    FcLangSet* ls = Lib().FcLangSetCreate();
    Lib().FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>(lang));
    Lib().FcPatternAddLangSet(pat, FC_LANG, ls);
    Lib().FcLangSetDestroy(ls);
  }
  Lib().FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  Lib().FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = Lib().FcFontMatch(nullptr, pat, &res);
  std::string out;
  if (m) {
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    bool ok = Lib().FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
    if (ok && requireFamily) {
      ok = Lib().FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
           Lib().FcStrCmpIgnoreCase(fam, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    }
    if (ok && lang && !requireFamily) {
      FcLangSet* have = nullptr;
      ok = Lib().FcPatternGetLangSet(m, FC_LANG, 0, &have) == FcResultMatch &&
           Lib().FcLangSetHasLang(have, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang;
    }
    if (ok) out = reinterpret_cast<const char*>(file);
    Lib().FcPatternDestroy(m);
  }
  Lib().FcPatternDestroy(pat);
  return out;
}

std::string Resolve(const std::string& face) {
  if (face == kJapaneseFace || face.empty() == false) {
    if (face == kJapaneseFace) {
      std::string f = Match(face, nullptr, true);
      if (f.empty()) f = Match("IPAPGothic", nullptr, true);
      if (f.empty()) f = Match("", "ja", false);
      if (!f.empty()) return f;
    } else {
      std::string f = Match(face, nullptr, true);
      if (f.empty() && face == kChineseFace) f = Match("", "zh-cn", false);
      if (!f.empty()) return f;
    }
  }
  // Otherwise a plain, fairly narrow sans.
  std::string f = Match("DejaVu Sans Condensed", nullptr, true);
  if (f.empty()) f = Match("DejaVu Sans", nullptr, true);
  if (f.empty()) f = Match("sans-serif", nullptr, false);
  return f;
}

struct FontCache {
  std::map<std::tuple<std::string, int, bool>, TTF_Font*> fonts;
  std::map<std::string, std::string> files;  // by face: the bold style is SDL_ttf's
  std::set<std::string> missing;             // faces with no file, told once
  ~FontCache() {
    for (auto& [k, f] : fonts)
      if (f) Lib().TTF_CloseFont(f);
  }
};

FontCache& Cache() {
  static FontCache c;
  return c;
}

std::string ResolveFile(const std::string& face) {
  auto& c = Cache();
  auto it = c.files.find(face);
  if (it != c.files.end()) return it->second;
  std::string f = Resolve(face);
  c.files[face] = f;
  return f;
}

TTF_Font* OpenFont(const Font& font, int px) {
  if (!LoadTextLibraries()) return nullptr;
  if (!Lib().TTF_WasInit() && Lib().TTF_Init() != 0) return nullptr;
  auto& c = Cache();
  std::string file = ResolveFile(font.Face);
  auto key = std::make_tuple(file, px, font.Bold);
  auto it = c.fonts.find(key);
  if (it != c.fonts.end()) return it->second;
  TTF_Font* f = file.empty() ? nullptr : Lib().TTF_OpenFont(file.c_str(), px);
  if (!f && c.missing.insert(font.Face).second)
    std::fprintf(stderr, "kel: no font for %s: its texts are not drawn\n", font.Face.c_str());
  if (f) {
    // Size by pixel height of the em, not of the line. Full hinting snaps
    // the stems to whole pixels, so small text stays crisp under its
    // smoothed edges (light hinting greys the 9-point version line).
    Lib().TTF_SetFontHinting(f, TTF_HINTING_NORMAL);
    if (font.Bold) Lib().TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  }
  c.fonts[key] = f;
  return f;
}

bool Covers(TTF_Font* f, const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      len = 4;
    } else
      return true;  // not UTF-8: let the renderer cope
    if (i + len > s.size()) return true;
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (cp >= 0x20 && !Lib().TTF_GlyphIsProvided32(f, cp)) return false;
    i += len;
  }
  return true;
}

// The font's own face when it draws the whole text, else the Japanese face
// (the Latin default lacks the full-width question mark), else the Chinese.
TTF_Font* FaceFor(const Font& font, int px, const std::string& utf8) {
  TTF_Font* f = OpenFont(font, px);
  if (f && !Covers(f, utf8)) {
    Font jp = font;
    jp.Face = kJapaneseFace;
    if (TTF_Font* g = OpenFont(jp, px)) f = g;
    if (!Covers(f, utf8)) {
      Font zh = font;
      zh.Face = kChineseFace;
      if (TTF_Font* g = OpenFont(zh, px); g && Covers(g, utf8)) f = g;
    }
  }
  return f;
}

// fontconfig's start reads every configuration file and cache: the longest
// step before the first frame but SDL's own, so the first faces are found
// and opened on a thread of their own while SDL starts. Only that thread
// touches the faces until the main thread's first use waits for its end.
class WarmUp {
 public:
  ~WarmUp() { Wait(); }
  void Start(std::vector<std::pair<Font, int>> faces, std::vector<std::string> resolve) {
    if (started_) return;
    started_ = true;
    try {
      thread_ = std::thread([faces = std::move(faces), resolve = std::move(resolve)] {
        for (const auto& [font, px] : faces) OpenFont(font, px);
        for (const auto& face : resolve) ResolveFile(face);
        ReleaseFontconfig();
      });
    } catch (const std::system_error&) {
      // No thread to be had: the faces are opened when first drawn.
    }
  }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  bool started_ = false;
  std::thread thread_;
};

WarmUp& TheWarmUp() {
  // Made after the cache, so it is gone first: its thread is over before
  // the faces are closed.
  Cache();
  static WarmUp w;
  return w;
}

}  // namespace

void UseGlyphAtlases(const atlas::EmbeddedGlyphs* table, size_t count) {
  BuiltInGlyphs& g = TheGlyphs();
  g.table = table;
  g.count = table ? count : 0;
  g.read.clear();
}

void WarmUpText(const std::vector<Font>& fonts, const std::vector<std::string>& faces) {
  // At the twips known now (the default until the screen is known); a
  // screen of another density has its sizes opened when first drawn.
  std::vector<std::pair<Font, int>> open;
  for (const Font& f : fonts) open.emplace_back(f, TextPixels(f.Size));
  // Fonts the built-in glyphs have need no file: when they have them all,
  // the text libraries wait for a text they do not hold.
  if (const atlas::Atlas* a = LanguageAtlas()) {
    bool all = true;
    for (const auto& [font, px] : open)
      all = all && std::any_of(a->fonts.begin(), a->fonts.end(), [&](const atlas::AtlasFont& g) {
              return g.face == font.Face && g.px == px && g.bold == font.Bold;
            });
    if (all) return;
  }
  TheWarmUp().Start(std::move(open), faces);
}

bool TextCovered(const Font& font, const std::string& utf8) {
  if (const atlas::Atlas* a = LanguageAtlas())
    if (const std::optional<bool> c = atlas::Covers(*a, font, utf8, atlas::Fit::Exact)) return *c;
  TheWarmUp().Wait();
  TTF_Font* f = FaceFor(font, 16, utf8);
  return f && Covers(f, utf8);
}

std::string ResolveFontFile(const std::string& face, bool) {
  TheWarmUp().Wait();
  return ResolveFile(face);
}

TextImage RasteriseText(const Font& font, int px, const std::string& utf8) {
  if (const atlas::Atlas* a = LanguageAtlas())
    if (std::optional<TextImage> img = atlas::DrawText(*a, font, px, utf8, atlas::Fit::Exact))
      return std::move(*img);
  return RasteriseTextWithFonts(font, px, utf8);
}

TextImage RasteriseTextWithFonts(const Font& font, int px, const std::string& utf8) {
  TheWarmUp().Wait();
  TextImage img;
  TTF_Font* f = FaceFor(font, px, utf8);
  if (f) {
    SDL_Color white{255, 255, 255, 255};
    // Blended: 32-bit ARGB whose alpha is the glyphs' coverage.
    if (SDL_Surface* s = Lib().TTF_RenderUTF8_Blended(f, utf8.c_str(), white)) {
      img.Width = s->w;
      img.Height = s->h;
      img.Mask.assign(static_cast<size_t>(s->w) * s->h, 0);
      SDL_LockSurface(s);
      const uint32_t amask = s->format->Amask;
      const int ashift = s->format->Ashift;
      for (int y = 0; y < s->h; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
          img.Mask[static_cast<size_t>(y) * s->w + x] = static_cast<uint8_t>((row[x] & amask) >> ashift);
      }
      SDL_UnlockSurface(s);
      SDL_FreeSurface(s);
    }
  }
  return img;
}

}  // namespace kel::platform
