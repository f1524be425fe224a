// The player's settings: what the game remembers between runs that is not a
// record (the sound on or off, the window's scale). A small text file of its
// own, "key = value" a line, replaced crash-safely as the records are. It is
// never needed: a missing, unreadable or damaged file gives the defaults.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/safe_file.h"

namespace kel {

// The largest scale a file may name; anything above is damage, not a choice.
constexpr int kMaxScale = 16;

struct Settings {
  bool Sound = true;
  // Every window pixel an N x N block; 0 lets the game choose.
  int Scale = 0;
  bool operator==(const Settings&) const = default;
};

// The file's text for these values.
std::string FormatSettings(const Settings& v);
// The values a file's text names, the defaults for those it leaves out;
// nothing when it is damaged, and then `reason` says where. Keys it does not
// know (a later version's) are passed over.
std::optional<Settings> ParseSettings(std::string_view text, std::string& reason);

// The settings file in one folder: read once, written whole at each change.
class SettingsFile {
 public:
  static constexpr char kName[] = "settings.conf";
  // No folder: the defaults, kept for this run only.
  SettingsFile() = default;
  explicit SettingsFile(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Reads the file. A missing one gives the defaults and no reason; one
  // that cannot be read or is damaged gives the defaults, and the result
  // says why. A file that cannot be read is left as it is: it is not
  // written for the rest of the run.
  FileIo Load();
  bool Loaded() const { return loaded_; }
  const Settings& Values() const { return values_; }

  // Takes the new values and writes them, making the folder (0700) when it
  // is missing. The values hold for this run whatever becomes of the file;
  // the result says whether they were written.
  FileIo Save(const Settings& v);

  // Where the file is; empty when there is no folder.
  std::filesystem::path Path() const;

 private:
  std::filesystem::path folder_;
  Settings values_;
  bool loaded_ = false;
  std::string unreadable_;  // why the file could not be read; empty when it could
};

}  // namespace kel
