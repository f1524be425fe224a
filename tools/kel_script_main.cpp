// kel-script [--dir DIR] [FILE]: the scripted headless driver.
#include <fstream>
#include <iostream>
#include <string>

#include "platform/desktop/program.h"
#include "platform/gfx/media.h"
#include "script/kel_script.h"

int main(int argc, char** argv) {
  // The game's texts from the glyphs built in, as kel draws them.
  kel::platform::UseGlyphAtlases(kel::platform::atlas::kEmbeddedGlyphs,
                                 kel::platform::atlas::kEmbeddedGlyphsCount);
  std::filesystem::path dir;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A trailing --dir with no value fails this test, and the file branch refuses it too, so it
    // ends in the usage error. When repeated, the last folder wins.
    if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "-h" || a == "--help") {
      std::cout << "usage: kel-script [--dir DIR] [FILE]\n";
      return 0;
    } else if (file.empty() && a != "--dir") {
      // Only one file is taken; a second name is a usage error. Other dashed words, a lone -
      // included, land here as names.
      file = a;
    } else {
      std::cerr << "usage: kel-script [--dir DIR] [FILE]\n";
      return 2;
    }
  }
  if (dir.empty()) dir = kel::platform::ProgramFolder();
  // Standard input serves when no file is named or the name is -.
  if (file.empty() || file == "-") return kel::script::Run(std::cin, std::cout, std::cerr, dir);
  std::ifstream in(file);
  if (!in) {
    std::cerr << "kel-script: cannot read " << file << "\n";
    return 2;
  }
  return kel::script::Run(in, std::cout, std::cerr, dir);
}
