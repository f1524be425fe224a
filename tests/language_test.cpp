// The player's language: which catalogue the environment picks, that every
// catalogue is whole and current, that each menu row fits its row, and that
// the C locale keeps the Japanese menus pixel for pixel.
#include "platform/host/i18n.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/desktop/program.h"
#include "platform/gfx/text.h"
#include "script_helpers.h"

namespace {

namespace fs = std::filesystem;
using kel::platform::MessageLanguages;

const std::vector<std::string> kLanguages = {"en", "de", "fr", "es", "zh_CN"};

// The rows of the End and Load menus, as the game prints them.
const std::vector<std::string> kMenuRows = {"そのまま終わる", "セーブして終わる", "別の絵を選ぶ",
                                            "まちがえた", "前回の続きを遊ぶ"};

struct SourceTexts : testing::Test {
  void TearDown() override { kel::platform::UseLanguages({}, ""); }
};

TEST(MessageLanguages, FollowsTheEnvironmentAsGettextDoes) {
  struct Case {
    const char *language, *lcAll, *lcMessages, *lang;
    std::string want;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, "C", ""},
      {nullptr, nullptr, nullptr, "POSIX", ""},
      {nullptr, nullptr, nullptr, "C.UTF-8", ""},
      {"de", nullptr, nullptr, "C", ""},  // LANGUAGE does not override a C locale
      {"de", nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de_DE.UTF-8"},
      {"", "", "", "fr_FR.UTF-8", "fr_FR.UTF-8"},
      {nullptr, nullptr, "es_ES.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8"},
      {nullptr, "zh_CN.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8", "zh_CN.UTF-8"},
      {nullptr, "C", "es_ES.UTF-8", "de_DE.UTF-8", ""},
      {"fr:de", nullptr, nullptr, "en_GB.UTF-8", "fr:de"},
      {"", nullptr, nullptr, "ja_JP.UTF-8", "ja_JP.UTF-8"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageLanguages(c.language, c.lcAll, c.lcMessages, c.lang), c.want)
        << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(MessageLanguages, TheCataloguesHeaderSaysWhetherItsScriptIsAnAlphabet) {
  struct Case {
    const char* header;
    bool cjk;
  };
  const Case cases[] = {
      {"", true},
      {"Project-Id-Version: kel 0.91\n", true},
      {"Language: \n", true},
      {"Language: zh_CN\nMIME-Version: 1.0\n", true},
      {"Language: ja\n", true},
      {"Language: ko_KR\n", true},
      {"Language: fr\n", false},
      {"Project-Id-Version: kel\nLanguage: de_AT\n", false},
      {"Language: zu\n", false},  // Zulu, not Chinese
      {"Language:es", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kel::platform::CjkCatalogue(c.header), c.cjk) << c.header;
}

// The texts of a catalogue, a long one joined from the lines it is wrapped
// over; the header (the empty text) left out.
std::set<std::string> Msgids(const std::string& poText) {
  std::set<std::string> ids;
  std::istringstream ss(poText);
  std::string id;
  bool inId = false;
  auto quoted = [](const std::string& l, size_t from) { return l.substr(from + 1, l.size() - from - 2); };
  for (std::string line; std::getline(ss, line);) {
    if (line.rfind("msgid \"", 0) == 0) {
      id = quoted(line, 6);
      inId = true;
    } else if (inId && line.size() >= 2 && line.front() == '"') {
      id += quoted(line, 0);
    } else {
      if (inId && !id.empty()) ids.insert(id);
      inId = false;
    }
  }
  if (inId && !id.empty()) ids.insert(id);
  return ids;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Catalogues, TheTemplateIsCurrentAndEveryCatalogueHasItAll) {
  const fs::path src = KEL_SOURCE_DIR;
  const fs::path tmp = fs::temp_directory_path() / ("kel-pot-" + std::to_string(getpid()) + ".pot");
  const std::string cmd = "cd '" + src.string() +
                          "' && xgettext --from-code=UTF-8 --keyword=N_ --keyword=Tr -o '" + tmp.string() +
                          "' $(grep -rl 'N_(' src --include='*.cpp' | sort)";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::set<std::string> marked = Msgids(Slurp(tmp));
  fs::remove(tmp);
  EXPECT_EQ(marked, Msgids(Slurp(src / "po" / "kel.pot"))) << "run tools/update-pot.sh";
  for (const std::string& row : kMenuRows) EXPECT_EQ(marked.count(row), 1u) << row;
  for (const std::string& lang : kLanguages) {
    EXPECT_EQ(Msgids(Slurp(src / "po" / (lang + ".po"))), marked) << lang;
  }
}

// A text seen in a catalogue is found in the sources by a plain search: it is
// written there as it reads, within one marked literal, not as escapes.
TEST(Catalogues, EveryTextReadsInTheSourcesAsInTheCatalogue) {
  const fs::path src = fs::path(KEL_SOURCE_DIR) / "src";
  std::string sources;
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.path().extension() == ".cpp") sources += Slurp(e.path());
  const std::set<std::string> ids = Msgids(Slurp(fs::path(KEL_SOURCE_DIR) / "po" / "kel.pot"));
  ASSERT_FALSE(ids.empty());
  for (const std::string& id : ids) EXPECT_NE(sources.find("N_(\"" + id + "\")"), std::string::npos) << id;
}

TEST_F(SourceTexts, EachLanguageTranslatesEveryTextAndEachRowFits) {
  const fs::path locale = kel::platform::LocaleFolder(kel::platform::ProgramFolder());
  const std::set<std::string> ids = Msgids(Slurp(fs::path(KEL_SOURCE_DIR) / "po" / "kel.pot"));
  for (const std::string& lang : kLanguages) {
    kel::platform::UseLanguages(locale, lang);
    // Chinese in the menus' Japanese face (its own where that lacks a
    // character), the alphabets in a face with their punctuation.
    EXPECT_EQ(kel::platform::CjkTexts(), lang == "zh_CN") << lang;
    const kel::platform::Font menu{kel::app::TextFace(), 12, false};
    for (const std::string& id : ids) {
      const std::string t = kel::platform::Tr(id.c_str());
      if (id != "Kel" && id != "OK") {
        EXPECT_NE(t, id) << lang << ": " << id;
      }
      EXPECT_TRUE(kel::platform::TextCovered(menu, t)) << lang << ": " << t;
    }
    for (const std::string& row : kMenuRows) {
      const std::string t = kel::platform::Tr(row.c_str());
      const kel::platform::TextImage& img = kel::platform::RenderText(menu, t);
      // From x 20 to the overlay's right edge, within the row's 20 pixels.
      EXPECT_LE(img.Width, 256 - 20 - 4) << lang << ": " << t;
      EXPECT_LE(img.Height, 20) << lang << ": " << t;
    }
  }
  // French typography's apostrophe as narrow as a plain one, in a face of
  // the alphabets' own (the Japanese face sets it with a gap after it).
  kel::platform::UseLanguages(locale, "fr");
  const kel::platform::Font fr{kel::app::TextFace(), 12, false};
  EXPECT_NE(kel::platform::ResolveFontFile(fr.Face, false),
            kel::platform::ResolveFontFile(kel::app::kJapaneseFace, false));
  auto w = [&](const char* t) { return kel::platform::RenderText(fr, t).Width; };
  EXPECT_LE(w("n’ont") - w("nont"), w("n'ont") - w("nont") + 1);
  // A language without a catalogue (Japanese among them) keeps the source.
  for (const char* lang : {"ja_JP.UTF-8", "xx", "pt_BR"}) {
    kel::platform::UseLanguages(locale, lang);
    EXPECT_TRUE(kel::platform::CjkTexts()) << lang;
    for (const std::string& id : ids) EXPECT_EQ(kel::platform::Tr(id.c_str()), id) << lang;
  }
  // A full locale name finds its language's catalogue, as LANG gives it.
  kel::platform::UseLanguages(locale, "de_DE.UTF-8");
  EXPECT_STREQ(kel::platform::Tr("まちがえた"), "Zurück");
  kel::platform::UseLanguages(locale, "zh_CN.UTF-8");
  EXPECT_STREQ(kel::platform::Tr("まちがえた"), "返回");
}

// The End menu open over a game, as a player sees it.
kel::platform::Surface EndMenuShot(const std::string& language, const fs::path& dir,
                                   const std::string& name) {
  const fs::path shot = dir / (name + ".png");
  std::string script = language.empty() ? "" : "language " + language + "\n";
  script +=
      "seed 3\nstart\nclick 43 320\nwait 200\nclick 298 22\nwait 200\nclick 340 58\nmove 100 100\nshot " +
      shot.string() + "\n";
  kel::test::ScriptResult r = kel::test::RunScript(dir, script);
  EXPECT_EQ(r.rc, 0) << r.err;
  return kel::test::LoadPng(shot);
}

TEST_F(SourceTexts, PlainLocalesKeepTheJapaneseMenuPixelForPixel) {
  kel::test::TempDir dir;
  const kel::platform::Surface base = EndMenuShot("", dir.path(), "base");
  ASSERT_FALSE(base.Empty());
  for (const char* lang : {"C", "POSIX", "C.UTF-8", "ja_JP.UTF-8", "ja"}) {
    const kel::platform::Surface s = EndMenuShot(lang, dir.path(), std::string("x") + lang);
    EXPECT_TRUE(kel::test::SameRegion(s, 0, 0, base, 0, 0, base.Width(), base.Height())) << lang;
  }
  // Another language changes the rows and nothing else: the overlay's text
  // band differs, the window around the board does not.
  for (const std::string& lang : kLanguages) {
    const kel::platform::Surface s = EndMenuShot(lang, dir.path(), lang);
    EXPECT_FALSE(kel::test::SameRegion(s, 9 + 20, 12 + 60, base, 9 + 20, 12 + 60, 200, 80)) << lang;
    EXPECT_TRUE(kel::test::SameRegion(s, 265, 0, base, 265, 0, 380 - 265, 390)) << lang;
    EXPECT_TRUE(kel::test::SameRegion(s, 0, 268, base, 0, 268, 265, 390 - 268)) << lang;
    EXPECT_TRUE(kel::test::SameRegion(s, 9, 12, base, 9, 12, 256, 60)) << lang;
  }
}

TEST(Catalogues, LanguageIsASettingBeforeStart) {
  kel::test::TempDir dir;
  kel::test::ScriptResult r = kel::test::RunScript(dir.path(), "start\nlanguage de\n");
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("goes before 'start'"), std::string::npos) << r.err;
  r = kel::test::RunScript(dir.path(), "language\n");
  EXPECT_EQ(r.rc, 2);
}

}  // namespace

namespace {

TEST(Catalogues, FoundBesideTheBuildOrTheInstalledProgram) {
  kel::test::TempDir d;
  const fs::path bin = d.path() / "usr" / "games";
  fs::create_directories(bin);
  // Nothing beside it: where the build was configured to install them.
  EXPECT_EQ(kel::platform::LocaleFolder(bin).filename(), "locale");
  EXPECT_NE(kel::platform::LocaleFolder(bin), bin / "locale");
  // Installed: share/locale beside the program's folder.
  const fs::path shared = d.path() / "usr" / "share" / "locale";
  fs::create_directories(shared / "de" / "LC_MESSAGES");
  kel::test::WriteBytes(shared / "de" / "LC_MESSAGES" / "kel.mo", "x");
  EXPECT_EQ(kel::platform::LocaleFolder(bin), shared);
  // A build tree's own catalogues come first; an empty folder does not count.
  fs::create_directories(bin / "locale" / "fr");
  EXPECT_EQ(kel::platform::LocaleFolder(bin), shared);
  fs::create_directories(bin / "locale" / "fr" / "LC_MESSAGES");
  kel::test::WriteBytes(bin / "locale" / "fr" / "LC_MESSAGES" / "kel.mo", "x");
  EXPECT_EQ(kel::platform::LocaleFolder(bin), bin / "locale");
}

}  // namespace
