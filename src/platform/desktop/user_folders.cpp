#include "platform/desktop/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kel::platform {

namespace fs = std::filesystem;

namespace {

// `variable` when set to an absolute folder (a relative value would follow
// the current folder), else `underHome` in the home folder.
fs::path XdgFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  std::string h = home && *home == '/' ? home : "";
  if (h.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') h = pw->pw_dir;
  }
  if (h.empty()) return {};
  return fs::path(h) / underHome;
}

}  // namespace

fs::path UserDataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

fs::path UserConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

fs::path SettingsFolder() {
  const fs::path base = UserConfigHome();
  return base.empty() ? fs::path() : base / "kel";
}

}  // namespace kel::platform
