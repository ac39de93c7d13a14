/*
 * Turns a parsed message header into lines of label and value. writeheaderview walks the
 * configured code list extraktheader and hands each code to a View, which picks the formatter for
 * it and passes finished lines to the caller's HeaderViewSink. Most items write nothing when their
 * field is empty, so the number of lines depends on the message. The sink also carries
 * lastseparator, the state that keeps two separators from following each other. A word table
 * translates between item codes and their short names.
 */
#include "msgbase/headerview.h"

#include "msgbase/upcalls.h"

#include <algorithm>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "msgformat/nettype.h"

namespace dunrik {


namespace {

std::string gr(int n) { return getres2(361, n); }

// The floor of 20 columns keeps the widths computed from this positive for short labels; where a
// label could use up the line, the callers clamp to 1 as well.
int width() { return std::max(screenwidth, 20); }

// An address of a MausTausch or Fido message as "user @ node".
std::string namedisplay(const std::string& adr, uint8_t nt)
{
  const size_t at = adr.find('@');
  if (at == std::string::npos || (!ntismaus(nt) && !ntisfido(nt))) return adr;
  return trim(adr.substr(0, at)) + " @ " + trim(adr.substr(at + 1));
}

// The date text of a header view line: weekday, date, time.
std::string datetext(const std::string& d) { return zdow(d).substr(0, 2) + " " + fdat(d) + ", " + ftime(d); }

class View {
 public:
  // Keeps references only, so sink and data must outlive the View, and d.hd must not be null
  // because it is dereferenced here.
  View(HeaderViewSink& out, const HeaderViewData& d) : out_(out), d_(d), hd_(*d.hd) {}

  void item(int code)
  {
    switch (code) {
      case 0: separator(); break;
      case 1: recipients(); break;
      case 2: sender(); break;
      case 3: wrapped(gr(5), subject(), true); break;
      case 4: date(); break;
      case 5: path(); break;
      case 6: msgid(); break;
      case 7: out(reps(gr(11), strs(hd_.groesse)), true); break;
      case 8:
        // Shows just the last reference and hints at the others: a, b, c gives "c, ...".
        if (!hd_.references.empty())
          out(gr(19) + hd_.references.back() + (hd_.references.size() > 1 ? ", ..." : ""));
        break;
      case 9: labelled(gr(20), hd_.programm); break;
      case 10: file(); break;
      case 11: labelled(gr(21), attributes()); break;
      case 12: labelled(gr(24), hd_.organisation); break;
      case 13:
        if (!hd_.oab.empty()) out(gr(18) + hd_.oab + (hd_.oar.empty() ? "" : "  (" + hd_.oar + ")"));
        break;
      case 14:
        // Left out when the first original recipient begins with the current first recipient,
        // since the line would then repeat what the recipient line shows. An empty current
        // recipient counts as such a beginning too.
        if (!hd_.oem.empty() && hd_.oem[0].rfind(hd_.GetFirstEmpfaenger(), 0) != 0) out(gr(16) + hd_.oem[0]);
        break;
      case 15:
        if (!hd_.wab.empty()) out(gr(17) + hd_.wab + (hd_.war.empty() ? "" : "  (" + hd_.war + ")"));
        break;
      case 16: labelled(gr(14), hd_.error); break;
      case 17:
        if (!hd_.replyto.empty() && !stricmp(hd_.replyto, hd_.absender)) out(gr(27) + hd_.replyto);
        break;
      case 18:
        for (const auto& f : hd_.followup) out(gr(3) + f);
        break;
      case 19: labelled(gr(22), hd_.keywords); break;
      case 20:
        if (!hd_.summary.empty()) wrapped(gr(23), hd_.summary, false);
        break;
      case 21: labelled(gr(31), hd_.distribution); break;
      case 22: labelled(gr(25), hd_.postanschrift); break;
      case 23:
        if (!hd_.telefon.empty()) out(gr(26) + headerviewtelefon(hd_.telefon));
        break;
      case 24:
        if (!hd_.pm_bstat.empty() && hd_.pm_bstat[0] != 'N') out(gr(13) + headerviewmausstatus(hd_.pm_bstat));
        break;
      case 25:
        if (!hd_.kopien.empty()) addresslist(gr(28), hd_.kopien, "");
        break;
      case 26: labelled(gr(29), pgptext()); break;
      case 27: labelled(gr(32), hd_.homepage); break;
      case 28:
        // The part's place in the part list counts from 1 for the reader.
        if (d_.part && d_.part->parts > 1)
          out(gr(33) + strs(d_.part->part + 1) + gr(34) + strs(d_.part->parts));
        break;
      case 29: custom(mheadercustom[0], hd_.cust1); break;
      case 30: custom(mheadercustom[1], hd_.cust2); break;
      case 31: priority(); break;
      default: break;
    }
  }

 private:
  void out(const std::string& line, bool sizeline = false) { out_.writeline(line, sizeline); }
  void labelled(const std::string& label, const std::string& value)
  {
    if (!value.empty()) out(label + value);
  }

  void separator()
  {
    if (out_.lastseparator) return;
    // With an external lister set, the length no longer follows the screen: 72 dashes in mode 4,
    // otherwise 70.
    int n = width() - 2;
    if (!varlister.empty()) n = d_.mode == 4 ? 72 : 70;
    out(std::string(static_cast<size_t>(n), '-'));
    // Set after the line has gone out, so that whatever the sink does with the flag while writing
    // cannot undo it.
    out_.lastseparator = true;
  }

  // Address lists: one recipient through the name display; several as they
  // are, joined by ", " up to the wrap limit.
  void addresslist(const std::string& label, const TStringList& list, const std::string& fidoto)
  {
    const std::string fido = fidoto.empty() ? "" : " (" + fidoto + ")";
    // The list must not be empty, as list[0] is read unchecked below; the callers test for that.
    // The Fido name goes behind the last address only.
    if (list.size() == 1) {
      out(label + namedisplay(list[0], hd_.netztyp) + fido);
      return;
    }
    // The test below leaves out the two characters of ", ", and the limit allows for them: at
    // width 80 without listscroller it is 77, so a joined line has at most 79 columns. A single
    // address that is too long goes out uncut.
    const size_t limit = static_cast<size_t>(width() - (listscroller ? 4 : 3));
    std::string line = label + list[0];
    for (size_t i = 1; i < list.size(); ++i) {
      if (line.size() + list[i].size() <= limit) {
        line += ", " + list[i];
      } else {
        out(line);
        line = label + list[i];
      }
    }
    out(line + fido);
  }

  void recipients()
  {
    if (!hd_.empfaenger.empty()) addresslist(gr(2), hd_.empfaenger, hd_.fido_to);
  }

  void sender()
  {
    const std::string adr = namedisplay(hd_.absender, hd_.netztyp);
    std::string rn = hd_.realname;
    std::string where;
    // The node list is asked only for a Fido-style address without a real name, and the length
    // test leaves at least 7 columns for the box name. With an address of 20 characters the name
    // is cut to 40; the location follows only if all three lengths add up to less than 60, so name
    // 25 and location 14 fit, location 15 does not.
    if (ntfidoform(hd_.netztyp) && rn.empty() && hd_.absender.size() < 54 &&
        hd_.absender.find(':') != std::string::npos && mbservices->nodelistopen()) {
      nodeinfo ni;
      mbservices->getnodeinfo(hd_.absender, ni, 0);
      if (ni.found) {
        const int room = std::max(0, 60 - static_cast<int>(hd_.absender.size()));
        rn = ni.boxname.substr(0, static_cast<size_t>(room));
        if (hd_.absender.size() + rn.size() + ni.standort.size() < 60) where = ", " + ni.standort;
      }
    }
    out(gr(6) + adr + (rn.empty() ? "" : "  (" + rn + where + ")"));
  }

  // The subject as the stored header has it (the parsed one may have been
  // changed on the way), else the parsed one.
  std::string subject() const
  {
    // Scans line by line up to the first empty line, which ends the header, so a "BET:" in the
    // body is never taken. From "BET: Hallo" the text from the sixth character on is returned,
    // "Hallo".
    const std::string& raw = d_.rawheader;
    size_t p = 0;
    while (p < raw.size()) {
      size_t e = raw.find_first_of("\r\n", p);
      if (e == std::string::npos) e = raw.size();
      const std::string line = raw.substr(p, e - p);
      if (line.empty()) break;
      if (line.rfind("BET:", 0) == 0) return mid(line, 6);
      p = e + 1;
      // CR LF counts as one line end; otherwise the LF would look like an empty line and stop the
      // search after the first line. At the end of the string raw[e] reads the terminating null,
      // which std::string permits.
      if (raw[e] == '\r' && p < raw.size() && raw[p] == '\n') ++p;
    }
    return hd_.betreff;
  }

  // Label, then the text cut after the last blank that fits; further
  // lines indented by the label's width.
  void wrapped(const std::string& label, std::string text, bool alsoempty)
  {
    const size_t l = label.size();
    // At width 80 and a label of 10 this gives 68 characters per line. The minimum of 1 makes
    // every pass of the loop remove something, even if the label is wider than the screen.
    const size_t w = static_cast<size_t>(std::max(1, width() - 2 - static_cast<int>(l)));
    if (text.empty()) {
      if (alsoempty) out(label);
      return;
    }
    bool first = true;
    while (!text.empty()) {
      size_t n = std::min(w, text.size());
      if (text.size() > w) {
        // The blank stays at the end of the line it closes: found at index 60, it gives a piece of
        // 61 characters. Without a blank the text is cut hard at w.
        const size_t b = text.rfind(' ', w - 1);
        if (b != std::string::npos) n = b + 1;
      }
      out((first ? label : std::string(l, ' ')) + text.substr(0, n));
      text.erase(0, n);
      first = false;
    }
  }

  void date()
  {
    std::string line = gr(9) + (hd_.datum.empty() ? std::string("N/A") : datetext(hd_.datum));
    // The date of receipt appears only when it differs from the message date, compared in packed
    // form.
    if (d_.receivedate != 0 && d_.receivedate != ixdat(hd_.datum))
      line += "  (" + gr(10) + datetext(longdat(d_.receivedate)) + ")";
    out(line);
  }

  void path()
  {
    std::string label = gr(7).substr(0, 25);
    std::string text = hd_.pfad;
    const int w = width();
    while (!text.empty()) {
      size_t n = text.size();
      if (static_cast<int>(label.size() + text.size()) > w - 1) {
        n = static_cast<size_t>(std::max(1, w - 1 - static_cast<int>(label.size())));
        // Looks backwards for a separator, which stays at the end of the line. At width 80 and a
        // label of 10 the search starts at 69 characters and gives up at 30, so that a cut never
        // leaves a very short line; then the full 69 are taken. Continuation lines get the label
        // gr(15).
        for (size_t i = n; i > 30; --i) {
          const char c = text[i - 1];
          if (c == '!' || c == ' ' || c == '.') {
            n = i;
            break;
          }
        }
      }
      out(label + text.substr(0, n));
      text.erase(0, n);
      label = gr(15).substr(0, 25);
    }
  }

  void msgid()
  {
    const std::string label = gr(8);
    const size_t w = static_cast<size_t>(std::max(1, width() - 2 - static_cast<int>(label.size())));
    // At most two lines: with width 80 and a label of 12 each holds 66 characters, and anything
    // beyond 132 is dropped.
    out(label + hd_.msgid.substr(0, w));
    if (hd_.msgid.size() > w) out(std::string(label.size(), ' ') + hd_.msgid.substr(w, w));
  }

  void file()
  {
    if (d_.part && !d_.part->fname.empty()) {
      out(gr(12) + d_.part->fname);
    } else if (!hd_.datei.empty()) {
      std::string fd;
      const std::string& dd = hd_.ddatum;
      // Positions count from 1 and the century is skipped: "20240315142530" becomes "15.03.24,
      // 14:25:30".
      if (!dd.empty())
        fd = ", " + copystr(dd, 7, 2) + "." + copystr(dd, 5, 2) + "." + copystr(dd, 3, 2) + ", " + copystr(dd, 9, 2) +
             ":" + copystr(dd, 11, 2) + ":" + copystr(dd, 13, 2);
      out(gr(12) + hd_.datei + fd);
    }
  }

  std::string attributes() const
  {
    std::string s;
    if (hd_.attrib & 0x0002) s += ", Crash";
    if (hd_.attrib & 0x0010) s += ", File-Attach";
    if (hd_.attrib & 0x1000) s += getres2(363, 1);
    if (hd_.attrib & 0x2000) s += getres2(363, 2);
    if (hd_.attrib & 0x0020) s += getres2(363, 3);
    // Each piece brings its own ", " in front, and the first one is cut off here. The resource
    // texts must therefore begin with two such characters as well, or the first would lose
    // letters. An empty set gives an empty string, and labelled then writes no line.
    return mid(s, 3);
  }

  std::string pgptext() const
  {
    const uint16_t f = hd_.pgpflags;
    std::string s;
    if (f & 0x0002) s += getres2(363, 4);
    if (f & 0x0100) s += getres2(363, 5);
    if (f & 0x0080) s += getres2(363, 6);
    if (f & 0x000C) s += getres2(363, 9);
    // A verdict comes only from a check this program ran (the record's
    // flags), never from a line of the header.
    if (d_.msgflags & 1) s += getres2(363, 7);
    if (d_.msgflags & 0x800) s += getres2(363, 10);
    if (d_.msgflags & 0x1000) s += getres2(363, 11);
    if (d_.msgflags & 0x2000) s += getres2(363, 12);
    if (d_.msgflags & 0x8000) s += getres2(3100, 2);   // the sender's key revoked
    if (d_.msgflags & 0x10000) s += getres2(3100, 3);  // expired
    if (d_.msgflags & 0x4000) s += getres2(3100, 1);   // could not be checked
    if (d_.msgflags & 2) s += getres2(363, 8);
    return mid(s, 3);
  }

  void custom(const std::string& name, const std::string& value)
  {
    if (name.empty() || value.empty()) return;
    // Pads the name so that, with ": " added, it is as wide as the recipient label and the values
    // line up: for a label of 13 characters the name is filled to 11. Longer names are not cut.
    const size_t n = gr(2).size() >= 2 ? gr(2).size() - 2 : 0;
    std::string label = name;
    if (label.size() < n) label += std::string(n - label.size(), ' ');
    out(label + ": " + value);
  }

  void priority()
  {
    // A priority from 1 to 5 wins; only without one does prio count, with one text for 1 to 10 and
    // another for anything higher.
    if (hd_.priority >= 1 && hd_.priority <= 5)
      out(gr(35) + getres2(272, hd_.priority));
    else if (hd_.prio > 0)
      out(gr(35) + getres2(604, hd_.prio <= 10 ? 6 : 8));
  }

  HeaderViewSink& out_;
  const HeaderViewData& d_;
  const THeader& hd_;
};

}  // namespace

std::string headerviewtelefon(const std::string& telefon)
{
  std::string t = "\xF9" + telefon;  // checked silently
  if (!testtelefon(t)) return t + gr(50);
  std::string pre;  // "+" and the own country code with its "-"
  const size_t dash = vorwahl.find('-');
  // A vorwahl of "49-30" gives "+49-". Without a dash pre stays empty, and the numbers keep their
  // international form.
  if (dash != std::string::npos) pre = "+" + vorwahl.substr(0, dash + 1);
  std::string result;
  std::string rest = t;
  for (;;) {
    std::string nr = gettoken(rest, " ");
    if (nr.empty()) break;
    for (char& c : nr) c = upcase437(c);
    std::string kinds;
    // Strips the leading letters, collecting a label for each known one. Any other character above
    // '9' is dropped without a label; the comparison is unsigned so that bytes from 0x80 on count
    // as above '9' too.
    while (!nr.empty() && static_cast<unsigned char>(nr[0]) > '9') {
      int k = 0;
      switch (nr[0]) {
        case 'V': k = 51; break;
        case 'F': k = 52; break;
        case 'B': k = 53; break;
        case 'P': k = 54; break;
        default: break;
      }
      if (k) kinds += (kinds.empty() ? "" : ", ") + gr(k);
      nr.erase(0, 1);
    }
    if (!nr.empty() && nr.back() == 'Q') nr.insert(nr.size() - 1, " ");
    if (!pre.empty()) {
      // With pre "+49-", natvorwahl "0" and intvorwahl "00", "+49-30-123" becomes "030-123" and
      // "+1-212-555" becomes "001-212-555". The own country must be tested first, as its numbers
      // begin with '+' too.
      if (nr.rfind(pre, 0) == 0)
        nr = natvorwahl + nr.substr(pre.size());
      else if (!nr.empty() && nr[0] == '+')
        nr = intvorwahl + nr.substr(1);
    }
    if (!kinds.empty()) nr += " (" + kinds + ")";
    result += (result.empty() ? "" : ", ") + nr;
  }
  return result;
}

std::string headerviewmausstatus(const std::string& pm_bstat)
{
  // The first character is the status, the rest the time: "G202403151425" gives "15.03.2024 um
  // 14:25".
  const std::string d = pm_bstat.substr(std::min<size_t>(1, pm_bstat.size()));
  const std::string date =
      (copystr(d, 7, 2) + "." + copystr(d, 5, 2) + "." + copystr(d, 1, 4) + " um " + copystr(d, 9, 2) + ":" +
       copystr(d, 11, 2))
          .substr(0, 20);
  const char c = pm_bstat.empty() ? ' ' : pm_bstat[0];
  switch (c) {
    case 'A': return "angekommen am " + date;
    case 'B': return "beantwortet am " + date;
    case 'G': return "erhalten/gelesen am " + date;
    case 'M': return "im MausNet seit " + date;
    case 'T': return "im Tausch seit " + date;
    case 'W': return "weitergeleitet am " + date;
    case 'Y': return "angekommen beim Gateway am " + date;
    // The literal is split because a hex escape takes in all hex digits that follow, and the "c"
    // would become part of it.
    case 'Z': return "zur\x81" "ckgestellt am " + date;
    default: return "unbekannter Status " + std::string(1, c) + " (" + date + ")";
  }
}

namespace {

struct HeaderWord {
  std::string_view word;
  int code;
};

// Codes and words are both unique here, so the lookups in either direction agree. Some codes that
// View::item knows, such as 8 or 31, have no word, and headeritemword returns an empty string for
// them.
constexpr HeaderWord kHeaderWords[] = {
    {"---", 0},  {"EMP", 1},   {"ABS", 2},   {"BET", 3},   {"EDA", 4},    {"ROT", 5},  {"MID", 6},
    {"LEN", 7},  {"FILE", 10}, {"OAB", 13},  {"OEM", 14},  {"WAB", 15},   {"ERR", 16}, {"ANTW", 17},
    {"DISK", 18}, {"STW", 19}, {"ZUSF", 20}, {"MSTAT", 24}, {"KOP", 25},  {"PGP", 26}, {"PART", 28},
};

}  // namespace

int headeritemcode(std::string_view word)
{
  for (const HeaderWord& w : kHeaderWords)
    if (w.word == word) return w.code;
  // View::item ignores -1 like any code it does not know.
  return -1;
}

std::string headeritemword(int code)
{
  for (const HeaderWord& w : kHeaderWords)
    if (w.code == code) return std::string(w.word);
  return {};
}

void writeheaderview(HeaderViewSink& out, const HeaderViewData& d)
{
  // Must come before the View is built, whose constructor dereferences hd.
  if (!d.hd) return;
  View v(out, d);
  // anz is the index of the last item, not a count: 5 means six items, -1 none. The second test
  // keeps the loop inside the list if anz is larger than the list allows.
  for (int32_t i = 0; i <= extraktheader.anz && i < static_cast<int32_t>(extraktheader.v.size()); ++i)
    v.item(extraktheader.v[static_cast<size_t>(i)]);
}

}  // namespace dunrik
