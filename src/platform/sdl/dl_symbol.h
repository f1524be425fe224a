// A library function looked up by name into a typed pointer: the X and
// text libraries are reached through dlopen, never linked.
#pragma once

#include <dlfcn.h>

namespace kel::platform {

// False, and fn null, when lib is null or has no such function.
template <class F>
bool DlSymbol(void* lib, const char* name, F& fn) {
  fn = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  return fn != nullptr;
}

}  // namespace kel::platform
