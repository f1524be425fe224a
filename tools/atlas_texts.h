// The texts the game can print, as the glyph atlas tool (tools/text_atlas.cpp)
// gathers them and the tests check the atlas with.
#pragma once

#include <string>
#include <vector>

namespace kel::atlas_texts {

// The C string literals of a source file or a catalogue, adjacent ones
// joined.
std::vector<std::string> Literals(const std::string& src);

// The texts the game puts together rather than spells out: the clock at
// every second of its first hour and every seventh of its tenth, the clear
// screen's time and best-times lines with them, and the version line.
std::vector<std::string> BuiltTexts();

}  // namespace kel::atlas_texts
