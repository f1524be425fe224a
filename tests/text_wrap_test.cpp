// Where lines break: at spaces in the languages that have them, between the
// characters of Chinese and Japanese, inside a word only when nothing else
// fits. Widths here are one a character, so the cases read at a glance.
#include "platform/gfx/text_wrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kel::platform::WrapText;
using Lines = std::vector<std::string>;

// One unit a character, whatever its bytes.
int Chars(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(WrapText, BreaksWhereTheLanguageAllows) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    Lines want;
  };
  const Case cases[] = {
      {"fits", "short text", 20, {"short text"}},
      {"at a space", "gespeichert werden", 15, {"gespeichert", "werden"}},
      {"the space never starts a line", "ab cd", 2, {"ab", "cd"}},
      {"a run of spaces goes with the break", "ab    cd ef", 5, {"ab", "cd ef"}},
      {"spaces at the ends", "  ab cd  ", 5, {"ab cd"}},
      {"exactly full", "abc def", 7, {"abc def"}},
      {"one short", "abc def", 6, {"abc", "def"}},
      {"several lines", "ne peut pas être enregistré", 10, {"ne peut", "pas être", "enregistré"}},
      {"a word wider than the line", "Bestzeitenspeicher ok", 8, {"Bestzeit", "enspeich", "er ok"}},
      {"newlines", "one\ntwo three", 5, {"one", "two", "three"}},
      {"an empty line between", "a\n\nb", 5, {"a", "", "b"}},
      {"a newline at the end adds nothing", "a\n", 5, {"a"}},
      {"empty", "", 5, {""}},
      {"Japanese between any characters", "セーブできませんでした", 4, {"セーブで", "きません", "でした"}},
      {"never before a stop", "ませんでした。", 6, {"ませんでし", "た。"}},
      {"never before the long-vowel mark", "セーブ", 2, {"セー", "ブ"}},
      {"never after an opening bracket", "あ「い」う", 3, {"あ", "「い」", "う"}},
      {"a Latin word in Chinese stays whole", "按Ctrl+Q结束", 6, {"按", "Ctrl+Q", "结束"}},
      {"Chinese next to a Latin word breaks", "无法保存 F1 帮助", 6, {"无法保存", "F1 帮助"}},
      {"a French apostrophe stays in its word", "n’ont pas", 6, {"n’ont", "pas"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width, Chars), c.want) << c.name;
}

TEST(WrapText, NothingIsLostButTheSpacesItBrokeAt) {
  const std::string text = "Die Bestzeiten konnten nicht gespeichert werden, sagt das Spiel.";
  std::string unspaced;
  for (char c : text)
    if (c != ' ') unspaced += c;
  for (int width = 1; width <= 70; ++width) {
    std::string joined, glued;
    for (const std::string& l : WrapText(text, width, Chars)) {
      ASSERT_FALSE(l.empty()) << width;
      EXPECT_NE(l.front(), ' ') << width;
      EXPECT_NE(l.back(), ' ') << width;
      EXPECT_LE(Chars(l), width) << width << ": " << l;
      joined += (joined.empty() ? "" : " ") + l;
      glued += l;
    }
    glued.erase(std::remove(glued.begin(), glued.end(), ' '), glued.end());
    EXPECT_EQ(glued, unspaced) << width;
    // Once the longest word ("gespeichert") fits, words are never cut.
    if (width >= 11) {
      EXPECT_EQ(joined, text) << width;
    }
  }
}

}  // namespace
