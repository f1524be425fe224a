// Glyphs rasterised with SDL_ttf, in faces fontconfig finds.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>

#include "platform/gfx/media.h"
#include "platform/gfx/text.h"
#include "platform/sdl/sdl_text.h"

namespace kel::platform {

namespace {

std::string Match(const std::string& family, const char* lang, bool requireFamily) {
  static bool inited = FcInit();
  if (!inited) return {};
  FcPattern* pat = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (lang) {
    FcLangSet* ls = FcLangSetCreate();
    FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pat, FC_LANG, ls);
    FcLangSetDestroy(ls);
  }
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(nullptr, pat, &res);
  std::string out;
  if (m) {
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
    if (ok && requireFamily) {
      ok = FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
           FcStrCmpIgnoreCase(fam, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    }
    if (ok && lang && !requireFamily) {
      FcLangSet* have = nullptr;
      ok = FcPatternGetLangSet(m, FC_LANG, 0, &have) == FcResultMatch &&
           FcLangSetHasLang(have, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang;
    }
    if (ok) out = reinterpret_cast<const char*>(file);
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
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
  std::map<std::pair<std::string, bool>, std::string> files;
  ~FontCache() {
    for (auto& [k, f] : fonts)
      if (f) TTF_CloseFont(f);
  }
};

FontCache& Cache() {
  static FontCache c;
  return c;
}

std::string ResolveFile(const std::string& face, bool bold) {
  auto& c = Cache();
  auto key = std::make_pair(face, bold);
  auto it = c.files.find(key);
  if (it != c.files.end()) return it->second;
  std::string f = Resolve(face);
  c.files[key] = f;
  return f;
}

TTF_Font* OpenFont(const Font& font, int px) {
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  auto& c = Cache();
  std::string file = ResolveFile(font.Face, font.Bold);
  auto key = std::make_tuple(file, px, font.Bold);
  auto it = c.fonts.find(key);
  if (it != c.fonts.end()) return it->second;
  TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), px);
  if (f) {
    // Size by pixel height of the em, not of the line. Full hinting snaps
    // the stems to whole pixels, so small text stays crisp under its
    // smoothed edges (light hinting greys the 9-point version line).
    TTF_SetFontHinting(f, TTF_HINTING_NORMAL);
    if (font.Bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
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
    if (cp >= 0x20 && !TTF_GlyphIsProvided32(f, cp)) return false;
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
  void Start(std::vector<std::pair<Font, int>> faces) {
    if (started_) return;
    started_ = true;
    try {
      thread_ = std::thread([faces = std::move(faces)] {
        for (const auto& [font, px] : faces) OpenFont(font, px);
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

void WarmUpText(const std::vector<Font>& fonts) {
  // At the twips known now (the default until the screen is known); a
  // screen of another density has its sizes opened when first drawn.
  std::vector<std::pair<Font, int>> faces;
  for (const Font& f : fonts) faces.emplace_back(f, TextPixels(f.Size));
  TheWarmUp().Start(std::move(faces));
}

bool TextCovered(const Font& font, const std::string& utf8) {
  TheWarmUp().Wait();
  TTF_Font* f = FaceFor(font, 16, utf8);
  return f && Covers(f, utf8);
}

std::string ResolveFontFile(const std::string& face, bool bold) {
  TheWarmUp().Wait();
  return ResolveFile(face, bold);
}

TextImage RasteriseText(const Font& font, int px, const std::string& utf8) {
  TheWarmUp().Wait();
  TextImage img;
  TTF_Font* f = FaceFor(font, px, utf8);
  if (f) {
    SDL_Color white{255, 255, 255, 255};
    // Blended: 32-bit ARGB whose alpha is the glyphs' coverage.
    if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, utf8.c_str(), white)) {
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
