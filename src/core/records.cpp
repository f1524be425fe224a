/*
 * Moves whole records between the game's state and a folder. Each operation first finds the file's
 * actual spelling, then leaves the disk work to the file routines and the byte format to the
 * layout code. Reading and writing pick the record by number, adopting one from another folder
 * goes by name. Exceptions raised during the file work end as a failed result or false.
 */
#include "core/records.h"

#include <sys/stat.h>

#include <exception>
#include <system_error>

namespace kel {
namespace {

namespace fs = std::filesystem;

// Folds only A to Z, whatever the locale: 'S' (83) + 32 matches 's' (115). Other bytes must be
// equal.
bool AsciiEqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path RecordPath(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  // An empty folder is listed as the current one, but the result is still joined to the empty path
  // and stays a bare name.
  const fs::path listed = folder.empty() ? fs::path(".") : folder;
  std::string found;
  // A folder that cannot be listed ends the loop at once, and the name is then used as given.
  for (fs::directory_iterator it(listed, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // Entries may differ only in case; every spelling takes the same one.
    if (AsciiEqualNoCase(entry, name) && (found.empty() || entry < found)) found = entry;
  }
  return folder / (found.empty() ? name : found);
}

RecordIo ReadRecord(const std::filesystem::path& folder, const std::string& name, int which, State& s) {
  std::vector<uint8_t> bytes;
  RecordIo io;
  try {
    io = ReadFileBytes(RecordPath(folder, name), which == 0 ? kMaxSaveBytes : kMaxScoreBytes, bytes);
  } catch (const std::exception& e) {
    bytes.clear();
    io = {false, "cannot read " + name + ": " + e.what()};
  }
  // Decoding runs after a failed read too: the empty bytes reset the record, so no earlier one
  // lingers in the state.
  if (which == 0) {
    s.SaveRec = DecodeSaveRecord(bytes.data(), bytes.size());
  } else {
    s.ScoreRec = DecodeScoreRecord(bytes.data(), bytes.size());
  }
  return io;
}

RecordIo WriteRecord(const std::filesystem::path& folder, const std::string& name, int which,
                     const State& s) {
  try {
    const std::vector<uint8_t> bytes =
        which == 0 ? EncodeSaveRecord(s.SaveRec) : EncodeScoreRecord(s.ScoreRec);
    std::string reason;
    const fs::path target = ReplaceTarget(RecordPath(folder, name), reason);
    if (target.empty()) return {false, reason};
    return ReplaceFile(target, bytes);
  } catch (const std::exception& e) {
    return {false, "cannot write " + name + ": " + e.what()};
  }
}

bool AdoptRecord(const std::filesystem::path& from, const std::filesystem::path& into,
                 const std::string& name) {
  try {
    const fs::path mine = RecordPath(into, name);
    struct stat st {};
    // lstat sees the link itself, so even a link to nothing counts as a record already there and
    // is left alone.
    const bool have = ::lstat(mine.c_str(), &st) == 0;
    if (have && !IsEmptyFile(mine)) return false;
    std::vector<uint8_t> bytes;
    const size_t limit = AsciiEqualNoCase(name, "save.dat") ? kMaxSaveBytes : kMaxScoreBytes;
    // Reads only: `from` is not ours, so a missing record is not made there.
    if (!ReadFileBytes(RecordPath(from, name), limit, bytes, MissingFile::Leave).ok || bytes.empty())
      return false;
    // Never over a record that appeared meanwhile; over the empty one, yes.
    return PlaceFile(have ? mine : into / name, bytes, have);
  } catch (...) {
    return false;
  }
}

}  // namespace kel
