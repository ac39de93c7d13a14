/*
 * Supplies the info list of a box, parsed from its .iti file or copied from the built-in table,
 * and looks up the CRC flag of an id in such a list. In the file a "#" line opens an entry and the
 * lines up to the next "#" fill it: ":" gives the title, "F" the flags. What no line sets keeps
 * the default of MausInfRec.
 */
#include "msgformat/mausinfolist.h"

#include "base/strings.h"
#include "platform/dosfile.h"

namespace dunrik {

namespace {

// The 24 standard info files (titles in code page 437).
const std::pair<const char*, const char*> kBuiltIn[] = {
    {"IIE", "Einf\x81hrung in die MAUS"},
    {"IIB", "Bedienungsanleitung"},
    {"IIA", "Men\x81-Kurzanleitung"},
    {"IIG", "Gruppen-Anleitung"},
    {"IIH", "Hardware der MAUS"},
    {"III", "Technische Informationen"},
    {"IIM", "MAUS-Beitrag"},
    {"IIL", "Login-Zeiten"},
    {"IIT", "MausTausch-Anleitung"},
    {"IIK", "Kommerzielles"},
    {"IIP", "PM-Manifest"},
    {"IIN", "Nutzungsbedingungen"},
    {"INA", "MausNet-Anleitung"},
    {"INK", "Kurze Boxen-Liste"},
    {"INL", "Lange Boxen-Liste"},
    {"ING", "Netzgruppen-Liste"},
    {"INP", "Netzplan"},
    {"IGT", "Box-Vorspann"},
    {"IGE", "Box-Abspann"},
    {"IGS", "Spruch des Tages"},
    {"IGK", "Kurze Gruppenliste"},
    {"IGL", "Lange Gruppenliste"},
    {"ITG", "Maschinenlesbare Gruppenliste"},
    {"ITI", "Maschinenlesbare Infoliste"},
};

}  // namespace

std::vector<MausInfRec> mausbuildinfolist()
{
  std::vector<MausInfRec> list;
  for (const auto& [id, text] : kBuiltIn) {
    MausInfRec r;
    r.id = id;
    r.text = text;
    list.push_back(std::move(r));
  }
  return list;
}

std::vector<MausInfRec> mausreaditi(const std::string& box)
{
  std::vector<MausInfRec> list;
  TextFile t(box + ".iti");
  if (!t.reset()) {
    ioresult();
    return mausbuildinfolist();
  }
  // Lines with one line of look-ahead: a "#" line that is the file's last
  // line opens no entry.
  std::string line, next;
  bool hasnext = t.readln(next);
  auto advance = [&] {
    line = std::move(next);
    // The result tells whether line now holds a line of the file, while hasnext already speaks of
    // the one after it.
    const bool had = hasnext;
    hasnext = had && t.readln(next);
    return had;
  };
  bool have = advance();
  while (have && list.size() < kMaxMausInfos) {
    if (!line.starts_with("#")) {
      have = advance();
      continue;
    }
    if (!hasnext) break;
    MausInfRec e;
    e.id = copystr(line, 2, 5);
    upstring(e.id);
    // Stops on the next "#" line without passing it, so the outer loop opens the next entry with
    // it; have carries the end of the file outwards.
    while ((have = advance()) && !line.starts_with("#")) {
      if (line.starts_with(":")) {
        e.text = copystr(line, 2, 40);
      } else if (line.starts_with("F")) {
        // Flags are pairs of letter and value: "FC-IN" clears crcflag and sets netflag to 'N'.
        // Unknown letters are skipped with their value, and a last character without a partner is
        // ignored.
        for (size_t i = 1; i + 1 < line.size(); i += 2) {
          if (line[i] == 'C') e.crcflag = line[i + 1] == '+';
          if (line[i] == 'I') e.netflag = line[i + 1];
        }
      }
    }
    // An entry without a title is dropped.
    if (!e.text.empty()) list.push_back(std::move(e));
  }
  ioresult();
  return list;
}

bool mauscrc(const std::vector<MausInfRec>& list, const std::string& id)
{
  // The comparison is exact and mausreaditi stores ids in capitals, so id must be in capitals too.
  for (auto e = list.rbegin(); e != list.rend(); ++e)
    if (e->id == id) return e->crcflag;
  return id.starts_with("I");
}

}  // namespace dunrik
