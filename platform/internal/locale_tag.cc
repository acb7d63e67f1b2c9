/*
 * Turns POSIX locale settings into lower-case language tags and maps such tags to Windows locale
 * identifiers and back. The tag is built from the text of the setting alone and need not be in the
 * table, while both lookups search the one constant table. Nothing is stored between calls, so
 * they may run on several threads at once.
 */
#include "platform/internal/locale_tag.h"

namespace plat {
namespace {

struct LcidTag {
  uint32_t lcid;
  std::string_view tag;
};

// Tags must be lower case, because the lookup compares them exactly with the form
// Rfc1766TagFromLocale produces. Identifiers and tags must each stay unique, since the first match
// is returned.
constexpr LcidTag kLcidTags[] = {
    {0x0409, "en-us"}, {0x0809, "en-gb"}, {0x0C09, "en-au"}, {0x1009, "en-ca"}, {0x1409, "en-nz"},
    {0x1809, "en-ie"}, {0x0407, "de-de"}, {0x0807, "de-ch"}, {0x0C07, "de-at"}, {0x040C, "fr-fr"},
    {0x080C, "fr-be"}, {0x0C0C, "fr-ca"}, {0x100C, "fr-ch"}, {0x0410, "it-it"}, {0x0C0A, "es-es"},
    {0x080A, "es-mx"}, {0x0413, "nl-nl"}, {0x0813, "nl-be"}, {0x0416, "pt-br"}, {0x0816, "pt-pt"},
    {0x0406, "da-dk"}, {0x041D, "sv-se"}, {0x0414, "nb-no"}, {0x040B, "fi-fi"}, {0x0415, "pl-pl"},
    {0x0405, "cs-cz"}, {0x040E, "hu-hu"}, {0x0419, "ru-ru"}, {0x041F, "tr-tr"}, {0x0408, "el-gr"},
    {0x0411, "ja-jp"}, {0x0412, "ko-kr"}, {0x0804, "zh-cn"}, {0x0404, "zh-tw"},
};

// Plain range tests, unlike isalpha, do not depend on the C locale and accept negative char
// values.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiAlnum(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = Lower(c);
  return out;
}

// True for empty text, so callers test the length themselves.
bool AllOf(std::string_view text, bool (*test)(char)) {
  for (char c : text) {
    if (!test(c)) return false;
  }
  return true;
}

}  // namespace

std::string Rfc1766TagFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  std::string_view value;
  // The first setting that is not empty decides, even if it turns out malformed; later ones are
  // not tried.
  for (const char* candidate : {lcAll, lcMessages, lang}) {
    if (candidate != nullptr && *candidate != '\0') {
      value = candidate;
      break;
    }
  }
  // language[_territory][.codeset][@modifier]
  value = value.substr(0, value.find_first_of(".@"));
  // "de_DE.UTF-8" has become "de_DE" by now and splits into "de" and "DE", giving "de-de";
  // "C.UTF-8" has become "C" and gives nothing.
  size_t underscore = value.find('_');
  std::string_view language = value.substr(0, underscore);
  std::string_view region =
      underscore == std::string_view::npos ? std::string_view() : value.substr(underscore + 1);
  if (language == "C" || language == "POSIX") return {};
  // Also catches the case where no setting was given, as the language is then empty.
  if (language.size() < 2 || language.size() > 8 || !AllOf(language, IsAsciiLetter)) return {};
  if (underscore == std::string_view::npos) return LowerCase(language);
  // Reached only when there was an underscore, so "de_" is malformed rather than a bare language.
  if (region.empty() || region.size() > 8 || !AllOf(region, IsAsciiAlnum)) return {};
  return LowerCase(language) + "-" + LowerCase(region);
}

uint32_t LcidFromRfc1766Tag(std::string_view tag) {
  // A bare language such as "fr" gives 0, as each entry carries a region.
  for (const LcidTag& entry : kLcidTags) {
    if (entry.tag == tag) return entry.lcid;
  }
  return 0;
}

std::string_view Rfc1766TagFromLcid(uint32_t lcid) {
  for (const LcidTag& entry : kLcidTags) {
    // The view points at a string literal and stays valid for the whole run.
    if (entry.lcid == lcid) return entry.tag;
  }
  return {};
}

}  // namespace plat
