// Files read whole and replaced crash-safely: a temporary file beside the
// old one, synced, then renamed over it, so a crash or a full disk leaves
// the old bytes or the new ones, whole. Failures come back as values with
// their reason; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kel {

// What became of one read or write of a file.
struct FileIo {
  bool ok = true;      // read (a missing file reads as empty), or written whole
  std::string reason;  // when not: why, in English, naming the file
};

enum class MissingFile { Create, Leave };

// The file's bytes, at most `limit` of them. A missing file reads as empty
// and, with MissingFile::Create, is created empty, never through a link that
// points nowhere. A file that is there but cannot be read (permissions, a
// folder, a pipe, an I/O error) reads as empty and the result says why.
FileIo ReadFileBytes(const std::filesystem::path& path, size_t limit, std::vector<uint8_t>& bytes,
                     MissingFile missing = MissingFile::Create);

// Where a replacement of `path` must land: the path itself, or the file a
// link points to, so the link stays a link. Empty, with the reason, when it
// must not be written (a link to nothing, a folder, not a regular file).
std::filesystem::path ReplaceTarget(const std::filesystem::path& path, std::string& reason);

// Replaces `target` (see ReplaceTarget) with exactly `bytes`. The new file
// gets the ordinary mode (0644 less the umask). On failure the old file is
// as it was.
FileIo ReplaceFile(const std::filesystem::path& target, const std::vector<uint8_t>& bytes);

// Puts `bytes` crash-safely at `target`: over the file there when `replace`,
// otherwise only while no file of that name has appeared. True when placed.
bool PlaceFile(const std::filesystem::path& target, const std::vector<uint8_t>& bytes, bool replace);

// A regular file of no bytes, not a link.
bool IsEmptyFile(const std::filesystem::path& p);

// Test seam: when set, a replacement calls it after the temporary file has
// been written and synced, right before the rename.
using BeforeRenameHook = void (*)();
void SetBeforeRenameHook(BeforeRenameHook hook);

}  // namespace kel
