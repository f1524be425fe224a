#include "platform/gfx/text_wrap.h"

#include <string_view>

namespace kel::platform {

namespace {

struct Char {
  size_t at, len;  // bytes of the text
  char32_t cp;
};

// UTF-8 into characters; a stray byte is a character of its own.
std::vector<Char> Split(std::string_view s) {
  std::vector<Char> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back({i, len, cp});
    i += len;
  }
  return out;
}

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Marks a line may not start with (closing brackets, stops, small kana,
// the long-vowel mark) or end with (opening brackets).
constexpr std::u32string_view kNoStart =
    U"、。，．・：；？！ー）」』】〕〉》〙〗｝］゛゜ヽヾゝゞ々ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
    U"）．，：；？！］｝,.:;?!)]}%’”";
constexpr std::u32string_view kNoEnd = U"（「『【〔〈《〘〖｛［([{‘“";

bool NoStart(char32_t c) { return kNoStart.find(c) != std::u32string_view::npos; }
bool NoEnd(char32_t c) { return kNoEnd.find(c) != std::u32string_view::npos; }

// Whether a line may break before chars[i].
bool BreakBefore(const std::vector<Char>& chars, size_t i) {
  const char32_t a = chars[i - 1].cp, b = chars[i].cp;
  if (IsSpace(b)) return false;  // a run of spaces goes with the line before
  if (IsSpace(a)) return true;
  if (!IsCjk(a) && !IsCjk(b)) return false;
  return !NoStart(b) && !NoEnd(a);
}

void WrapParagraph(std::string_view text, int maxWidth, const TextWidthFn& width,
                   std::vector<std::string>& out) {
  const std::vector<Char> chars = Split(text);
  const size_t n = chars.size();
  auto piece = [&](size_t from, size_t to) {
    // Without the spaces it ends with.
    while (to > from && IsSpace(chars[to - 1].cp)) --to;
    const size_t a = from < n ? chars[from].at : text.size(), b = to < n ? chars[to].at : text.size();
    return std::string(text.substr(a, (to > from ? b : a) - a));
  };
  size_t start = 0;
  bool any = false;
  for (;;) {
    while (start < n && IsSpace(chars[start].cp)) ++start;
    if (start >= n) break;
    // The furthest break that still fits.
    size_t end = 0;
    for (size_t e = start + 1; e <= n; ++e) {
      if (e < n && !BreakBefore(chars, e)) continue;
      if (width(piece(start, e)) > maxWidth) break;
      end = e;
    }
    // A word wider than the line: as much of it as fits, at least a character.
    if (end == 0) {
      end = start + 1;
      while (end < n && !IsSpace(chars[end].cp) && width(piece(start, end + 1)) <= maxWidth) ++end;
    }
    out.push_back(piece(start, end));
    any = true;
    start = end;
  }
  if (!any) out.push_back({});
}

}  // namespace

bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FFF) ||  // radicals
         (c >= 0x3000 && c <= 0x33FF) ||  // punctuation, kana, bopomofo, enclosed, compatibility
         (c >= 0x3400 && c <= 0x4DBF) ||  // ideographs, extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // ideographs
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full- and half-width forms
         (c >= 0x20000 && c <= 0x3FFFF);  // the supplementary ideographs
}

std::vector<std::string> WrapText(const std::string& utf8, int maxWidth, const TextWidthFn& width) {
  std::vector<std::string> out;
  std::string_view rest = utf8;
  for (;;) {
    const size_t nl = rest.find('\n');
    WrapParagraph(rest.substr(0, nl), maxWidth, width, out);
    if (nl == std::string_view::npos || nl + 1 == rest.size()) break;
    rest = rest.substr(nl + 1);
  }
  return out;
}

}  // namespace kel::platform
