/*
 * Opens two shared libraries at run time and fills one table of function pointers from them, all
 * or nothing: a missing library or symbol closes both again and leaves a reason in the caller's
 * string. The process-wide loader goes through the same path once and keeps the outcome, failure
 * included.
 */
#include "platform/sdl/text_libraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>
#include "platform/sdl/dl_symbol.h"

namespace kel::platform {

namespace {

template <class F>
bool Bind(void* lib, const char* name, F& f, std::string& why) {
  if (DlSymbol(lib, name, f)) return true;
  why = std::string("no ") + name;
  return false;
}

}  // namespace

const TextLibraries* OpenTextLibraries(const char* ttf, const char* fontconfig, std::string& why) {
  void* t = dlopen(ttf, RTLD_NOW | RTLD_LOCAL);
  // Tried only once the first has opened, so dlerror() below speaks of the one that failed.
  void* fc = t ? dlopen(fontconfig, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!t || !fc) {
    const char* e = dlerror();
    why = e ? e : "cannot be opened";
    if (t) dlclose(t);
    return nullptr;
  }
  // Kept for the rest of the run: the faces opened from them live as long.
  auto libs = std::make_unique<TextLibraries>();
  bool ok = true;
// The && stops at the first missing name, so why keeps that one.
#define KEL_BIND_TTF(name) ok = ok && Bind(t, #name, libs->name, why);
#define KEL_BIND_FC(name) ok = ok && Bind(fc, #name, libs->name, why);
  KEL_TTF_FUNCTIONS(KEL_BIND_TTF)
  KEL_FC_FUNCTIONS(KEL_BIND_FC)
#undef KEL_BIND_TTF
#undef KEL_BIND_FC
  if (!ok) {
    dlclose(fc);
    dlclose(t);
    return nullptr;
  }
  return libs.release();
}

const TextLibraries* LoadTextLibraries() {
  // A static's initialiser runs once even when threads race here; the others wait for it.
  static const TextLibraries* libs = [] {
    std::string why;
    const TextLibraries* l = OpenTextLibraries(kTtfLibrary, kFontconfigLibrary, why);
    if (!l) std::fprintf(stderr, "kel: the texts cannot be drawn: %s\n", why.c_str());
    return l;
  }();
  return libs;
}

}  // namespace kel::platform
