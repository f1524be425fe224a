#include "platform/desktop/records_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "core/records.h"
#include "platform/desktop/user_folders.h"

namespace kel::platform {

namespace fs = std::filesystem;

namespace {

constexpr char kProbeName[] = ".kel-probe";

}  // namespace

bool CanCreateFilesIn(const fs::path& folder) {
  const fs::path dir = folder.empty() ? fs::path(".") : folder;
  // Probes of earlier starts that were killed half-way: ours to remove.
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n == kProbeName || (n.rfind(".kel-probe-", 0) == 0 && n.size() == 17)) ::unlink(it->path().c_str());
  }
  // A file with no name cannot be left behind, whenever the game is killed.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // Not every file system has them; then one fixed name, removed above.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  const fs::path probe = dir / kProbeName;
  fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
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
  // Records that sit beside the program (a copy made read-only later, an
  // upgrade) come along once; the program folder is only read.
  for (const char* name : {"save.dat", "score.dat"}) AdoptRecord(programFolder, dir, name);
  return dir;
}

}  // namespace kel::platform
