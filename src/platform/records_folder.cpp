#include "platform/records_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace kel::platform {

namespace fs = std::filesystem;

namespace {

// The user's data folder; empty if neither the variable nor a home is known.
fs::path UserDataHome() {
  // A relative value is not to be trusted: it would follow the current folder.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  std::string h = home && *home == '/' ? home : "";
  if (h.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') h = pw->pw_dir;
  }
  if (h.empty()) return {};
  return fs::path(h) / ".local" / "share";
}

}  // namespace

bool CanCreateFilesIn(const fs::path& folder) {
  std::string probe = ((folder.empty() ? fs::path(".") : folder) / ".kel-probe-XXXXXX").string();
  int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

fs::path RecordsFolder(const fs::path& programFolder) {
  if (CanCreateFilesIn(programFolder)) return programFolder;
  const fs::path base = UserDataHome();
  if (base.empty()) return programFolder;
  const fs::path dir = base / "kel";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Nowhere to write: the records still read, as from a read-only folder.
  if (!fs::is_directory(dir, ec)) return programFolder;
  return dir;
}

}  // namespace kel::platform
