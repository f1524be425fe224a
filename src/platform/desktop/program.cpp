/*
 * Follows Linux's /proc/self/exe link, so a start through a symlink still gives the real
 * executable's folder.
 */
#include "platform/desktop/program.h"

#include <system_error>

namespace kel::platform {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace kel::platform
