/*
 * Keeps the player's settings in memory and in a small text file of "key = value" lines. Loading
 * starts from the defaults and replaces them only once the whole text has parsed, so one bad line
 * discards the good ones too. Saving changes the values in memory first, then makes the folder,
 * finds the file behind any link and replaces it whole. The two share the reason of a failed read,
 * which makes later saves refuse to write. Without a folder the values live in memory only.
 */
#include "core/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace kel {
namespace {

namespace fs = std::filesystem;

// Far more than the file ever holds; a longer one is not ours.
constexpr size_t kMaxSettingsBytes = 4096;

// The carriage return goes only from the back, so lines ending in CR LF read like plain ones. The
// result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Makes the folder and any missing parent, each only for its owner, as the
// desktop's rule for configuration folders asks. A folder already there is
// passed over unasked: not every file system answers a mkdir of its root
// with EEXIST (the browser build's says EINVAL).
bool MakeFolder(const fs::path& folder, std::string& reason) {
  fs::path at;
  for (const fs::path& part : folder) {
    at /= part;
    struct stat there {};
    if (::stat(at.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) continue;
    // EEXIST covers a folder that appeared since the stat, but also a plain file of that name,
    // which is why the finished path is checked again below.
    if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
    reason = "cannot make the folder \"" + at.string() + "\": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    reason = "cannot write in \"" + folder.string() + "\": it is not a folder";
    return false;
  }
  return true;
}

}  // namespace

// Only these lines are written, so a save drops comments or unknown keys added to the file by
// hand.
std::string FormatSettings(const Settings& v) {
  return "# Kel's settings, written by the game.\n"
         "sound = " +
         std::string(v.Sound ? "on" : "off") + "\nscale = " + std::to_string(v.Scale) + "\n";
}

std::optional<Settings> ParseSettings(std::string_view text, std::string& reason) {
  Settings v;
  int lineNo = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNo;
    const std::string at = "line " + std::to_string(lineNo);
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not count as negative and fail
    // the test.
    for (unsigned char c : raw) {
      if (c < 0x20 && c != '\t' && c != '\r') {
        reason = at + " is not text";
        return std::nullopt;
      }
    }
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      reason = at + " is not \"key = value\"";
      return std::nullopt;
    }
    // Only the first '=' splits the line. A key matching neither name below is passed over, and a
    // repeated key keeps its last value.
    const std::string_view key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (key == "sound") {
      if (value != "on" && value != "off") {
        reason = at + ": sound is on or off";
        return std::nullopt;
      }
      v.Sound = value == "on";
    } else if (key == "scale") {
      int n = -1;
      const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The number must use up the whole value: "3x" yields 3 but stops at the x and is refused,
      // as are an empty value and one too large for an int.
      if (ec != std::errc() || p != value.data() + value.size() || n < 0 || n > kMaxScale) {
        reason = at + ": scale is a whole number from 0 to " + std::to_string(kMaxScale);
        return std::nullopt;
      }
      v.Scale = n;
    }
  }
  return v;
}

fs::path SettingsFile::Path() const { return folder_.empty() ? fs::path() : folder_ / kName; }

FileIo SettingsFile::Load() {
  loaded_ = true;
  values_ = Settings{};
  if (folder_.empty()) return {};
  const fs::path path = Path();
  std::vector<uint8_t> bytes;
  // One byte beyond the limit is asked for, so that a file of exactly 4096 bytes passes and a
  // longer one shows itself.
  FileIo io = ReadFileBytes(path, kMaxSettingsBytes + 1, bytes, MissingFile::Leave);
  if (!io.ok) {
    unreadable_ = io.reason;
    io.reason += "; the defaults are used and the file is left as it is";
    return io;
  }
  // Damage, unlike a failed read, leaves unreadable_ alone, so it does not itself stop the next
  // save from replacing the file.
  if (bytes.size() > kMaxSettingsBytes)
    return {false, "\"" + path.string() + "\" is damaged (it is too long); the defaults are used"};
  std::string why;
  const auto parsed =
      ParseSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
  if (!parsed) return {false, "\"" + path.string() + "\" is damaged (" + why + "); the defaults are used"};
  values_ = *parsed;
  return {};
}

FileIo SettingsFile::Save(const Settings& v) {
  // Set before anything can fail, so the player's choice holds for this run even if it cannot be
  // written.
  values_ = v;
  loaded_ = true;
  if (folder_.empty()) return {};
  if (!unreadable_.empty()) return {false, "not writing the settings: " + unreadable_};
  std::string reason;
  if (!MakeFolder(folder_, reason)) return {false, reason};
  const fs::path target = ReplaceTarget(Path(), reason);
  if (target.empty()) return {false, reason};
  const std::string text = FormatSettings(v);
  return ReplaceFile(target, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace kel
