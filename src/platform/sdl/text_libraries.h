// The text libraries, SDL_ttf and fontconfig (with HarfBuzz, FreeType and
// theirs), opened by their sonames with the first text the glyph atlas does
// not hold: until then they are not even mapped.
#pragma once

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <string>

namespace kel::platform {

#define KEL_TTF_FUNCTIONS(X)                                                             \
  X(TTF_WasInit)                                                                         \
  X(TTF_Init) X(TTF_OpenFont) X(TTF_SetFontHinting) X(TTF_SetFontStyle) X(TTF_CloseFont) \
      X(TTF_GlyphIsProvided32) X(TTF_RenderUTF8_Blended)
#define KEL_FC_FUNCTIONS(X)                                                                                  \
  X(FcInit)                                                                                                  \
  X(FcFini) X(FcPatternCreate) X(FcPatternAddString) X(FcLangSetCreate) X(FcLangSetAdd)                      \
      X(FcPatternAddLangSet) X(FcLangSetDestroy) X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontMatch) \
          X(FcPatternGetString) X(FcStrCmpIgnoreCase) X(FcPatternGetLangSet) X(FcLangSetHasLang)             \
              X(FcPatternDestroy)

struct TextLibraries {
#define KEL_TEXT_FUNCTION(name) decltype(&::name) name = nullptr;
  KEL_TTF_FUNCTIONS(KEL_TEXT_FUNCTION)
  KEL_FC_FUNCTIONS(KEL_TEXT_FUNCTION)
#undef KEL_TEXT_FUNCTION
};

// The sonames the game opens (debian/control names their packages).
inline constexpr char kTtfLibrary[] = "libSDL2_ttf-2.0.so.0";
inline constexpr char kFontconfigLibrary[] = "libfontconfig.so.1";

// The libraries, opened once by these names; nothing when either cannot be
// opened or lacks a function, which stderr is told once. Safe from any thread.
const TextLibraries* LoadTextLibraries();

// The same from other names, each time anew (the tests' missing library).
const TextLibraries* OpenTextLibraries(const char* ttf, const char* fontconfig, std::string& why);

}  // namespace kel::platform
