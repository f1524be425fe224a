// The player's language: the game's texts through gettext, from the
// catalogues beside the build or the installed ones. The Japanese texts are
// the source texts and stand as they are wherever no catalogue applies.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Marks a source text for the catalogue; it is looked up where it is shown.
#define N_(text) text

namespace kel::platform {

// The catalogue languages the environment asks for, as gettext reads them:
// a C or POSIX locale (or none) keeps the source texts (""), and otherwise
// LANGUAGE, when set, comes before the locale of LC_ALL, LC_MESSAGES or LANG.
// Works on the names alone, so no locale needs to be generated.
std::string MessageLanguages(const char* language, const char* lcAll, const char* lcMessages,
                             const char* lang);
// The same, from this process's environment.
std::string MessageLanguagesFromEnvironment();

// Where the catalogues are: <program>/locale in a build tree, else the
// share/locale beside an installed program's folder, else where the build
// was configured to install them.
std::filesystem::path LocaleFolder(const std::filesystem::path& programFolder);

// Looks texts up in `languages` (a colon list as above; "" keeps the source
// texts) from the catalogues under `localeFolder`. Call before any thread
// starts: it sets this process's LANGUAGE.
void UseLanguages(const std::filesystem::path& localeFolder, const std::string& languages);
const std::string& ActiveLanguages();

// The text in the chosen language; the source text itself when no
// catalogue has it.
const char* Tr(const char* source);

// Whether the texts are written in Chinese or Japanese characters: the
// source texts, or a catalogue of Chinese, Japanese or Korean. Every other
// catalogue's language is written in an alphabet, with its own punctuation.
bool CjkTexts();

// The language a catalogue's header names ("Language: fr\n...": "fr");
// empty when it names none.
inline std::string_view CatalogueHeaderLanguage(std::string_view header) {
  const size_t at = header.find("Language:");
  if (at == std::string_view::npos) return {};
  std::string_view v = header.substr(at + 9);
  v = v.substr(0, v.find('\n'));
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  return v;
}

// The language of the catalogue the texts come from, as its header names
// it; "" for the source texts.
const std::string& CatalogueLanguage();

// Whether a catalogue's header names Chinese, Japanese or Korean: a header
// that names no language counts as the source's.
inline bool CjkCatalogue(std::string_view header) {
  const std::string_view v = CatalogueHeaderLanguage(header);
  if (v.empty()) return true;
  for (std::string_view cjk : {"zh", "ja", "ko"})
    if (v.substr(0, 2) == cjk && (v.size() == 2 || v[2] == '_' || v[2] == '-' || v[2] == '.' || v[2] == '@'))
      return true;
  return false;
}

}  // namespace kel::platform
