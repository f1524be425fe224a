// Breaking a text into lines that fit a width: at spaces in the languages
// that have them, between any two characters of Chinese and Japanese (but
// never before a closing mark nor after an opening one), and inside a word
// only when the word alone is wider than the line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kel::platform {

// The pixels `text` takes; a line of UTF-8 with no newline.
using TextWidthFn = std::function<int(const std::string& text)>;

// The lines, in order: each ends where the text has a newline or where the
// next piece would pass maxWidth. No line starts or ends with the space it
// broke at. A newline at the very end adds no line; an empty text is one
// empty line.
std::vector<std::string> WrapText(const std::string& utf8, int maxWidth, const TextWidthFn& width);

// Whether the character is written in Chinese or Japanese script (kana,
// ideographs, their punctuation, full-width forms): a line may break on
// either side of it.
bool IsCjk(char32_t c);

}  // namespace kel::platform
