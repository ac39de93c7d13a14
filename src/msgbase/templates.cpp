/*
 * Fills the placeholders of template lines and chooses the template a message gets. Placeholders
 * are replaced in passes over the whole line, so the order of the passes matters: an alias is
 * first rewritten to its main name, and a placeholder that begins a longer one comes after it.
 * expandtemplateline() makes the passes for message values and calls rpsuser() and rpsdate();
 * briefschablone() needs only those two while it copies a template. The lookups seek in ubase and
 * bbase and so move the current rows of these tables.
 */
#include "msgbase/templates.h"

#include <optional>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/schema.h"
#include "msgformat/zconnect_util.h"
#include "platform/dosfile.h"

namespace dunrik {

namespace {

// Position of the placeholder ph (capitals) in s from pos on, case
// ignored; npos when absent.
size_t findph(const std::string& s, const std::string& ph, size_t pos)
{
  // An empty placeholder would match at every position, and rps() would then insert its value
  // without end.
  if (ph.empty() || s.size() < ph.size()) return std::string::npos;
  for (size_t i = pos; i + ph.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < ph.size() && asciiupper(s[i + k]) == ph[k]) ++k;
    if (k == ph.size()) return i;
  }
  return std::string::npos;
}

// The first word of a real name (up to a blank or tab), or all of it.
std::string firstword(const std::string& s)
{
  const int p = blankpos(s);
  // The position counts from 1, with 0 for no blank: a blank at position 4 leaves the 3 characters
  // before it.
  return p > 0 ? s.substr(0, static_cast<size_t>(p - 1)) : s;
}

// The real name wins. Without one, an address holding a blank gives the part before the blank
// unchanged, and any other address gives the part before "@" (or all of it) passed through
// topallstr().
std::string vorname(const std::string& adr, const std::string& realname)
{
  if (!realname.empty()) return firstword(realname);
  const size_t blank = adr.find(' ');
  if (blank != std::string::npos) return adr.substr(0, blank);
  const size_t at = adr.find('@');
  return topallstr(at == std::string::npos ? adr : adr.substr(0, at));
}

// The pseudonym the user keeps after "P:" in the USER comment; nothing
// when there is none.
std::optional<std::string> pseudonym(const std::string& name)
{
  if (!ubase) return std::nullopt;
  dbseek(ubase, 1, zcutil::upcase(name));
  if (!dbfound()) return std::nullopt;
  const std::string komm = dbreadnstr(ubase, ub_kommentar);
  // The first "P:" anywhere in the comment counts, in either case, and all text behind it is
  // taken. With nothing behind it the result is an empty string, not nullopt, so the placeholder
  // vanishes and the caller's fallback is not used.
  const size_t p = findph(komm, "P:", 0);
  if (p == std::string::npos) return std::nullopt;
  return trim(komm.substr(p + 2));
}

// The internal boards' mark in a board name.
constexpr char kIntMark = '\xAF';

// Turns a board path into a dotted name without its leading slash: "/COMP/LANG" becomes
// "COMP.LANG". The slash between "TAMRIX" and "16" or "32" stays, so "/TAMRIX/32/X" becomes
// "TAMRIX/32.X".
std::string newsgroup(std::string w)
{
  if (!w.empty() && w[0] == '/') w.erase(0, 1);
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] != '/') continue;
    const bool keep = i >= 6 && zcutil::upcase(w.substr(i - 6, 6)) == "TAMRIX" &&
                      (w.compare(i + 1, 2, "16") == 0 || w.compare(i + 1, 2, "32") == 0);
    if (!keep) w[i] = '.';
  }
  return w;
}

}  // namespace

void rps(std::string& s, const std::string& s1, const std::string& s2)
{
  size_t pos = 0;
  while ((pos = findph(s, s1, pos)) != std::string::npos) {
    s.replace(pos, s1.size(), s2);
    pos += s2.size();
  }
}

void rpsuser(std::string& s, const std::string& name, const std::string& realname)
{
  rps(s, "$FIRSTNAME", "$VORNAME");

  // The first $PSEUDO, else the first $VPSEUDO.
  std::string ph = "$PSEUDO", fallback = "$TUSER";
  size_t p = findph(s, ph, 0);
  if (p == std::string::npos) {
    ph = "$VPSEUDO";
    fallback = "$VORNAME";
    p = findph(s, ph, 0);
  }
  // The fallbacks are placeholders themselves and are filled by the $VORNAME and $TUSER passes
  // below, so this step has to stay ahead of them.
  if (p != std::string::npos) s.replace(p, ph.size(), pseudonym(name).value_or(fallback));

  const std::string adr = vert_name(name);
  rps(s, "$USER", adr);
  rps(s, "$NAME", adr);
  rps(s, "$VORNAME", vorname(adr, realname));

  // A "%" takes precedence over "@" as the separator: "a%b@c" gives user "a" and box "b@c".
  size_t at = adr.find('%');
  if (at == std::string::npos) at = adr.find('@');
  if (at != std::string::npos) {
    const std::string user = adr.substr(0, at);
    std::string box = adr.substr(at + 1);
    // Only an ending ".ZER" is cut, in any case: "HAM.ZER" becomes "HAM".
    if (box.size() >= 4 && zcutil::upcase(box.substr(box.size() - 4)) == ".ZER") box.resize(box.size() - 4);
    rps(s, "$MUSER", user);
    rps(s, "$TUSER", topallstr(user));
    rps(s, "$BOX", box);
  } else {
    rps(s, "$MUSER", adr);
    rps(s, "$TUSER", topallstr(adr));
    rps(s, "$BOX", "");
  }
}

void rpsdat(std::string& s, const std::string& txt, const std::string& d)
{
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int month = ival(copystr(d, 4, 2));
  // Each name takes three characters, so month 3 starts at offset 3 * 3 - 3 = 6, "Mar". A month
  // outside 1 to 12 gives an empty name, which leaves two blanks between day and year.
  const std::string abbr = month >= 1 && month <= 12 ? kMonths.substr(static_cast<size_t>(3 * month - 3), 3) : "";
  rps(s, txt, copystr(d, 1, 2) + " " + abbr + " " + rightstr(d, 2));
}

void rpsdate(std::string& s)
{
  // The English names become the German ones first, so these lines must run before the passes that
  // insert the values.
  rps(s, "$DAY2", "$TAG2");
  rps(s, "$DAY", "$TAG");
  rps(s, "$TIME", "$UHRZEIT");
  const std::string now = zdate();
  rps(s, "$DATUM", fdat(now));
  if (s.find("$DATE") != std::string::npos) rpsdat(s, "$DATE", fdat(now));
  rps(s, "$UHRZEIT", ftime(now));
  const std::string day = zdow(now);
  // $TAG2 goes before $TAG; the other way round the shorter name would match inside it and leave a
  // stray "2" behind the full weekday.
  rps(s, "$TAG2", day.substr(0, 2));
  rps(s, "$TAG", day);
}

std::string expandtemplateline(const std::string& line, const ExtractTemplateData& data)
{
  static const THeader kEmpty;
  const THeader& hd = data.hd ? *data.hd : kEmpty;
  const char brettkind = data.brett.empty() ? '\0' : data.brett[0];
  std::string w = hd.GetFirstEmpfaenger();
  const size_t mark = w.find(kIntMark);
  if (mark != std::string::npos) {
    // The mark is taken out and the resource text is added at the end of the name; the board
    // placeholders below work with this changed name.
    w.erase(mark, 1);
    w += getres2(361, 1);
  }
  if (line.find('$') == std::string::npos) return line;

  std::string s = line;
  rps(s, "$BRETT", w);
  // For a board of kind 'A' the area is the part behind the last slash, or the whole name when it
  // has none; the other kinds get a fixed resource text.
  std::string area;
  if (brettkind == '$')
    area = trim(getres2(361, 1));
  else if (brettkind == 'A')
    area = w.substr(w.find_last_of('/') == std::string::npos ? 0 : w.find_last_of('/') + 1);
  else
    area = getres2(361, 48);
  rps(s, "$AREA", area);
  rps(s, "$NEWSGROUP", newsgroup(w));
  rpsuser(s, hd.absender, hd.realname);
  const bool named = !hd.realname.empty();
  rps(s, "$RNAME2", hd.realname);
  // This form brings its own blank, so a template can put $RNAME directly before the next word and
  // no gap remains when the real name is missing.
  rps(s, "$RNAME", named ? hd.realname + " " : "");
  rps(s, "$(RNAME2)", named ? "(" + hd.realname + ")" : "");
  rps(s, "$(RNAME)", named ? "(" + hd.realname + ") " : "");
  rps(s, "$FIDOEMPF", hd.fido_to);
  rps(s, "$SUBJECT", hd.betreff);
  rps(s, "$BETREFF", hd.betreff);
  rps(s, "$ERSTELLT", fdat(hd.datum));
  rpsdat(s, "$MSGDATE", fdat(hd.datum));
  rps(s, "$ERSTZEIT", ftime(hd.datum));
  const std::string day = zdow(hd.datum);
  rps(s, "$ERSTTAG2", day.substr(0, 2));
  rps(s, "$ERSTTAG", day);
  rps(s, "$ERHALTEN", fdat(longdat(data.receivedate)));
  rps(s, "$MSGID", hd.msgid);
  rpsdate(s);
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string quoteschab(bool pm)
{
  if (!pm) return "QBRETT.DWS";
  const std::string brett = dbreadnstr(mbase, mb_brett);
  return !brett.empty() && brett[0] == 'A' ? "QPRIV.DWS" : "QPMPRIV.DWS";
}

std::string grquotemsk()
{
  std::string schab = "QBRETT.DWS";
  const std::string brett = dbreadnstr(mbase, mb_brett);
  // A user's mailbox ("U") carries the number of a USER row, which says
  // nothing about BRETTER.
  if (brett.size() < 5 || brett[0] == 'U') return schab;
  // The four bytes behind the kind letter are the key for index 3 of bbase; the length test above
  // guarantees that they exist.
  dbseek(bbase, 3, brett.substr(1, 4));
  if (!dbfound()) return schab;
  const int32_t gruppe = dbreadintn(bbase, bb_gruppe);
  withtable("GRUPPEN", [&](DB g) {
    dbseek(g, 2, dblongstr(gruppe));
    // Leaves only the lambda; schab then still holds the default.
    if (!dbfound()) return;
    const std::string q = without(dbreadstr(g, "quotemsk"), " ");
    if (!q.empty()) schab = q + ".DWS";
  });
  return schab;
}

bool briefschablone(bool pm, const std::string& schab, const std::string& fn, const std::string& empf,
                    const std::string& realname)
{
  TextFile in(ownpath + schab);
  // A missing template counts as success, and it is tested before fn is created.
  if (!existf(in.name()) || !in.reset()) {
    ioresult();
    return true;
  }
  TextFile out(fn);
  if (!out.rewrite()) {
    ioresult();
    return false;
  }
  std::string line;
  bool ok = true;
  while (ok && in.readln(line)) {
    if (pm) rpsuser(line, empf, realname);
    rpsdate(line);
    ok = out.writeln(line);
  }
  // close() stands on the left so that it runs even after a failed write, and its own failure also
  // makes the result false.
  ok = out.close() && ok;
  in.close();
  ioresult();
  return ok;
}

}  // namespace dunrik
