// ZConnect buffer to MausTausch file: the command block with the info-file
// requests, then every message of the buffer as a message record, a
// command block or bare command lines, then the end line "#".
#include <algorithm>
#include <cstring>

#include "base/resource.h"
#include "base/calendar.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "msgformat/mausinfolist.h"
#include "convert/ombrel/ombrel.h"
#include "convert/torvik/rfc_header_writer.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/zconnect_reader.h"
#include "msgformat/zconnect_util.h"
#include "platform/dosfile.h"

namespace dunrik {

namespace {

// The bytes of one body, read in blocks of 32 KB.
class BodyReader {
 public:
  // left_ counts the bytes not yet fetched from f; the position of f must already be at the start
  // of the body.
  BodyReader(TStream& f, int64_t size) : f_(f), left_(size) {}

  int getchar()
  {
    // Both indices start at 0, so the first call also reads. A failed read sets left_ to 0, which
    // makes atend() true and ends the line loop of zmaus even when the file holds fewer bytes than
    // the header announced.
    if (idx_ == len_) {
      if (left_ <= 0) return -1;
      const int32_t want = static_cast<int32_t>(std::min<int64_t>(left_, sizeof buf_));
      const int32_t n = f_.read(buf_, want);
      if (n <= 0) {
        left_ = 0;
        return -1;
      }
      len_ = static_cast<size_t>(n);
      idx_ = 0;
      left_ -= n;
    }
    return static_cast<unsigned char>(buf_[idx_++]);
  }
  // Up to n bytes.
  std::string block(size_t n)
  {
    std::string r;
    int c;
    while (r.size() < n && (c = getchar()) >= 0) r += static_cast<char>(c);
    return r;
  }
  // True at once for a body of size 0, and right after a final LF, so "a\nb\n" gives two lines and
  // no empty third.
  bool atend() { return idx_ == len_ && left_ <= 0; }

  // One text line: the bytes up to the next LF or the end, control
  // characters but TAB dropped (CR included), then at most two trailing
  // blanks removed.
  std::string getline()
  {
    std::string l;
    int c;
    while ((c = getchar()) >= 0 && c != '\n')
      if (c >= 0x20 || c == '\t') l += static_cast<char>(c);
    for (int i = 0; i < 2 && !l.empty() && l.back() == ' '; ++i) l.pop_back();
    return l;
  }

 private:
  TStream& f_;
  int64_t left_;
  char buf_[32768];
  size_t idx_ = 0, len_ = 0;
};

// The UU alphabet: value 0 is the grave accent, n the character 20h + n.
std::string uualphabet()
{
  std::string a = "`";
  for (char c = '!'; c <= '_'; ++c) a += c;
  return a;
}

// The text before the first blank, trimmed; s keeps the rest, trimmed.
std::string gets(std::string& s)
{
  // "ITI 7 01.02.2024" returns "ITI" and leaves "7 01.02.2024". Without a blank the whole text is
  // returned and s becomes empty, so further calls yield empty fields.
  s = trim(s);
  const size_t b = s.find(' ');
  std::string r = trim(s.substr(0, b));
  s = b == std::string::npos ? std::string() : trim(s.substr(b));
  return r;
}

// The MausTausch quote-to mark: a comment to a message of another board or
// server.
constexpr uint16_t attrComment = 0x0400;

}  // namespace

std::string TOmbrel::getbintype(const std::string& name)
{
  std::string type = "application/octet-stream";
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return type;
  const std::string ext = zcutil::locase(name.substr(dot + 1, 6));
  TextFile t("mimetyp.cfg");
  if (!t.reset()) {
    ioresult();
    return type;
  }
  std::string line;
  while (t.readln(line)) {
    const std::string l = trim(line);
    if (l.empty() || l.starts_with("#")) continue;
    const size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    // The search goes on after a match, so the last line for an extension wins.
    if (zcutil::locase(copystr(trim(l.substr(0, eq)), 1, 6)) == ext) type = copystr(trim(l.substr(eq + 1)), 1, 30);
  }
  ioresult();
  return type;
}

// A line of the .inf file holds id, interval, date and check number, separated by blanks. An entry
// is requested once its date, moved on by the interval, is no later than today; an interval of 0
// or less switches it off.
void TOmbrel::get_infofiles()
{
  const std::vector<MausInfRec> infos = mausreaditi(boxname);
  bool iti = false;
  // Without an .iti file the list itself is requested first; iti then keeps an ITI entry of the
  // .inf file from requesting it again.
  if (mausit_files && !existf(boxname + ".iti")) {
    wrs(":ITI -1");
    iti = true;
  }
  TextFile t(boxname + ".inf");
  if (!t.reset()) {
    ioresult();
    return;
  }
  const DateTime today = now();
  // Year, month and day as one number compare in calendar order: 4 February 2024 gives 20240204,
  // which is less than 20240301.
  const long todaykey = today.year * 10000L + today.month * 100L + today.day;
  std::string line;
  while (t.readln(line)) {
    std::string rest = copystr(line, 1, 120);
    const std::string id = copystr(gets(rest), 1, 10);
    const int32_t interval = std::clamp<int32_t>(ival(gets(rest)), -1, 99);
    const std::string d = gets(rest);
    const std::string crc = gets(rest);
    if (interval <= 0 || id.empty()) continue;
    fdate date;
    date.t = static_cast<uint8_t>(std::clamp<int32_t>(ival(copystr(d, 1, 2)), 0, 31));
    date.m = static_cast<uint8_t>(std::clamp<int32_t>(ival(copystr(d, 4, 2)), 0, 12));
    date.j = static_cast<uint16_t>(std::clamp<int32_t>(ival(rightstr(d, 4)), 0, 9999));
    for (int i = 0; i < interval; ++i) incd(date);
    if (iti && id == "ITI") continue;
    if (date.j * 10000L + date.m * 100L + date.t > todaykey) continue;
    std::string req = ":" + id;
    // Searching from the end lets the last entry for an id decide. An id that is not in the list
    // is requested with its check number.
    auto e = std::find_if(infos.rbegin(), infos.rend(), [&](const MausInfRec& r) { return r.id == id; });
    if (e == infos.rend() || e->crcflag) req += " " + crc;
    wrs(req);
  }
  ioresult();
}

void TOmbrel::zmaus()
{
  openfiles();
  const int64_t total = f1->size();
  wrs("#CMD");
  if (mauson) wrs(":ON");
  wrs(":PN");
  if (mausoe) wrs(":OE");
  if (mauspsa) wrs(":PSN");
  if (maxmaus > 0) wrs(":M " + std::to_string(maxmaus));
  if (mausinfos) get_infofiles();

  THeader hd;
  int64_t pos = 0;
  // Stays true when the buffer is used up and turns false at an unreadable header. In both cases
  // the end lines are written and the files closed before cerror can throw, so messages converted
  // until then stay in a finished file.
  bool ok = true;
  const std::string ubretth = zcutil::upcase(bretth);
  int64_t bodypos = 0;
  while (total >= 8 && pos < total && (ok = nextheader(true, pos, hd, bodypos))) {

    // Without mkoutfile the id loses everything from "@" on and is cut to 10 characters:
    // "12345@box" becomes "12345".
    if (!mkoutfile) hd.msgid = copystr(hd.msgid.substr(0, hd.msgid.find('@')), 1, 10);
    const std::string emp = hd.GetFirstEmpfaenger();
    const bool mail = emp.find('@') != std::string::npos;
    // Board messages outside the hierarchy bretth are reported and skipped uncounted. nextheader
    // has already moved pos behind the body, so the loop goes on with the next header.
    if (!mail && zcutil::upcase(copystr(emp, 1, static_cast<int>(bretth.size()))) != ubretth) {
      conln();
      conln(getreps2(3704, 15, emp));
      continue;
    }
    countmessage();

    const bool hasref = !hd.references.empty();
    const std::string lastref = hd.GetLastReference();
    bool komzu = (hd.attrib & attrComment) || (!mkoutfile && mail && hd.replypath != boxname);
    const bool tomaus = !hasref && zcutil::upcase(emp).starts_with("MAUS@");
    // Goes before each line of a text body. The lines of a command message keep ":" below their
    // own "#CMD"; those of a direct command stand bare.
    std::string prefix = ":";
    if (tomaus && hd.betreff == "<Maus-Command>") {
      wrs("#CMD");
    } else if (tomaus && hd.betreff == "<Maus-Direct-Command>") {
      prefix.clear();
    } else {
      wrh("#" + hd.msgid);
      if (!hd.org_msgid.empty()) wrh("I" + hd.org_msgid);
      if (mail) {
        // Mail goes without an A line just in this case, and its link is then the "-" line below.
        // Mail that gets an A line and has a reference switches to komzu, which means R and
        // comment lines instead.
        if (hasref && !(hd.attrib & zcrfc::attrPmReply) && !komzu && !mkoutfile) {
          komzu = false;
        } else {
          const size_t at = emp.find('@');
          wrh("A" + trimtext(emp.substr(0, at)) + " @ " + trim(emp.substr(at + 1)));
          komzu = hasref;
        }
      } else {
        // With bretth "/MAUS/" the board "/MAUS/TEST" becomes "GTEST".
        wrh("G" + mid(emp, static_cast<int>(bretth.size()) + 1));
      }
      if (mkoutfile) {
        std::string v = hd.absender;
        if (const size_t at = v.find('@'); at != std::string::npos) v.replace(at, 1, " @ ");
        wrh("V" + v);
      }
      // zdatum supplies the century that the ten-digit datum lacks: "20" and "2401311205" give
      // "E202401311205".
      wrh("E" + copystr(hd.zdatum, 1, 2) + hd.datum);
      wrh("W" + hd.betreff);
      // The same test picks mimeencode below, whose "---" lines rely on the boundary "-" announced
      // here, so the two places must agree.
      if (hd.typ == "B" && (hd.attrib & attrMultipartBinary))
        wrh("M1.0; Content-Type: multipart/mixed; boundary=\"-\"");
      if (!mail) {
        const std::string dist = zcutil::locase(hd.distribution);
        wrh(dist == "mausnet" ? "DM" : dist == "lokal" ? "DL" : "DN");
      }
      if (hasref) {
        if (!hd.org_xref.empty()) wrh("R" + hd.org_xref);
        if (komzu) {
          if (hd.org_xref.empty()) wrh("R" + lastref);
          const std::string group = zcutil::upcase(hd.replygroup);
          if (group.starts_with(ubretth))
            wrh(":Kommentar zu " + lastref + " in der Gruppe " + mid(group, static_cast<int>(bretth.size()) + 1));
        } else {
          wrh("-" + lastref);
        }
      }
      if (!hd.followup.empty())
        wrh(":Followup-To: " + mid(hd.followup.front(), static_cast<int>(bretth.size()) + 1));
    }

    // The body is found by bodypos, not by where the header reader left f1. nextheader positions
    // anew as well, so a body need not be read to its end.
    f1->setposition(bodypos);
    BodyReader body(*f1, hd.groesse);
    const auto block = [&body](size_t n) { return body.block(n); };
    if (hd.typ == "B" && (hd.attrib & attrMultipartBinary)) {
      mimeencode(hd, block);
    } else if (hd.typ == "B") {
      uuencode(hd, block);
    } else if (hd.groesse == 0) {
      // The line loop below would write nothing for an empty body; this gives the message one
      // line.
      wrs(prefix);
    } else {
      while (!body.atend()) wrs(prefix + body.getline());
    }
  }

  if (mkoutfile) wrs("#LOG");
  wrs("#");
  conln();
  closefiles();
  if (!ok) cerror();
}

// In MIME a part starts at "--" plus the boundary, here "---". The first part is the plain text
// notice, the second the file in base64.
void TOmbrel::mimeencode(const THeader& hd, const BlockSource& body)
{
  for (const char* l : {":-", ":---", ":Content-Type: text/plain", ":",
                        ":Diese Nachricht enthaelt eine MIME-codierte Binaerdatei. Falls Ihr",
                        ":Mailer die Datei nicht decodieren kann, verwenden Sie dafuer bitte",
                        ":ein Tool wie 'munpack' oder 'udec'.", ":",
                        ":This message contains a MIME encoded binary file. If your mailer",
                        ":cannot decode the file, please use a decoding tool like 'munpack'.", ":", ":---"})
    wrs(l);
  const std::string datei = ombreloneline(hd.datei);
  std::string ct = ":Content-Type: " + getbintype(datei);
  if (!datei.empty()) ct += "; name=\"" + datei + "\"";
  if (!hd.ddatum.empty()) ct += ";\r\n: x-date=\"" + zcrfc::ztorfcdate(hd.zdatum) + "\"";
  wrs(ct);
  wrs(":Content-Transfer-Encoding: base64");
  wrs(":");
  // 54 bytes make 72 base64 characters, and as 54 is a multiple of 3, padding can occur only in
  // the last line.
  std::string b;
  while (!(b = body(54)).empty()) wrs(":" + encodebase64(b.data(), static_cast<uint16_t>(b.size())));
  wrs(":---");
}

void TOmbrel::uuencode(const THeader& hd, const BlockSource& body)
{
  wrs(":Content-Type: UU1");
  if (!hd.ddatum.empty()) wrh(":File-Date: " + copystr(hd.ddatum, 1, 14));
  wrs(":");
  wrs(":Diese Nachricht beinhaltet eine uu-codierte Bin\x84rdatei. Verwenden Sie");
  wrs(":das Programm uudecode zum Decodieren.");
  wrs(":");
  wrs(":This message contains an uu-encoded binary file. Use uudecode to obtain");
  wrs(":the original file.");
  wrs(":");
  wrs(":table");
  const std::string alpha = uualphabet();
  wrs(":" + alpha.substr(0, 32));
  wrs(":" + alpha.substr(32));
  // Without a file name the digits from month to minute serve: zdate() "2401311205" gives
  // "01311205.msg". wrh is needed because hd.datei comes from the message.
  wrh(":begin 644 " + (hd.datei.empty() ? copystr(zdate(), 3, 8) + ".msg" : hd.datei));
  int64_t size = 0;
  std::string b;
  while (!(b = body(45)).empty()) {
    // The zeros behind a short last block fill up its final group of three.
    uint8_t block[64] = {};
    std::memcpy(block, b.data(), b.size());
    std::string line;
    encode_uu(block, static_cast<uint16_t>(b.size()), line);
    wrs(":" + line);
    // Counts the bytes really read, so the size line matches the data even when the body ends
    // early.
    size += static_cast<int64_t>(b.size());
  }
  // The grave accent stands for value 0: a line of length 0, which ends the data.
  wrs(":`");
  wrs(":end");
  wrs(":size " + std::to_string(size));
}

}  // namespace dunrik
