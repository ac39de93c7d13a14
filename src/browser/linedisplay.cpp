/*
 * Turns the current record of a board, user or message list into one line of text and draws the
 * visible lines on the screen. write_disp_line picks the builder by l_.dispmode; the builder also
 * leaves the line's mark and highlight in bs.markflag and bs.userflag, from which lcol chooses the
 * colour when showline draws. Text, record number and the two flags lie in parallel arrays counted
 * from 1, so scrolling shifts all four together. display walks forward from the table's current
 * position, while redisplay goes back to the record numbers an earlier pass stored.
 */
#include "browser/linedisplay.h"

#include <algorithm>
#include <cstdlib>

#include "app/colours.h"
#include "app/startchecks.h"
#include "base/appservices.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/replytree.h"
#include "browser/listtools.h"
#include "browser/view.h"
#include "database/dbindex.h"
#include "msgbase/importrecipients.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "ui/cursor.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Bytes of code page 437, the set the 437 helpers work in. Each fills exactly one screen column,
// which the width sums below rely on.
constexpr char kMarkChar = '\xfe';
constexpr char kUnreadBoard = '\xaf';
constexpr char kOlderUnread = '\x1a';
constexpr char kNewBoard = '\x10';
constexpr char kInfinity = '\xec';
constexpr char kInBook = '\xfb';
constexpr char kHoldDot = '\xf9';

std::string lower437from(std::string s, std::size_t from)
{
  for (std::size_t i = from; i < s.size(); ++i) s[i] = lowcase437(s[i]);
  return s;
}

bool startswith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// The user's own name at the default Fido server, compared in capitals.
bool ishighlightname(const std::string& name)
{
  return !highlightname.empty() && upper437(name) == highlightname;
}

// The text of the packed date d as "dd.mm" or, when it lies twelve or more
// months from today, "mm/yy".
std::string datecolumn(int32_t d)
{
  const std::string ld = longdat(d);  // yymmddhhmm
  const std::string now = zdate();
  // Counts months from year 0, so a change of year needs no special case: "2312" and "2401" differ
  // by 1 and give the day form. Two-digit years below 70 belong to 2000 and later, the rest to
  // 1900.
  auto months = [](const std::string& z) {
    const int yy = std::atoi(z.substr(0, 2).c_str());
    const int year = yy < 70 ? 2000 + yy : 1900 + yy;
    return year * 12 + std::atoi(z.substr(2, 2).c_str());
  };
  if (std::abs(months(ld) - months(now)) > 11) return ld.substr(2, 2) + "/" + ld.substr(0, 2);
  return ld.substr(4, 2) + "." + ld.substr(2, 2);
}

}  // namespace

std::string hz(int32_t days)
{
  // The infinity sign is one byte, so three blanks bring it to the same four columns as a number.
  if (days == 0) return std::string("   ") + kInfinity;
  return strsn(days, 4);
}

std::string siz(int64_t bytes)
{
  // Each limit keeps the number within its columns: 9999 still fits five digits, 10000 becomes "
  // 9k" and 1048575 becomes "1023k". The divisions round down.
  if (bytes < 10000) return strsn(static_cast<int32_t>(bytes), 5);
  if (bytes < 1048576) return strsn(static_cast<int32_t>(bytes / 1024), 4) + "k";
  if (bytes < 1073741824) return strsn(static_cast<int32_t>(bytes / 1048576), 4) + "M";
  return strsn(static_cast<int32_t>(bytes / 1073741824), 4) + "G";
}

int getprio(int32_t flags, bool msgs)
{
  const int v = msgs ? (flags >> 3) & 7 : (flags >> 5) & 7;
  // A result of 1 cannot occur, which leaves that value free for messageline to mean a highlighted
  // line in bs.userflag. A field value of 1 gives 2, and 7 gives 8.
  return v > 0 ? v + 1 : 0;
}

std::string brettform(std::string s, uint8_t flags, bool user)
{
  if (brettanzeige == 1)
    s = topallstr(s);
  else if (brettanzeige == 2)
    s = lower437from(s, user ? 1 : 0);
  // From here on only the slashes of board names are rewritten; user names and names without a
  // slash leave with nothing but their case changed.
  if (user || s.find('/') == std::string::npos || !newsgroupdisp) return s;
  if (!((firstchar(s) == 'A' && hasflag(flags, BoardFlag::rfc)) || newsgroupdispall)) return s;
  // Without the slash after the type letter, "A/DE/COMP" becomes "ADE/COMP" and later "ADE.COMP".
  // When newsgroupdispall is off that slash stays, and the result is "A/DE.COMP".
  if (newsgroupdispall && s.size() >= 2 && s[1] == '/') s.erase(1, 1);
  if (firstchar(s) == '1' || s.find(':') != std::string::npos) {
    const std::size_t slash = s.find('/');
    // Only the first slash is replaced, and only from index 2 on, so a slash directly behind the
    // type letter survives: "1NAME/BOX" becomes "1NAME@BOX". A name that already has an '@' is
    // left alone.
    if (slash != std::string::npos && slash + 1 > 2 && s.find('@') == std::string::npos) s[slash] = '@';
    return s;
  }
  // Starts at index 2 to leave the type letter and a slash right behind it untouched.
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i] != '/') continue;
    // "TAMRIX/16" and "TAMRIX/32" keep their slash.
    const bool keep = i >= 6 && upper437(s.substr(i - 6, 6)) == "TAMRIX" && i + 2 < s.size() &&
                      (s.compare(i + 1, 2, "16") == 0 || s.compare(i + 1, 2, "32") == 0);
    if (!keep) s[i] = '.';
  }
  return s;
}

std::string trennline(int lead, char fill, const std::string& comment, int width)
{
  const int k = static_cast<int>(comment.size());
  std::string s = sp(lead);
  if (comment.empty())
    s += dup(width - lead - 1, fill) + " ";
  else
    switch (trennkomm) {
      case 1:
        s += comment + " " + dup(width - lead - 2 - k, fill) + " ";
        break;
      case 2:
        // The left fill is rounded down and the right fill takes what is left. With width 80, lead
        // 3 and a comment of 11 characters, 31 fill characters stand on the left and 32 on the
        // right.
        s += dup((width - lead - 3 - k) / 2, fill) + " " + comment + " ";
        s += dup(width - 1 - static_cast<int>(s.size()), fill) + " ";
        break;
      default:
        s += dup(width - lead - 2 - k, fill) + " " + comment + " ";
        break;
    }
  return forms(s, width);
}

std::string joinslots(const std::string& order, const std::map<char, std::string>& slots, int width)
{
  std::string line;
  bool first = true;
  for (char c : order) {
    const auto it = slots.find(c);
    // A letter without a slot, or with an empty one, adds neither text nor a blank. Callers drop a
    // column by leaving its slot out or empty.
    if (it == slots.end() || it->second.empty()) continue;
    if (!first) line += ' ';
    line += it->second;
    first = false;
  }
  return forms(line, width);
}

// --- the lines of the views ---------------------------------------------------

std::string View::boardline(int y)
{
  DB d = bs.dispdat;
  std::string s = dbreadnstr(d, bb_brettname);
  const std::string k = dbreadnstr(d, bb_kommentar);
  if (startswith(s, "$/T")) {
    // The mark flag must be set before the early return too, since lcol colours the line by it.
    bs.markflag[y] = kLineSeparator;
    return trennline(3, s.size() > 3 ? s[3] : ' ', k, screenwidth);
  }
  const int32_t date = dbreadintn(d, bb_ldatum);
  const uint8_t f = boardflags(d);
  bs.markflag[y] = ubmarked(dbrecno(d)) ? kLineMarked : kLineNormal;
  const char m = bs.markflag[y] ? kMarkChar : ' ';
  s = brettform(s, f, false);
  // For a type character below 'A', such as '1' or '$', the slash goes as well, so that the name
  // taken by mid starts without it. show_info follows the same rule for the heading.
  if (!newsgroupdispall && !userslash && s.size() >= 2 && static_cast<unsigned char>(s[0]) < 'A') s.erase(1, 1);
  const std::string name = mid(s, 2);
  const int o = screenwidth - 80;
  if (!bs.dispext) {
    // Mode 0 shows the unread sign only with showungelesen on, mode 1 shows it regardless. In the
    // other modes unread boards come first if showungelesen is on, with a different sign when
    // their date fails the readdate test; otherwise only the date decides.
    char u = ' ';
    const bool unread = hasflag(f, BoardFlag::unread);
    const bool recent = !smdl(date, readdate);
    // The marker follows the read mode in force (Alt-L changes it while
    // the board list stays open), as the read-mode indicator does.
    if (readmode == 0)
      u = showungelesen && unread ? kUnreadBoard : ' ';
    else if (readmode == 1)
      u = unread ? kUnreadBoard : ' ';
    else if (showungelesen && unread)
      u = recent ? kUnreadBoard : kOlderUnread;
    else
      u = recent ? kNewBoard : ' ';
    std::string line = std::string(1, m) + u + ' ';
    // Both layouts fill the screen width after the three leading characters. With a comment the
    // sum is 60 + 1 + 16 at 80 columns, and of extra columns the name gets the odd one. Short
    // names use 44 + 33, which keeps the comments in line.
    if (s.size() > 43) {
      if (k.size() > 1)
        line += forms(name, (o + 1) / 2 + 60) + " " + forms(k, o / 2 + 16);
      else
        line += forms(forms(name, o + 76), o + 77);
    } else
      line += forms(name, 44) + forms(k, o + 33);
    return forms(line, screenwidth);
  }
  // At 80 columns the parts add up to 5 flags, 4 hold time, 2 blanks, 9 box, 4 group, 1 blank, 38
  // name and 17 comment. The inner forms cuts the name to 37, so a blank stays before the comment.
  std::string line(1, m);
  line += date != 0 ? ' ' : '-';
  line += hasflag(f, BoardFlag::locked) ? 'X' : ' ';
  line += !dbreadnstr(d, bb_adresse).empty() ? (hasflag(f, BoardFlag::origin) ? 'O' : '*') : ' ';
  line += hasflag(f, BoardFlag::holdmsgs) ? 'N' : ' ';
  line += hz(dbreadintn(d, bb_haltezeit)) + "  " + forms(dbreadnstr(d, bb_pollbox), 9) +
          strsn(dbreadintn(d, bb_gruppe), 4) + " " + forms(forms(name, o / 2 + 37), (o + 1) / 2 + 38) +
          forms(k, o / 2 + 17);
  return forms(line, screenwidth);
}

std::string View::userline(int y)
{
  DB d = bs.dispdat;
  std::string s = dbreadnstr(d, ub_username);
  const std::string k = dbreadnstr(d, ub_kommentar);
  // The length is given because the name begins with a zero byte, at which a plain C string would
  // end. The fill character therefore sits at index 4, one further than in boardline.
  if (startswith(s, std::string("\0$/T", 4))) {
    bs.markflag[y] = kLineSeparator;
    return trennline(5, s.size() > 4 ? s[4] : ' ', k, screenwidth);
  }
  const int a = dbreadintn(d, ub_adrbuch);
  const uint8_t u = userflags(d);
  std::string f;
  f += a != 0 ? kInBook : ' ';
  f += hasflag(u, UserFlag::nofilter) ? ' ' : '#';
  const int cod = dbreadintn(d, ub_codierer);
  f += dbxsize(d, "passwort") > 0 || cod == 8 || cod == 9 ? 'P' : ' ';
  f += dbxsize(d, "adresse") > 0 ? '*' : ' ';
  if (hasflag(u, UserFlag::distlist)) {
    // Distribution lists show "V " in place of the address-book and filter signs; the password and
    // address signs keep their columns.
    f.replace(0, 2, "V ");
    s = vert_name(s);
  }
  bs.markflag[y] = ubmarked(dbrecno(d)) ? kLineMarked : kLineNormal;
  s = brettform(s, 0, true);
  std::map<char, std::string> slots{{'F', f}};
  // These slots exist only in the extended display, so the same order string serves both forms:
  // joinslots passes over the missing letters.
  if (bs.dispext) {
    slots['H'] = "  " + hz(dbreadintn(d, ub_haltezeit));
    slots['B'] = forms(dbreadnstr(d, ub_pollbox), 9);
    slots['G'] = strsn(a, 2);
  }
  const std::size_t kpos = usrfeldtausch.find('K');
  // With the four flag characters and the separating blanks, 4 + 1 + 75 or 4 + 1 + 44 + 1 + 30
  // fills 80 columns. The extended display takes 12 from the name if the comment follows it, and
  // uses fixed smaller widths if the comment comes first.
  int aw = k.empty() || kpos == std::string::npos ? 75 : 44;
  int kw = 30;
  if (bs.dispext && kpos != std::string::npos) {
    if (kpos > usrfeldtausch.find('A'))
      aw -= 12;
    else {
      aw = 24;
      kw = 22;
    }
  }
  slots['A'] = forms(s, aw);
  slots['K'] = forms(k, kw);
  return joinslots(usrfeldtausch, slots, screenwidth);
}

std::string View::messageline(int y)
{
  DB d = mbase;
  const std::string bk = dbreadnstr(d, mb_brett);
  const std::string s0 = dbreadnstr(d, mb_absender);
  const int32_t nz = dbreadintn(d, mb_netztyp);
  const uint8_t nt = static_cast<uint8_t>(nz & 0xff);
  const bool fq = ntfidoform(nt);
  const bool shortsender = bs.showrealos && !ntismaus(nt) && !fq;
  const std::size_t at = s0.find('@');
  const int o = screenwidth - 80;
  const int8_t dm = l_.dispmode;
  const bool unsentform = dm == kViewMarked && bs.markunversandt;

  // The room the missing columns leave, shared by the stretchable ones.
  const std::string& order = msgfeldtausch;
  auto has = [&](char c) { return order.find(c) != std::string::npos; };
  // h collects the columns freed by fields absent from the order string, and n counts the fields
  // that may grow. The 6, 6 and 7 are the widths of date, size and flags plus one blank each.
  int h = 0, n = 0;
  const int stretch[3] = {19, 19, 21};
  const char stretchcols[3] = {'A', 'E', 'B'};
  for (int i = 0; i < 3; ++i) has(stretchcols[i]) ? ++n : h += stretch[i];
  if (!has('D')) h += 6;
  if (!has('G')) h += 6;
  if (!has('F')) h += 7;
  const bool toname = fq && dm == kViewMessages && bs.dispfto && firstchar(bk) == 'A';
  // The receiver column is used only in the toname form. Otherwise E gets no share, or the 19 just
  // credited for its absence are taken back. With D missing and A, E and B present, h is 6 and n
  // is 2, so sender and subject each gain 3.
  if (!toname) has('E') ? --n : h -= 19;
  const int e = n > 0 ? h / n : 0;

  // Sender.
  std::string s;
  const std::string name = dbreadnstr(d, mb_name);
  if ((ntismaus(nt) || fq) && at != std::string::npos)
    s = s0.substr(0, at) + " @ " + s0.substr(at + 1);
  else if (bs.showrealos && !name.empty() && !unsentform)
    s = name;
  else {
    s = s0;
    if (sabsender != 0) {
      if (s.size() >= 4 && upper437(s.substr(s.size() - 4)) == ".ZER") s.resize(s.size() - 4);
      const std::size_t pp = s.find('@');
      if (pp == std::string::npos) {
        // Without an '@' there is nothing to split, so only the forms that pass the name through
        // topallstr have an effect.
        if (sabsender == 1 || sabsender == 2 || sabsender == 4 || sabsender == 6) s = topallstr(s);
      } else {
        const std::string nm = s.substr(0, pp), r = s.substr(pp + 1);
        switch (sabsender) {
          case 1: s = topallstr(nm) + "@" + r; break;
          case 2: s = topallstr(nm) + " @ " + r; break;
          case 3: s = nm; break;
          case 4: s = topallstr(nm); break;
          case 5: s = forms(nm, 16) + " " + r; break;
          case 6: s = topallstr(forms(nm, 16)) + " " + r; break;
          default: break;
        }
      }
    }
  }

  // Subject.
  std::string t = dbreadnstr(d, mb_betreff);
  // A subject of exactly 40 characters may be the beginning of a longer one, so the header is read
  // for the full text. If readheader reports no more than 1, the database text stays.
  if (t.size() == 40) {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    if (hds > 1) t = hd.betreff;
  }
  // A leading "-" marks messages with bit 0x100. In the ntkomkette nets it is left out when the
  // subject already starts with "re:" in whatever case or with "Re^".
  if (dm != kViewReplyTree && (nz & 0x100)) {
    const std::string low = lower437(t.substr(0, 3));
    if (ntismaus(nt) || (ntkomkette(nt) && low != "re:" && t.compare(0, 3, "Re^") != 0)) t = "-" + t;
  }

  // Date.
  const int32_t orig = dbreadintn(d, mb_origdatum);
  // r serves only the comparison with bs.abhdatum below; outside kViewMessages a fixed date takes
  // the place of the date received.
  const int32_t r = dm == kViewMessages ? dbreadintn(d, mb_empfdatum) : ixdat("6912310000");
  std::string datecol;
  int ulen, blen;
  if (showmsgdatum) {
    datecol = datecolumn(orig);
    ulen = o > 2 ? 27 : 25;
    blen = o > 6 ? o + 40 : o + 36;
  } else {
    ulen = 27;
    blen = o + 40;
  }

  if (unsentform) {
    // Receiver and box need more room than a sender, so five columns move over from the subject.
    ulen += 5;
    blen -= 5;
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    std::string v = hd.wab.empty() ? s : hd.wab;
    const std::size_t a2 = v.find('@');
    v = a2 == std::string::npos ? std::string() : v.substr(a2 + 1);
    v = v.substr(0, v.find('.'));
    if (!hd.real_box.empty()) v = hd.real_box;
    std::string first = hd.GetFirstEmpfaenger();
    if (startswith(first, to_id)) first.erase(0, to_id.size());
    // Sets the box at the right edge of the column. With ulen 32 and "box", the receiver gets 28
    // columns, then follow one blank and the three letters.
    s = forms(first, ulen - static_cast<int>(v.size()) - 1) + " " + v;
  }
  // Caps the subject at 35 columns and gives the surplus to the sender: 27 and 40 become 32 and
  // 35. The sum stays the same, so the line width does not change.
  if ((ntismaus(nt) || fq) && firstchar(bk) != '$' && blen > 35) {
    ulen += blen - 35;
    blen = 35;
  }

  // Flags.
  bs.markflag[y] = dm == kViewMarked || msgmarked() ? kLineMarked : kLineNormal;
  const int unv = dbreadintn(d, mb_unversandt);
  int u;
  if (unv & 0x20)
    u = 4;
  else {
    u = (unv & 1) + 2 * ((unv >> 4) & 1);
    const int copies = (nz >> 16) & 0xff;
    // Shows the number of copies in place of '!': 2 copies give index 5, the '2', and 10 or more
    // give index 13, the '#'.
    if (u == 1 && copies > 1) u = std::min(copies, 10) + 3;
  }
  int hf = dbreadintn(d, mb_halteflags);
  // The dot appears only if neither a hold flag nor an unsent state claims the message.
  if (hf == 0 && u == 0 && bs.abhdatum != 0 && smdl(r, bs.abhdatum)) hf = 4;
  static const char kHold[] = {' ', '+', '-', 'A', kHoldDot};
  static const char kUnsent[] = {' ', '!', '*', '\x13', 'z', '2', '3', '4', '5', '6', '7', '8', '9', '#'};
  static const char kState[] = {' ', 'c', 'w', 'w', 's', 's'};
  int w = (unv >> 2) & 3;
  if (w == 0 && (nz & 0x4000)) w = 5;
  const int32_t mflags = dbreadintn(d, mb_flags);
  const int32_t groesse = dbreadintn(d, mb_groesse);
  // The type is a byte field ('T', 'B', 'M'; 0 for none).
  const int32_t typ = dbreadintn(d, mb_typ);
  char tc = typ == 0 ? ' ' : static_cast<char>(typ);
  // For type 'T' the letter comes from the flag bits, tested in order of precedence; 'H' and 'R'
  // require a size of zero. Types other than 'T' and 'B' show their own letter.
  if (tc == 'T') {
    if ((mflags & 0x40) && groesse == 0)
      tc = 'H';
    else if ((mflags & 0x80) && groesse == 0)
      tc = 'R';
    else if (nz & 0x200)
      tc = 'F';
    else if (mflags & 4)
      tc = 'M';
    else
      tc = ' ';
  } else if (tc == 'B' && groesse == 0)
    tc = (mflags & 0x40) ? 'H' : (mflags & 0x80) ? 'R' : 'B';
  // Exactly six characters are appended, one for each sign, matching the 7 columns counted above
  // for a missing F. The clamps keep unexpected field values inside the tables.
  std::string flags;
  flags += bs.markflag[y] ? kMarkChar : ' ';
  flags += dbreadintn(d, mb_gelesen) == 0 ? '>' : ' ';
  flags += hf == 4 && auswahlcursor && blind ? '.' : kHold[std::clamp(hf, 0, 4)];
  flags += kUnsent[std::clamp(u, 0, 13)];
  flags += kState[std::clamp(w, 0, 5)];
  flags += tc;

  // The size field is read as a signed number. The cast brings sizes from 2 GB on back to positive
  // values, so 2147483648 bytes shows as "   2G".
  const std::string size = siz(static_cast<uint32_t>(groesse));
  // Real names need less room than addresses, so five columns pass from the sender to the subject.
  const int x = shortsender && !unsentform ? 5 : 0;
  std::map<char, std::string> slots{{'F', flags}, {'G', size}, {'D', datecol}};

  if (toname) {
    s = s.substr(0, s.find('@'));
    slots['E'] = forms(name, e + 19);
    ulen = 19;
    slots['B'] = forms(t, e + (showmsgdatum ? o + 21 : o + 27) + x);
    bs.userflag[y] = ishighlightname(name) || (nz & 0x1000) ? 1 : 0;
  } else if (dm == kViewReplyTree) {
    // The reply tree ignores the column order. baumblatt gets l_.bezpos, so whoever draws a line
    // here must have set it to the matching entry.
    std::string line = flags + size + " " + (showmsgdatum ? datecol + " " : std::string()) + " " +
                       baumblatt(l_.replytreeofs, l_.bezpos, s, t);
    bs.userflag[y] = static_cast<uint8_t>(getprio(mflags, true));
    return forms(line, screenwidth);
  } else {
    slots['B'] = forms(t, blen - 1 + e + x);
    uint8_t uf = static_cast<uint8_t>(getprio(mflags, true));
    if (fq && firstchar(bk) == 'A' && ishighlightname(name)) uf = 1;
    if (bs.dispspec.find('@') != std::string::npos) {
      // Skips the first character of dispspec and compares at most 40 characters of the sender
      // without regard to case. A sender longer than the rest of dispspec cannot match, because
      // the two pieces then differ in length.
      const std::size_t len = std::min<std::size_t>(std::min<std::size_t>(s0.size(), 40), bs.dispspec.size() - 1);
      if (len > 0 && upper437(bs.dispspec.substr(1, len)) == upper437(s0.substr(0, std::min<std::size_t>(s0.size(), 40))))
        uf = 1;
    }
    // Set after the priority, so a highlighted message loses its priority colour.
    if (nz & 0x1000) uf = 1;
    bs.userflag[y] = uf;
  }
  slots['A'] = forms(s, ulen + e - x);
  return joinslots(order, slots, screenwidth);
}

void View::write_disp_line(int y, int p, bool show)
{
  // Index 0 of the arrays is not used for a line, and nothing is stored beyond kMaxListLines.
  if (y < 1 || y > kMaxListLines) return;
  const int8_t dm = l_.dispmode;
  std::string line;
  if (dm == -1 || dm == 0)
    line = boardline(y);
  else if (dm >= 1 && dm <= 4)
    line = userline(y);
  else if (dm >= 10 && dm <= 12)
    line = messageline(y);
  else if (dm == kViewAutoMsgs) {
    bs.markflag[y] = kLineNormal;
    line = forms(autoshowline(), screenwidth);
  }
  // The text and the flags must be in place before showline reads them.
  bs.dispbuf[y] = line;
  if (show) showline(y, p);
  bs.disprec[y] = dbrecno(bs.dispdat);
}

void View::lcol(int y, int pp)
{
  const int8_t dm = l_.dispmode;
  if (y == pp) {
    if (dm < 10)
      attrtxt(col.colbretterinv);
    else if (dm <= 12)
      attrtxt(bs.userflag[y] ? col.colmsgsinvuser : col.colmsgsinv);
    else
      attrtxt(col.colmsgsinv);
    return;
  }
  if (dm < 10) {
    const uint8_t m = bs.markflag[y];
    attrtxt(m == kLineNormal ? col.colbretter : m == kLineMarked ? col.colbretterhi : col.colbrettertr);
  } else if (dm <= 12) {
    // A mark outranks both priority and highlight, except in the marked view, where it would
    // colour the whole list alike.
    if (dm != kViewMarked && bs.markflag[y]) {
      attrtxt(col.colmsgshigh);
      return;
    }
    switch (bs.userflag[y]) {
      case 1: attrtxt(col.colmsgsuser); break;
      case 2: attrtxt(col.colmsgsprio1); break;
      case 3: attrtxt(col.colmsgsprio2); break;
      case 4: attrtxt(col.colmsgsprio4); break;
      case 5: attrtxt(col.colmsgsprio5); break;
      default: attrtxt(col.colmsgs); break;
    }
  } else
    attrtxt(col.colmsgs);
}

void View::showline(int y, int p)
{
  // An empty line has nothing to draw (the list area below the last
  // record is cleared when the list is drawn).
  if (y < 1 || y > l_.gl || bs.dispbuf[y].empty()) return;
  lcol(y, p);
  fwrt(1, l_.ya + y + 3, forms(bs.dispbuf[y], screenwidth));
}

void View::display(int p)
{
  // Zeroes mark lines without a record; redisplay stops at the first one.
  bs.disprec.fill(0);
  const bool recorder = l_.dispmode == kViewMarked || l_.dispmode == kViewReplyTree;
  // The marked list and the reply tree are walked with index 0 on mbase. The former index comes
  // back after the loop, so the order of the other message views is not lost.
  const uint16_t saved = recorder ? dbgetindex(mbase) : 0;
  if (recorder) dbsetindex(mbase, 0);
  int i = 1;
  for (;;) {
    write_disp_line(i, p, true);
    ++i;
    // The line count is tested before forth, so a full screen leaves the table on the last record
    // shown and not one past it.
    if (i > l_.gl || !forth()) break;
  }
  if (recorder) dbsetindex(mbase, saved);
  if (i <= l_.gl) {
    attrtxt(l_.dispmode < 10 ? col.colbretter : col.colmsgs);
    clwin(1, static_cast<uint16_t>(screenwidth), static_cast<uint16_t>(l_.ya + i + 3),
          static_cast<uint16_t>(l_.ya + l_.gl + 3));
    // Empty text makes showline skip these lines, so rows from a longer list cannot reappear.
    for (int j = i; j <= l_.gl; ++j) bs.dispbuf[j].clear();
  }
  aufbau = false;
  bs.xaufbau = false;
  bs.mdisplay = false;
}

void View::redisplay(int p)
{
  const int32_t savedpos = l_.bezpos;
  int i = 1;
  for (; i <= l_.gl && bs.disprec[i] != 0; ++i) {
    dbgo(mbase, bs.disprec[i]);
    // messageline passes bezpos on to baumblatt, so it has to follow the line being rebuilt; the
    // old value is restored after the loop.
    l_.bezpos = i;
    write_disp_line(i, p, true);
  }
  l_.bezpos = savedpos;
  if (i <= l_.gl) {
    attrtxt(l_.dispmode < 10 ? col.colbretter : col.colmsgs);
    clwin(1, static_cast<uint16_t>(screenwidth), static_cast<uint16_t>(l_.ya + i + 3),
          static_cast<uint16_t>(l_.ya + l_.gl + 3));
    for (int j = i; j <= l_.gl; ++j) bs.dispbuf[j].clear();
  }
  bs.mdisplay = false;
}

void View::scrollup(bool show)
{
  std::rotate(bs.dispbuf.begin() + 1, bs.dispbuf.begin() + 2, bs.dispbuf.end());
  std::copy(bs.disprec.begin() + 2, bs.disprec.end(), bs.disprec.begin() + 1);
  std::copy(bs.markflag.begin() + 2, bs.markflag.end(), bs.markflag.begin() + 1);
  std::copy(bs.userflag.begin() + 2, bs.userflag.end(), bs.userflag.begin() + 1);
  bs.disprec[kMaxListLines] = 0;
  if (show)
    for (int i = 1; i < l_.gl; ++i) showline(i, 0);
}

void View::scrolldown(bool show)
{
  std::rotate(bs.dispbuf.begin() + 1, bs.dispbuf.end() - 1, bs.dispbuf.end());
  // Source and target overlap with the target higher up, so copying has to run from the end, or
  // the first value would spread over the whole array.
  std::copy_backward(bs.disprec.begin() + 1, bs.disprec.end() - 1, bs.disprec.end());
  std::copy_backward(bs.markflag.begin() + 1, bs.markflag.end() - 1, bs.markflag.end());
  std::copy_backward(bs.userflag.begin() + 1, bs.userflag.end() - 1, bs.userflag.end());
  bs.disprec[1] = 0;
  if (show)
    for (int i = 2; i <= l_.gl; ++i) showline(i, 0);
}

void View::show_info()
{
  attrtxt(col.colmsgsinfo);
  std::string line;
  if (l_.dispmode == kViewMarked)
    line = getreps(421, std::to_string(marked.size()));
  else if (l_.dispmode == kViewReplyTree)
    line = getreps(422, bs.bezbetr);
  else {
    // The first character of dispspec tells user from board, and 'U' selects the user rules of
    // brettform.
    std::string nm = brettform(bs.dispspec, bs.dispflags, firstchar(bs.dispspec) == 'U');
    const bool skipslash = nm.size() >= 2 && static_cast<unsigned char>(nm[0]) < 'A' && nm[1] == '/' &&
                           !newsgroupdispall && !userslash;
    // Starting at the third character leaves out the type character and its slash, at the second
    // only the type character.
    nm = copystr(nm, skipslash ? 3 : 2, 80);
    line = " ";
    if (l_.rdmode == 1)
      line += getres(423) + "  -  ";
    else if (l_.rdmode == 2)
      line += getres(424) + (nm.size() < 38 ? "  -  " : " - ");
    else if (l_.rdmode != 0)
      line += getreps(425, fdat(longdat(readdate))) + "  -  ";
    line += nm;
  }
  fwrt(1, 4, forms(line, screenwidth));
}

void View::weiterleit_info()
{
  attrtxt(col.colbretterhi);
  const int nr = bs.archivweiterleiten ? 426 : l_.dispmode == kViewBoardPick ? 427 : 428;
  fwrt(1, 4, forms(getres(nr), screenwidth));
}

}  // namespace dunrik
