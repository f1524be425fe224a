// The settings file: what its text means, and that reading or writing it never
// stops the game, never touches a record and never passes a failure off as
// success.
#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "script_helpers.h"

namespace {

namespace fs = std::filesystem;
using kel::ParseSettings;
using kel::Settings;
using kel::SettingsFile;
using kel::test::ReadBytes;
using kel::test::TempDir;
using kel::test::WriteBytes;

// Runs each text through ParseSettings and checks three results together: whether a value came
// back, what it holds, and whether a reason was given. A key the text does not name keeps its
// default, so "scale = 0" alone yields {true, 0} and "sound = off" alone yields {false, 0}.
TEST(SettingsText, ReadsWhatItNamesAndRefusesDamage) {
  struct Case {
    const char* text;
    bool damaged;
    Settings want;
  };
  // The scale rows sit on both sides of the limit: 16 is accepted, 17 and -1 are refused. A single
  // bad line refuses the whole text, as in the last row, where a valid first line does not save
  // it. For damaged rows the third column is never compared.
  const Case cases[] = {
      {"", false, {}},
      {"# nothing but a comment\n\n   \n", false, {}},
      {"sound = off\n", false, {false, 0}},
      {"sound=on\nscale=3\n", false, {true, 3}},
      {"  scale =  16  \r\nsound\t=\toff\r\n", false, {false, 16}},
      {"scale = 0", false, {true, 0}},                      // no newline at the end
      {"sound = off\nsound = on\n", false, {true, 0}},      // the last one counts
      {"colour = blue\nsound = off\n", false, {false, 0}},  // a later version's key
      {"sound = maybe\n", true, {}},
      {"sound = OFF\n", true, {}},
      {"sound =\n", true, {}},
      {"scale = 17\n", true, {}},
      {"scale = -1\n", true, {}},
      {"scale = 2x\n", true, {}},
      {"scale = 99999999999999999999\n", true, {}},
      {"scale = \n", true, {}},
      {"just some words\n", true, {}},
      {"sound = off\n\x01\x02\x03", true, {}},
  };
  for (const Case& c : cases) {
    std::string reason;
    const auto got = ParseSettings(c.text, reason);
    EXPECT_EQ(!got, c.damaged) << c.text;
    // A refused text leaves nothing to dereference, so the values are compared only when there are
    // some.
    if (got) {
      EXPECT_EQ(*got, c.want) << c.text;
    }
    // The reason starts empty for each case and must stay so on success, which lets a caller take
    // any text in it as a failure.
    EXPECT_EQ(reason.empty(), !c.damaged) << c.text;
  }
}

TEST(SettingsText, ANulByteIsDamage) {
  std::string reason;
  // The explicit length of 13 carries the NUL and the newline after it into the string. Built from
  // the bare literal, it would end after "sound = on\n" and parse as valid.
  EXPECT_FALSE(ParseSettings(std::string("sound = on\n\0\n", 13), reason));
  EXPECT_NE(reason.find("line 2"), std::string::npos) << reason;
}

TEST(SettingsText, WhatIsWrittenReadsBackAsItWas) {
  for (const Settings& v :
       {Settings{}, Settings{false, 0}, Settings{true, 1}, Settings{false, kel::kMaxScale}}) {
    std::string reason;
    const auto back = ParseSettings(kel::FormatSettings(v), reason);
    // Stops here on a refusal, because the next line dereferences the result.
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(*back, v);
  }
}

TEST(SettingsFile, AMissingFileGivesTheDefaultsQuietlyAndIsNotMade) {
  TempDir d;
  SettingsFile f(d / "kel");
  const kel::FileIo io = f.Load();
  EXPECT_TRUE(io.ok) << io.reason;
  EXPECT_TRUE(io.reason.empty());
  EXPECT_EQ(f.Values(), Settings{});
  EXPECT_FALSE(fs::exists(d / "kel"));
}

TEST(SettingsFile, SavedValuesComeBackInTheNextRun) {
  TempDir d;
  {
    // Neither "config" nor "kel" exists yet, so the save has to make both levels. The inner scope
    // ends this object before another one loads, so the values can only come back from disk.
    SettingsFile f(d / "config" / "kel");
    f.Load();
    const kel::FileIo io = f.Save(Settings{false, 2});
    ASSERT_TRUE(io.ok) << io.reason;
  }
  // The folder is the player's alone, as configuration folders are.
  struct stat st {};
  ASSERT_EQ(::stat((d / "config" / "kel").c_str(), &st), 0);
  // The mask drops the file type bits that stat puts in the same field, leaving the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  SettingsFile again(d / "config" / "kel");
  EXPECT_TRUE(again.Load().ok);
  EXPECT_EQ(again.Values(), (Settings{false, 2}));
  // Replaced through a temporary file that does not stay behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(d / "config" / "kel"), fs::directory_iterator()), 1);
}

TEST(SettingsFile, DamageOrAnUnreadableFileGivesTheDefaultsAndSaysWhy) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
    bool writable;  // whether a later save may replace it
  };
  // The long file is 5012 bytes of otherwise valid text, a setting and a comment, so only its size
  // can refuse it. The binary one gives its length, 10, to keep the trailing NULs. The folder
  // stands where the file belongs, so no save can replace it.
  const Case cases[] = {
      {"damaged", [](const fs::path& f) { WriteBytes(f, "sound = off\nscale = lots\n"); }, true},
      {"too long", [](const fs::path& f) { WriteBytes(f, "sound = off\n" + std::string(5000, '#')); }, true},
      {"binary", [](const fs::path& f) { WriteBytes(f, std::string("\x89PNG\r\n\x1a\n\0\0", 10)); }, true},
      {"a folder", [](const fs::path& f) { fs::create_directories(f); }, false},
  };
  for (const Case& c : cases) {
    TempDir d;
    const fs::path file = d / SettingsFile::kName;
    c.make(file);
    SettingsFile f(d.path());
    const kel::FileIo io = f.Load();
    EXPECT_FALSE(io.ok) << c.name;
    EXPECT_NE(io.reason.find(file.string()), std::string::npos) << c.name << ": " << io.reason;
    EXPECT_NE(io.reason.find("defaults"), std::string::npos) << c.name << ": " << io.reason;
    EXPECT_EQ(f.Values(), Settings{}) << c.name;
    // Sound off differs from the default, so the check on Values() below can tell a kept value
    // from a fallback.
    const kel::FileIo saved = f.Save(Settings{false, 0});
    EXPECT_EQ(saved.ok, c.writable) << c.name << ": " << saved.reason;
    EXPECT_EQ(saved.reason.empty(), c.writable) << c.name;
    // The values hold for the run either way.
    EXPECT_FALSE(f.Values().Sound) << c.name;
  }
}

// Renaming a new file over the link's own path would replace the link and leave mine.conf with its
// old text. The save must therefore write to the link's target, which the last two checks confirm
// from both ends.
TEST(SettingsFile, ALinkToTheFileStaysALink) {
  TempDir d;
  fs::create_directories(d / "real");
  WriteBytes(d / "real" / "mine.conf", "sound = on\n");
  fs::create_directories(d / "kel");
  fs::create_symlink(d / "real" / "mine.conf", d / "kel" / SettingsFile::kName);
  SettingsFile f(d / "kel");
  ASSERT_TRUE(f.Load().ok);
  ASSERT_TRUE(f.Save(Settings{false, 0}).ok);
  EXPECT_TRUE(fs::is_symlink(d / "kel" / SettingsFile::kName));
  EXPECT_NE(ReadBytes(d / "real" / "mine.conf").find("sound = off"), std::string::npos);
}

// With no folder given, a save that writes nothing still counts as success, and the empty path
// shows there is no file behind it.
TEST(SettingsFile, NoFolderKeepsTheValuesForTheRunAndWritesNothing) {
  SettingsFile f;
  EXPECT_TRUE(f.Load().ok);
  EXPECT_TRUE(f.Save(Settings{false, 3}).ok);
  EXPECT_EQ(f.Values(), (Settings{false, 3}));
  EXPECT_TRUE(f.Path().empty());
}

TEST(SettingsFile, WhereNothingMayBeWrittenTheSaveSaysWhy) {
  TempDir d;
  WriteBytes(d / "file", "x");
  fs::create_directories(d / "dangling");
  fs::create_symlink(d / "gone", d / "dangling" / SettingsFile::kName);
  // The first folder cannot be made because its parent is a regular file; the second exists, but
  // its settings name links to a missing target.
  for (const fs::path& folder : {d / "file" / "kel", d / "dangling"}) {
    SettingsFile f(folder);
    // The outcome of the load is left unchecked; only the defaults it leaves behind matter here.
    f.Load();
    EXPECT_EQ(f.Values(), Settings{});
    const kel::FileIo io = f.Save(Settings{false, 0});
    EXPECT_FALSE(io.ok) << folder;
    EXPECT_NE(io.reason.find(d.path().string()), std::string::npos) << io.reason;
  }
  // A link to nothing is never followed to make a file.
  EXPECT_FALSE(fs::exists(d / "gone"));
}

}  // namespace
