/*
 * Translates charset names between MIME, ZConnect and Fido spellings and maps them to enum values.
 * Each name lookup first goes through the alias map to a canonical name, which is then compared
 * exactly with the name tables. A name without an alias passes through unchanged, so the outgoing
 * translations still give a usable text for it, while the enum lookup answers csUnknown. The two
 * lookups that run most keep their last answer per thread, so they need no lock.
 */
#include "dwlib/charsets/charset.h"

#include <string>
#include <unordered_map>

#include "base/strings.h"
#include "platform/path.h"

namespace dunrik {

// The position in this array is the enum value, so the order must follow TMIMECharsets, with the
// csUnknown entry last.
const char* const mimecharsetnames[kMIMECharsetCount] = {
    "UTF-8",        "UTF-7",        "IBM437",       "IBM850",       "IBM857",       "IBM858",
    "IBM866",       "windows-1250", "windows-1251", "windows-1252", "windows-1255", "ISO-8859-1",
    "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",
    "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",
    "ISO-8859-16",  "US-ASCII",     "ISO646-DE",    "x-unknown",
};

const CharsetAlias charsetaliases[] = {
#include "dwlib/charsets/charset_aliases.inc"
};
const int charsetaliascount = static_cast<int>(sizeof charsetaliases / sizeof charsetaliases[0]);

namespace {

// The alias table as a map; the first pair of an alias wins, as in a run
// through the table in order.
const std::unordered_map<std::string_view, std::string_view>& aliasmap() {
  // Built once, on the first call. emplace leaves an existing key alone, which is what lets the
  // first pair win.
  static const auto map = [] {
    std::unordered_map<std::string_view, std::string_view> m;
    for (int i = 0; i < charsetaliascount; ++i)
      m.emplace(charsetaliases[i].alias, charsetaliases[i].canonical);
    return m;
  }();
  return map;
}

struct NamePair {
  std::string_view mime;
  std::string_view net;
};

constexpr NamePair kZConnectNames[] = {
    {"ISO-8859-1", "ISO1"},   {"ISO-8859-2", "ISO2"},   {"ISO-8859-3", "ISO3"},
    {"ISO-8859-4", "ISO4"},   {"ISO-8859-5", "ISO5"},   {"ISO-8859-6", "ISO6"},
    {"ISO-8859-7", "ISO7"},   {"ISO-8859-8", "ISO8"},   {"ISO-8859-9", "ISO9"},
    {"ISO-8859-10", "ISO10"}, {"ISO-8859-13", "ISO13"}, {"ISO-8859-14", "ISO14"},
    {"ISO-8859-16", "ISO16"}, {"UTF-16", "UNICODE"},
};

constexpr NamePair kFidoNames[] = {
    {"ISO646-NL", "DUTCH 1"},
    {"ISO646-SE", "FINNISH 1"},
    {"ISO646-FR", "FRENCH 1"},
    {"ISO646-CA", "CANADIAN 1"},
    {"ISO646-DE", "GERMAN 1"},
    {"ISO646-IT", "ITALIAN 1"},
    {"ISO646-NO", "NORWEG 1"},
    {"ISO646-PT", "PORTU 1"},
    {"ISO646-ES", "SPANISH 1"},
    {"ISO646-CH", "SWISS 1"},
    {"ISO646-GB", "UK 1"},
    {"ISO-8859-1", "LATIN-1 2"},
    {"US-ASCII", "ASCII 1"},
    {"IBM437", "IBMPC 2"},
    {"macintosh", "MAC 2"},
    {"VT100", "VT100 2"},
    {"ISO-8859-2", "Latin-2 3"},
    {"ISO-8859-3", "Latin-3 3"},
    {"ISO-8859-4", "Latin-4 3"},
    {"ISO-8859-9", "Latin-5 3"},
    {"ISO-8859-10", "Latin-6 3"},
    {"ISO-8859-14", "Latin-7 3"},
    {"ISO-8859-6", "Arabic 3"},
    {"ISO-8859-5", "Cyrillic 3"},
    {"ISO-8859-7", "Greek 3"},
    {"ISO-8859-8", "Hebrew 3"},
    {"JISX0201.1776-0", "Katakana 3"},
    {"GB2312.1980-0", "Hanzi 4"},
    {"JISX0208.1983-0", "Kanji 4"},
    {"KSC5601.1987-0", "Korean 4"},
    {"UTF-16", "UNICODE 4"},
};

}  // namespace

std::string mimecharsetcanonicalname(std::string_view name) {
  // Messages name the same few charsets over and over: the last name asked
  // is kept with its answer.
  thread_local std::string lastname, lastcanonical;
  thread_local bool haslast = false;
  if (haslast && name == lastname) return lastcanonical;
  const auto& map = aliasmap();
  // The key is the fnupper form, so an alias in the table is found only if it is spelled that way.
  // On a miss the name keeps its own case.
  auto it = map.find(fnupper(name));
  std::string canonical = it != map.end() ? std::string(it->second) : std::string(name);
  lastname.assign(name);
  lastcanonical = canonical;
  haslast = true;
  return canonical;
}

TMIMECharsets mimegetcharsetfromname(std::string_view name) {
  thread_local std::string lastname;
  thread_local TMIMECharsets lastcs = csUnknown;
  thread_local bool haslast = false;
  if (haslast && name == lastname) return lastcs;
  std::string canonical = mimecharsetcanonicalname(name);
  TMIMECharsets found = csUnknown;
  // Stops before csUnknown, whose own name therefore also ends as "not found". The comparison is
  // case-sensitive; other spellings match only through an alias.
  for (int cs = 0; cs < csUnknown; ++cs)
    if (canonical == mimecharsetnames[cs]) {
      found = static_cast<TMIMECharsets>(cs);
      break;
    }
  lastname.assign(name);
  lastcs = found;
  haslast = true;
  return found;
}

std::string mimegetcharsetname(TMIMECharsets cs) {
  // A value beyond the table gets the name of csUnknown instead of a read past the end.
  return cs < kMIMECharsetCount ? mimecharsetnames[cs] : mimecharsetnames[csUnknown];
}

bool isknowncharset(std::string_view name) {
  return mimegetcharsetfromname(name) != csUnknown;
}

std::string mimecharsettozc(std::string_view name) {
  std::string canonical = mimecharsetcanonicalname(name);
  for (const auto& p : kZConnectNames)
    if (canonical == p.mime) return std::string(p.net);
  // No pair: a canonical ISO-8859-15, for one, goes out under its MIME name.
  return canonical;
}

std::string zccharsettomime(std::string_view name) {
  return mimecharsetcanonicalname(name);
}

std::string mimecharsettofido(std::string_view name) {
  std::string canonical = mimecharsetcanonicalname(name);
  for (const auto& p : kFidoNames)
    if (canonical == p.mime) return std::string(p.net);
  // The names in the table carry their level digit already; any other gets level 3, so ISO-8859-15
  // becomes "ISO-8859-15 3".
  return canonical + " 3";
}

std::string fidocharsettomime(std::string_view chrs) {
  std::string s = trim(fnupper(chrs));
  // Cuts a closing level of 1 to 4 only when a space precedes it: "LATIN-1 2" becomes "LATIN-1",
  // while "LATIN-1" alone keeps its digit. The rest must be known as an alias to be translated,
  // since kFidoNames is not searched in this direction.
  if (s.size() > 2 && s.back() >= '1' && s.back() <= '4' && s[s.size() - 2] == ' ')
    s = trim(std::string_view(s).substr(0, s.size() - 2));
  return mimecharsetcanonicalname(s);
}

}  // namespace dunrik
