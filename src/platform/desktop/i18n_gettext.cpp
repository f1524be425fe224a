#include "platform/host/i18n.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <system_error>

#ifndef KEL_LOCALEDIR
#define KEL_LOCALEDIR "/usr/local/share/locale"
#endif

extern "C" int _nl_msg_cat_cntr;  // bumped to make gettext look again

namespace kel::platform {

namespace {

constexpr char kDomain[] = "kel";

std::string& Active() {
  static std::string languages;
  return languages;
}

bool& Cjk() {
  static bool cjk = true;
  return cjk;
}

std::string& Catalogue() {
  static std::string language;
  return language;
}

bool Set(const char* v) { return v && *v; }

// "C", "POSIX" and "C.UTF-8" and the like: the source texts.
bool IsPlainLocale(const std::string& name) {
  return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

bool HasCatalogues(const std::filesystem::path& dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (std::filesystem::is_regular_file(it->path() / "LC_MESSAGES" / "kel.mo", ec)) return true;
  return false;
}

}  // namespace

std::string MessageLanguages(const char* language, const char* lcAll, const char* lcMessages,
                             const char* lang) {
  const char* locale = Set(lcAll) ? lcAll : Set(lcMessages) ? lcMessages : Set(lang) ? lang : nullptr;
  if (!locale || IsPlainLocale(locale)) return "";
  if (Set(language)) return language;
  return locale;
}

std::string MessageLanguagesFromEnvironment() {
  return MessageLanguages(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                          std::getenv("LANG"));
}

std::filesystem::path LocaleFolder(const std::filesystem::path& programFolder) {
  const std::filesystem::path built = programFolder / "locale";
  if (HasCatalogues(built)) return built;
  const std::filesystem::path installed = programFolder.parent_path() / "share" / "locale";
  if (HasCatalogues(installed)) return installed;
  return KEL_LOCALEDIR;
}

void UseLanguages(const std::filesystem::path& localeFolder, const std::string& languages) {
  Active() = languages;
  Cjk() = true;
  Catalogue().clear();
  if (languages.empty()) return;
  bindtextdomain(kDomain, localeFolder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  // gettext follows LANGUAGE whenever the messages locale is not plain C;
  // C.UTF-8 is always there, so the player's locale need not be generated.
  // Only the messages category changes: numbers and text stay as in C.
  if (!std::setlocale(LC_MESSAGES, "C.UTF-8")) std::setlocale(LC_MESSAGES, "");
  setenv("LANGUAGE", languages.c_str(), 1);
  ++_nl_msg_cat_cntr;
  // The empty text is the header of the catalogue gettext found, or itself
  // when it found none.
  const char* header = dgettext(kDomain, "");
  Cjk() = CjkCatalogue(header);
  Catalogue() = CatalogueHeaderLanguage(header);
}

bool CjkTexts() { return Cjk(); }

const std::string& ActiveLanguages() { return Active(); }

const std::string& CatalogueLanguage() { return Catalogue(); }

const char* Tr(const char* source) {
  if (Active().empty() || !source || !*source) return source;
  return dgettext(kDomain, source);
}

}  // namespace kel::platform
