// The player's language in the browser build: the desktop's catalogues,
// compiled at build time and embedded beside the other assets, looked up as
// gettext looks them up (each language of the list in turn, by its full
// name, then by the language alone). The page names the languages; the
// environment and the locale folders are the desktop's alone.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host/i18n.h"
#include "platform/host/resources.h"

namespace kel::platform {

namespace {

using Catalogue = std::map<std::string, std::string>;

struct State {
  std::string languages;
  std::vector<Catalogue> catalogues;  // in the list's order
  bool cjk = true;                    // the first catalogue's language, or the source's
  std::string language;               // as its header names it
};

State& Active() {
  static State s;
  return s;
}

// A compiled catalogue; what it holds of it when its tables lie about their
// sizes, nothing when it is not one.
Catalogue Read(const uint8_t* d, size_t n) {
  Catalogue c;
  if (!d || n < 20) return c;
  const uint32_t magic = d[0] | d[1] << 8 | d[2] << 16 | static_cast<uint32_t>(d[3]) << 24;
  const bool big = magic == 0xde120495u;
  if (!big && magic != 0x950412deu) return c;
  auto u32 = [&](uint64_t at) -> uint64_t {
    if (at + 4 > n) return UINT64_MAX;
    const uint8_t* p = d + at;
    return big ? (uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3])
               : (p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24);
  };
  // A string of the table at `table`, entry i: up to its first NUL (a
  // plural's first form).
  auto text = [&](uint64_t table, uint64_t i, std::string& out) {
    const uint64_t len = u32(table + 8 * i), at = u32(table + 8 * i + 4);
    if (len == UINT64_MAX || at == UINT64_MAX || at + len > n) return false;
    out.assign(reinterpret_cast<const char*>(d + at), len);
    out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
    return true;
  };
  const uint64_t count = u32(8), ids = u32(12), strs = u32(16);
  if (count == UINT64_MAX || ids == UINT64_MAX || strs == UINT64_MAX) return c;
  for (uint64_t i = 0; i < count; ++i) {
    std::string id, str;
    if (!text(ids, i, id) || !text(strs, i, str)) break;
    // The header (the empty text's) is kept under its own name.
    if (!str.empty()) c.emplace(std::move(id), std::move(str));
  }
  return c;
}

// "de_DE.UTF-8@euro": de_DE, then de.
std::vector<std::string> Names(std::string lang) {
  lang = lang.substr(0, lang.find_first_of(".@"));
  std::vector<std::string> out;
  if (lang.empty()) return out;
  out.push_back(lang);
  const size_t cut = lang.find('_');
  if (cut != std::string::npos && cut > 0) out.push_back(lang.substr(0, cut));
  return out;
}

}  // namespace

void UseLanguages(const std::filesystem::path&, const std::string& languages) {
  State& s = Active();
  s.languages = languages;
  s.catalogues.clear();
  s.cjk = true;
  s.language.clear();
  size_t from = 0;
  while (from <= languages.size()) {
    size_t to = languages.find(':', from);
    if (to == std::string::npos) to = languages.size();
    for (const std::string& name : Names(languages.substr(from, to - from))) {
      const Bytes b = LoadAssetFile("locale/" + name + ".mo");
      Catalogue c = Read(b.data, b.size);
      if (c.empty()) continue;
      if (s.catalogues.empty()) {
        const std::string header = c.count("") ? c[""] : std::string();
        s.cjk = CjkCatalogue(header);
        s.language = CatalogueHeaderLanguage(header);
      }
      s.catalogues.push_back(std::move(c));
      break;
    }
    from = to + 1;
  }
}

const std::string& ActiveLanguages() { return Active().languages; }

bool CjkTexts() { return Active().cjk; }

const std::string& CatalogueLanguage() { return Active().language; }

const char* Tr(const char* source) {
  const State& s = Active();
  if (s.catalogues.empty() || !source || !*source) return source;
  for (const Catalogue& c : s.catalogues) {
    auto it = c.find(source);
    if (it != c.end()) return it->second.c_str();
  }
  return source;
}

}  // namespace kel::platform
