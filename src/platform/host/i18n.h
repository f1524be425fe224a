// The player's language: the game's texts through gettext, from the
// catalogues beside the build or the installed ones. The Japanese texts are
// the source texts and stand as they are wherever no catalogue applies.
#pragma once

#include <filesystem>
#include <string>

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

}  // namespace kel::platform
