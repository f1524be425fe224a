/*
 * Scans source text one character at a time and collects the decoded contents of its string
 * literals; separately, it builds the strings that exist only at run time. The two functions share
 * no state. The scanner passes over line comments and character literals first, so a quote inside
 * either does not start a string.
 */
#include "atlas_texts.h"

#include <cctype>

#include "core/rules.h"
#include "core/state.h"

namespace kel::atlas_texts {

std::vector<std::string> Literals(const std::string& src) {
  std::vector<std::string> out;
  size_t i = 0;
  auto skipSpace = [&](size_t& k) {
    for (;;) {
      while (k < src.size() && std::isspace(static_cast<unsigned char>(src[k]))) ++k;
      if (src.compare(k, 2, "//") == 0) {
        while (k < src.size() && src[k] != '\n') ++k;
      } else {
        return;
      }
    }
  };
  while (i < src.size()) {
    char c = src[i];
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    if (c == '\'') {  // a character literal
      // The skip covers both quotes: three bytes for 'a', four for '\n'.
      i += (i + 1 < src.size() && src[i + 1] == '\\') ? 4 : 3;
      continue;
    }
    if (c != '"') {
      ++i;
      continue;
    }
    std::string lit;
    for (;;) {
      ++i;  // past the opening quote
      while (i < src.size() && src[i] != '"') {
        if (src[i] == '\\' && i + 1 < src.size()) {
          char e = src[i + 1];
          // Takes every hex digit that follows, as C does, and yields one byte: \x41 gives 4 * 16
          // + 1 = 65, an A.
          if (e == 'x') {
            size_t k = i + 2;
            int v = 0;
            while (k < src.size() && std::isxdigit(static_cast<unsigned char>(src[k])))
              v = v * 16 + std::stoi(std::string(1, src[k++]), nullptr, 16);
            lit += static_cast<char>(v);
            i = k;
            continue;
          }
          lit += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
          continue;
        }
        lit += src[i++];
      }
      ++i;  // past the closing quote
      // Looks ahead on a copy, so i stays just past the quote unless another literal follows. A
      // word between two strings keeps them apart.
      size_t k = i;
      skipSpace(k);
      if (k < src.size() && src[k] == '"') {
        i = k;
        continue;
      }
      break;
    }
    out.push_back(lit);
  }
  return out;
}

std::vector<std::string> BuiltTexts() {
  std::vector<std::string> out;
  for (int h : {0, 9})
    for (int m = 0; m < 60; ++m)
      for (int s = 0; s < 60; s += (h == 0 ? 1 : 7)) {
        std::string t = ClockText(static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s));
        out.push_back(t);
        // Nine seconds a minute pass (0, 7, ... 56), each adding six more lines. In hour 9 every
        // step passes.
        if (s % 7 == 0) {
          out.push_back("Clear Time : " + t);
          for (int j = 1; j <= 5; ++j) out.push_back(std::to_string(j) + "  " + t);
        }
      }
  out.push_back("' System Ver" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor));
  return out;
}

}  // namespace kel::atlas_texts
