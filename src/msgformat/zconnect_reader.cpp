/*
 * Turns the header lines at a stream's position into a THeader. makeheader takes lines from
 * LineReader, splits each at its colon and hands the keyword in capitals and the trimmed value to
 * ZReader::dispatch, which picks the rule that fills the fields; input that is not ZConnect is
 * read as eight lines in fixed order. What spans several lines is settled after the last one, and
 * the lengths are then held against the bytes that follow. LineReader reads ahead, so the end of
 * the header is the starting position plus size, not where the stream stands afterwards.
 */
#include "msgformat/zconnect_reader.h"

#include "msgformat/nettype.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "base/settings.h"
#include "base/datetime.h"
#include "base/debug.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "dwlib/stream.h"
#include "msgformat/mimeheadervalue.h"
#include "msgformat/rfcdate.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace {

using zcutil::locase;
using zcutil::upcase;

// Lines of the header, read ahead in blocks of 2048 bytes. A line ends at
// CR; a LF right behind the CR belongs to the line end, a LF elsewhere is
// an ordinary character. A line longer than the setting maxmsgline is
// damage: readline stops there and toolong() says so.
class LineReader {
 public:
  explicit LineReader(TStream& f) : f_(f) {}

  // False when the data ended before the line's CR; line then holds what
  // was read.
  bool readline(std::string& line)
  {
    line.clear();
    while (true) {
      if (!fill()) return false;
      const char* start = block_.data() + pos_;
      const char* end = block_.data() + len_;
      const char* cr = std::find(start, end, '\r');
      // Tested before the piece is added, so line never grows past the limit; a line of exactly
      // maxmsgline bytes still passes. The refused piece is not counted in consumed_.
      if (line.size() + static_cast<size_t>(cr - start) > static_cast<size_t>(std::max<int32_t>(maxmsgline, 1))) {
        toolong_ = true;
        return false;
      }
      line.append(start, cr);
      consumed_ += cr - start;
      pos_ = static_cast<size_t>(cr - block_.data());
      // Without a CR in this block the loop goes on with the next one and line keeps growing
      // across blocks.
      if (cr != end) {
        ++pos_;
        ++consumed_;
        // The CR may be the last byte of a block, so the next block is fetched before looking for
        // the LF; otherwise that LF would open the next line. If the data ends here, the line is
        // still complete.
        if (fill() && block_[pos_] == '\n') {
          ++pos_;
          ++consumed_;
        }
        return true;
      }
    }
  }

  // Bytes taken from the stream up to the end of the last line read.
  int64_t consumed() const { return consumed_; }
  bool toolong() const { return toolong_; }

 private:
  // Whether a byte is at hand.
  bool fill()
  {
    if (pos_ < len_) return true;
    if (eof_) return false;
    // A result of 0 or less counts as the end for good: eof_ stays set and the stream is not asked
    // again.
    int32_t n = f_.read(block_.data(), static_cast<int32_t>(block_.size()));
    pos_ = 0;
    len_ = n > 0 ? static_cast<size_t>(n) : 0;
    if (len_ == 0) eof_ = true;
    return len_ > 0;
  }

  TStream& f_;
  std::array<char, 2048> block_;  // only the first len_ bytes are read
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  bool toolong_ = false;
  int64_t consumed_ = 0;
};

// Name rule: "name (real name)" when the first "@" (if any) lies before
// the " ("; else the whole value is the name.
void splitname(const std::string& value, std::string& name, std::string& real)
{
  size_t p = value.find(" (");
  size_t at = value.find('@');
  if (p != std::string::npos && (at == std::string::npos || at < p)) {
    name = trimtext(std::string_view(value).substr(0, p));
    size_t rs = p + 2;
    size_t re = value.size() - 1;  // the closing parenthesis is dropped unchecked
    // The comparison guards the unsigned subtraction. For "x (" rs is 3 and re is 2, so the real
    // name is empty instead of a wrapped length.
    real = re > rs ? trimtext(std::string_view(value).substr(rs, re - rs)) : std::string();
  } else {
    name = value;
    real.clear();
  }
}

// For fields that hold a bare name: the real name in parentheses is split off and dropped.
std::string nameonly(const std::string& value)
{
  std::string name, real;
  splitname(value, name, real);
  return name;
}

// "MIME" gives "M", any other word but "TRANSPARENT" gives "B"; an empty value and "TRANSPARENT"
// leave typ as it is. Used for the message itself and for the type of its encrypted content.
void typerule(const std::string& value, std::string& typ, std::string& charset)
{
  if (!value.empty()) {
    std::string u = upcase(value);
    if (u == "MIME")
      typ = "M";
    else if (u != "TRANSPARENT")
      typ = "B";
  }
  // Clears only a charset read so far; a charset line further down sets it again.
  if (!typ.empty() && typ != "T") charset.clear();
}

// The words of a "STAT" line, in capitals by the code-page case table.
void statusrule(const std::string& value, THeader& hd)
{
  std::string s = value;
  upstring(s);
  s = trim(s);
  size_t start = 0;
  // Two blanks in a row yield an empty word, which matches nothing, so extra blanks do no harm.
  while (start <= s.size()) {
    size_t blank = s.find(' ', start);
    std::string word = s.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    if (word == "EB")
      hd.attrib |= attrIsEB;
    else if (word == "PM-REPLY")
      hd.pm_reply = true;
    else if (word == "NOKOP")
      hd.nokop = true;
    else if (word == "CTL")
      hd.attrib |= attrControl;
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
}

// The method is kept in capitals even when it is none of the known ones; those also set a flag.
// The attrQPC flag makes makeheader mark the subject later.
void cryptrule(const std::string& value, THeader& hd)
{
  hd.crypt.method = upcase(value);
  if (hd.crypt.method == "QPC")
    hd.attrib |= attrQPC;
  else if (hd.crypt.method == "PMCRYPT2" || hd.crypt.method == "PM-CRYPT")
    hd.attrib |= attrPMCrypt2;
  else if (hd.crypt.method == "PGP")
    hd.pgpflags |= fPGP_encoded;
}

// Serves both MIME-TYPE and U-CONTENT-TYPE. The file name and charset only fill empty fields, so a
// FILE line wins wherever it stands: before this line it is kept, after it it overwrites. A
// boundary, by contrast, replaces an earlier one.
void contenttyperule(const std::string& value, THeader& hd)
{
  TMimeContentType ct(value);
  std::string p = ct.gboundary();
  if (!p.empty()) hd.boundary = p;
  p = ct.gparamvalue("name");
  if (!p.empty() && hd.datei.empty()) hd.datei = p;
  p = ct.gcharset();
  if (!p.empty() && hd.x_charset.empty()) hd.x_charset = p;
  hd.mime.ctype = ct.gasstring();
  if (zcutil::ismultipartormessage(ct)) hd.typ = "M";
}

// Like the content type, this only fills a file name and file date that are still empty. The date
// is converted, so that "Tue, 5 Mar 2002 14:07:33 +0100" is stored as "20020305130733W+01".
void dispositionrule(const std::string& value, THeader& hd)
{
  TMimeDisposition d(value);
  std::string p = d.gparamvalue("filename");
  if (!p.empty() && hd.datei.empty()) hd.datei = p;
  p = d.gparamvalue("modification-date");
  if (!p.empty() && hd.ddatum.empty()) hd.ddatum = rfc2zdate(p);
  hd.mime.disposition = d.gasstring();
}

// Reads at most the first four characters, so the result fits 16 bits: "1F" gives 1 * 16 + 15 =
// 31. One character among them that is no hex digit makes the whole value 0.
uint16_t hexvalue(const std::string& s)
{
  std::string h = s.substr(0, 4);
  if (h.empty()) return 0;
  unsigned v = 0;
  for (char c : h) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return 0;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return static_cast<uint16_t>(v);
}

// One ZConnect header; the state of one makeheader call.
class ZReader {
 public:
  ZReader(THeader& hd, int32_t nroffirstrecipient) : hd_(hd), nrof_(nroffirstrecipient) {}

  // A decimal length; the last one read decides whether the numbers were sound.
  int32_t number(const std::string& value)
  {
    int32_t v = 0;
    numok_ = zcutil::ival(value, v);
    return v;
  }
  bool numok() const { return numok_; }

  // The order of the tests matters: the prefix "U-" and the exact keywords come before the looser
  // tests for "X", "CRYPT" and "PGP" anywhere in the word. A keyword that reaches the end is kept
  // in zline, whereas an unknown one caught by the X, CRYPT or PGP branch is dropped.
  void dispatch(const std::string& keyword, const std::string& kw, char after, const std::string& value)
  {
    if (repeated(kw)) return;
    if (kw.starts_with("U-")) {
      ulines(keyword, kw, value);
    } else if (plain(kw, value)) {
    } else if (kw.starts_with("X")) {
      xlines(kw, after, value);
    } else if (kw.find("CRYPT") != std::string::npos) {
      if (kw == "CRYPT")
        cryptrule(value, hd_);
      else if (kw == "CRYPT-CONTENT-TYP")
        typerule(value, hd_.crypt.typ, hd_.crypt.charset);
      else if (kw == "CRYPT-CONTENT-CHARSET")
        hd_.crypt.charset = locase(value);
      else if (kw == "CRYPT-CONTENT-KOM")
        hd_.crypt.komlen = number(value);
    } else if (kw == "SIGNED") {
      std::string u = upcase(value);
      if (u == "PGP") hd_.pgpflags |= fPGP_signed;
      if (u == "PGPCLEAR") hd_.pgpflags |= fPGP_clearsig;
    } else if (kw.find("PGP") != std::string::npos) {
      pgplines(kw, value);
    } else if (kw == "ABR") {
      hd_.realname = value;
    } else if (kw == "BIN") {
      hd_.typ = "B";
    } else if (kw == "MAL") {
      hd_.programm = value;
    } else {
      hd_.zline.push_back(kw + ": " + value);
    }
  }

 private:
  // A line that may stand once in a header and stood before: the first one
  // counts, as in the buffer checker's repair and the Fido converter.
  bool repeated(const std::string& kw)
  {
    static const std::array<const char*, 14> kOnce = {"ABS", "BET", "CRYPT", "DDA",  "EDA", "FILE", "KOM",
                                                      "LEN", "MID", "OAB",   "PRIO", "ROT", "TELEFON", "WAB"};
    for (size_t i = 0; i < kOnce.size(); ++i)
      if (kw == kOnce[i]) {
        // The position in kOnce is the bit in seen_. The first "BET" finds bit 1 clear, sets it
        // and is read; the second finds it set and is passed over. The table must not outgrow the
        // 32 bits.
        const bool seen = (seen_ >> i) & 1;
        seen_ |= 1u << i;
        return seen;
      }
    return false;
  }

  // Mail and news header lines carried under "U-". Known ones go to their own fields; the rest are
  // kept in uline without the prefix and in the keyword's own spelling, which is why keyword is
  // passed beside kw.
  void ulines(const std::string& keyword, const std::string& kw, const std::string& value)
  {
    std::string lv = locase(value);
    if (kw == "U-KEYWORDS")
      hd_.keywords = value;
    else if (kw == "U-SUMMARY")
      hd_.summary = value;
    else if (kw == "U-DISTRIBUTION")
      hd_.distribution = value;
    else if (kw == "U-X-NEWSREADER" || kw == "U-X-MAILER")
      hd_.programm = value;
    else if (kw == "U-ENCRYPTED")
      cryptrule(value, hd_);
    else if (kw == "U-X-HOMEPAGE")
      hd_.homepage = value;
    else if (kw == "U-CONTENT-TYPE")
      contenttyperule(value, hd_);
    else if (kw == "U-CONTENT-TRANSFER-ENCODING")
      hd_.mime.encoding = mimegetencodingfromname(lv);
    else if (kw == "U-CONTENT-DISPOSITION")
      dispositionrule(value, hd_);
    else if (kw == "U-CONTENT-ID")
      hd_.mime.cid = value;
    else if (kw == "U-X-NO-ARCHIVE")
      hd_.xnoarchive = lv == "yes";
    else if (kw == "U-X-PRIORITY") {
      int32_t v = zcutil::ivalor0(value);
      // 0 leaves the priority as it was; other values are pulled into 1 to 5, so 9 becomes 5.
      if (v != 0) hd_.priority = static_cast<uint8_t>(std::clamp(v, 1, 5));
    } else if (kw == "U-MAIL-COPIES-TO" && (lv == "nobody" || lv == "never"))
      hd_.mailcopies.push_back(value);
    else if (kw == "U-MIME-VERSION")
      hd_.mime.mversion = value;
    else
      hd_.uline.push_back(keyword.substr(2) + ": " + value);
  }

  // The plain ZConnect keywords; false when kw is none of them.
  bool plain(const std::string& kw, const std::string& value)
  {
    THeader& hd = hd_;
    if (kw == "MIME-TYPE") contenttyperule(value, hd);
    else if (kw == "MIME-ENCODING") hd.mime.encoding = mimegetencodingfromname(locase(value));
    else if (kw == "MIME-VERSION") hd.mime.mversion = value;
    else if (kw == "MIME-ID") hd.mime.cid = value;
    else if (kw == "EMP") recipient(value);
    else if (kw == "ABS") splitname(value, hd.absender, hd.realname);
    else if (kw == "BET") hd.betreff = value;
    else if (kw == "ROT") hd.pfad = value;
    else if (kw == "O-ROT") {
      // Extends the path instead of replacing it: "a!b" followed by an O-ROT of "c" gives "a!b!c".
      // A ROT line that comes later would overwrite the joined path.
      if (!hd.pfad.empty()) hd.pfad += '!';
      hd.pfad += value;
    }
    else if (kw == "MID") hd.msgid = value;
    else if (kw == "EDA") {
      // The date is kept twice, as written and in the converted form.
      hd.zdatum = value;
      hd.datum = zctozdatum(value);
    } else if (kw == "LEN") hd.groesse = number(value);
    else if (kw == "KOM") hd.komlen = number(value);
    else if (kw == "KOP") hd.kopien.push_back(value);
    else if (kw == "BEZ") {
      // An id is kept once, whatever its case.
      if (!value.empty() && refkeys_.insert(upcase(value)).second) hd.references.push_back(value);
    } else if (kw == "MAILER") hd.programm = value;
    else if (kw == "ORG") hd.organisation = value;
    else if (kw == "OEM") hd.oem.push_back(value);
    else if (kw == "OAB") splitname(value, hd.oab, hd.oar);
    else if (kw == "WAB") splitname(value, hd.wab, hd.war);
    else if (kw == "FILE") hd.datei = value;
    else if (kw == "DDA") hd.ddatum = value;
    else if (kw == "TYP") typerule(value, hd.typ, hd.charset);
    else if (kw == "PRIO") hd.prio = static_cast<uint8_t>(std::clamp(zcutil::ivalor0(value), 0, 20));
    else if (kw == "EB") {
      hd.empfbestto = nameonly(value);
      hd.attrib |= attrReqEB;
    } else if (kw == "STAT") statusrule(value, hd);
    else if (kw == "CHARSET") hd.charset = locase(value);
    else if (kw == "ERR") hd.error = value;
    else if (kw == "ANTWORT-AN") hd.replyto = nameonly(value);
    else if (kw == "DISKUSSION-IN") (value.find('@') == std::string::npos ? hd.followup : hd.mailcopies).push_back(value);
    else if (kw == "STICHWORT") {
      // Several lines add up to one list separated by commas, unlike U-KEYWORDS, which replaces
      // it.
      if (!hd.keywords.empty()) hd.keywords += ',';
      hd.keywords += value;
    }
    else if (kw == "ZUSAMMENFASSUNG") hd.summary = value;
    else if (kw == "QUOTE-STRING") {
      std::string q = value;
      // At most one quote is taken off each end. The quotes protect blanks from the trimming in
      // makeheader: "> " in quotes keeps its blank.
      if (!q.empty() && q.front() == '"') q.erase(0, 1);
      if (!q.empty() && q.back() == '"') q.pop_back();
      hd.quotestring = q;
    } else if (kw == "POST") hd.postanschrift = value;
    else if (kw == "TELEFON") hd.telefon = value;
    else if (kw == "HOMEPAGE") hd.homepage = value;
    else if (kw == "VER") hd.vertreter = nameonly(value);
    else if (kw == "CONTROL") hd.control = value;
    else if (kw == "ERSETZT") hd.ersetzt = value;
    else if (kw == "LDA") hd.expiredate = value;
    else if (kw == "F-TO") hd.fido_to = value;
    else if (kw.starts_with("F-")) hd.fline.push_back(kw.substr(2) + ": " + value);
    else return false;
    // Reached by each keyword handled above, and tells dispatch to stop looking.
    return true;
  }

  void recipient(const std::string& value)
  {
    std::string r = value;
    // A board name is kept whole; for other recipients anything from " (" on is cut off.
    bool board = r.starts_with("/") && r.find('@') == std::string::npos;
    if (!board) {
      size_t p = r.find(" (");
      if (p != std::string::npos) r.resize(p);
    }
    // nrof_ counts from 1 and names the recipient to put in front. With 3, the lines A, B, C, D
    // end up as C, A, B, D; with 0 or 1 the order stays as written.
    int64_t count = static_cast<int64_t>(hd_.empfaenger.size());
    if (count + 1 == nrof_ || (nrof_ == 0 && hd_.empfaenger.empty()))
      hd_.empfaenger.insert(hd_.empfaenger.begin(), r);
    else
      hd_.empfaenger.push_back(r);
  }

  // Lines the program writes for itself. X-DW-ATT assigns attrib as a whole, so flags from lines
  // above it are replaced and those from lines below are added. X-DW_F counts only with a blank
  // directly behind its colon, which is what after is for.
  void xlines(const std::string& kw, char after, const std::string& value)
  {
    THeader& hd = hd_;
    if (kw == "X-CHARSET" || kw == "X-DW-CHARSET") hd.x_charset = value;
    else if (kw == "X-DW-NTP") hd.netztyp = static_cast<uint8_t>(std::clamp(zcutil::ivalor0(value), 0, 99));
    else if (kw == "X-DW-BOX") hd.real_box = value;
    else if (kw == "X-DW-PNT") hd.hd_point = value;
    else if (kw == "X-DW-BST") hd.pm_bstat = value;
    else if (kw == "X-DW-ATT") hd.attrib = hexvalue(value);
    else if (kw == "X-DW-FTO") hd.fido_to = value;
    else if (kw == "X-DW-MRP") hd.replypath = value;
    else if (kw == "X-DW-RGR") hd.replygroup = value;
    else if (kw == "X-DW-ORGMID") hd.org_msgid = value;
    else if (kw == "X-DW-ORGREF") hd.org_xref = value;
    else if (kw == "X-DW-BOUNDARY") hd.boundary = value;
    else if (kw == "X-DW-CTL") hd.dunrikctl = zcutil::ivalor0(value);
    else if (kw == "X-DW-ARC") hd.archive = true;
    else if (kw == "X-DW-MODE") hd.dwmode = value;
    else if (kw == "X-DW-PGP") {
      std::string lv = locase(value);
      if (lv == "sigok") hd.pgpflags |= fPGP_sigok;
      if (lv == "sigerror") hd.pgpflags |= fPGP_sigerr;
    } else if (kw == "X-DW_F" && after == ' ')
      hd.filterattr = static_cast<uint16_t>(std::clamp(zcutil::ivalor0(value), 0, 65535));
  }

  void pgplines(const std::string& kw, const std::string& value)
  {
    if (kw == "PGP") {
      std::string u = upcase(value);
      if (u == "PLEASE") hd_.pgpflags |= fPGP_please;  // kept where the writer takes it from
      if (u == "REQUEST") hd_.pgpflags |= fPGP_request;
    } else if (kw == "PGP-ID") {
      // Takes what stands between the first "<" and a ">" that ends the value, and only if it
      // holds an "@". For "N <a@b>" lt is 2 and gt is 6, so three characters from 3 give "a@b".
      size_t lt = value.find('<');
      size_t gt = value.rfind('>');
      if (lt != std::string::npos && !value.empty() && value.back() == '>' && gt > lt) {
        std::string uid = value.substr(lt + 1, gt - lt - 1);
        if (uid.find('@') != std::string::npos) hd_.pgp_uid = uid;
      }
    } else if (kw == "PGP-KEY-AVAIL") {
      hd_.pgpflags |= fPGP_avail;
    } else if (kw == "PGP-PUBLIC-KEY") {
      // Only the presence of a key is noted; the key text itself is not stored.
      hd_.pgpflags |= fPGP_haskey;
    } else if (kw == "PGP-KEY-COMPROMISE") {
      hd_.pgpflags |= fPGP_comprom;
    }
  }

  THeader& hd_;
  int64_t nrof_;
  std::unordered_set<std::string> refkeys_;  // the ids in hd_.references, in capitals
  bool numok_ = true;
  uint32_t seen_ = 0;  // a bit per line of repeated() that stood already
};

// Every length the header gives must fit into what follows it.
bool fits(int32_t length, int64_t left)
{
  return length >= 0 && length <= left;
}

}  // namespace

void makeheader(bool zconnect, TStream& f, int32_t nroffirstrecipient, int64_t& size, THeader& hd,
                bool& ok, bool pm2amconv, bool convbrettempf)
{
  // Both are taken before the first line is read, because reading ahead moves the stream's
  // position.
  const int64_t start = f.position();
  const int64_t total = f.size();
  LineReader in(f);
  std::string line;
  ok = true;
  hd.Clear();
  size = 0;
  bool numok = true;

  if (zconnect) {
    // Defaults for a header that says nothing else; X-DW-NTP, X-DW-ARC and the type lines can
    // change them.
    hd.netztyp = 2;
    hd.archive = false;
    hd.typ = "T";
    ZReader z(hd, nroffirstrecipient);
      const std::string cust1 = upcase(mheadercustom[0]), cust2 = upcase(mheadercustom[1]);
    while (ok) {
      // When the data ends inside a line, that line is still evaluated below, but ok stays false
      // and the loop ends after it.
      if (!in.readline(line)) ok = false;
      if (in.toolong()) {
        debuglog("dwmakeheader", "header line longer than " + std::to_string(maxmsgline) + " bytes", 2);
        break;
      }
      // An empty line ends the header; lines of one or two characters are skipped.
      if (line.size() <= 2) {
        // A message without body may end the data right behind its header.
        if (!ok && hd.groesse == 0) ok = true;
        if (line.empty()) break;
        continue;
      }
      // A single control character in front is dropped, so that it does not become part of the
      // keyword.
      if (static_cast<unsigned char>(line[0]) < 32) line.erase(0, 1);
      size_t colon = line.find(':');
      if (colon == std::string::npos || colon == 0) {
        ok = false;
        break;
      }
      std::string keyword = line.substr(0, colon);
      std::string kw = upcase(keyword);
      // The character right behind the colon, noted before the blanks are skipped; "_" stands for
      // an empty rest.
      char after = colon + 1 < line.size() ? line[colon + 1] : '_';
      size_t vs = colon + 1;
      while (vs < line.size() && (line[vs] == ' ' || line[vs] == '\t')) ++vs;
      size_t ve = line.size();
      while (ve > vs && static_cast<unsigned char>(line[ve - 1]) <= ' ') --ve;
      std::string value = line.substr(vs, ve - vs);
      z.dispatch(keyword, kw, after, value);
      // Runs for each line, also for one that dispatch passed over as repeated, so the custom
      // fields hold the last value while the others may hold the first.
      if (!cust1.empty() && kw == cust1)
        hd.cust1 = value;
      else if (!cust2.empty() && kw == cust2)
        hd.cust2 = value;
    }
    numok = z.numok();
    // Waits until all lines are read, as the two fields can be filled in either order. Copies
    // wanted by mail without a group for the discussion mean a reply by mail, unless the first
    // entry declines copies.
    if (!hd.mailcopies.empty() && hd.followup.empty()) {
      std::string first = locase(hd.mailcopies.front());
      if (first != "nobody" && first != "never") hd.pm_reply = true;
    }
    // Marks the subject of a QPC message once; a prefix already there, in whatever case, is not
    // doubled.
    if (ok && (hd.attrib & attrQPC) && !upcase(hd.betreff).starts_with("QPC:")) hd.betreff = "QPC:" + hd.betreff;
  } else {
    debuglog("dwmakeheader", "buffer type not zconnect?!", 2);
    std::array<std::string, 8> l;
    // The loop goes on after a failed read, so missing lines are simply empty and ok is already
    // false.
    for (std::string& s : l)
      if (!in.readline(s)) ok = false;
    size_t e = l[0].size();
    while (e > 0 && l[0][e - 1] == ' ') --e;
    hd.empfaenger.push_back(l[0].substr(0, e));
    // For a line of blanks the search finds nothing; the minimum then gives the line's size and so
    // an empty subject, where the bare result would make substr throw.
    hd.betreff = l[1].substr(std::min(l[1].find_first_not_of(' '), l[1].size()));
    hd.absender = l[2];
    hd.datum = l[3];
    hd.pfad = l[4];
    hd.msgid = l[5];
    hd.typ = l[6];
    // Blanks are removed throughout, so "1 234" is read as 1234.
    std::erase(l[7], ' ');
    numok = zcutil::ival(l[7], hd.groesse);
  }

  // Bell and backspace characters in the subject become blanks.
  for (char& c : hd.betreff)
    if (c == 7 || c == 8) c = ' ';
  if (convbrettempf && pm2amconv && ntiszconnect(hd.netztyp) && !hd.archive)
    for (std::string& r : hd.empfaenger)
      if (r.starts_with("/")) {
        // Reduces a board recipient with a system behind it to the board: "/A/B@C" becomes "/A/B".
        size_t at = r.find('@');
        if (at != std::string::npos) r.resize(at);
      }
  size = in.consumed();
  if (!numok) ok = false;
  // Where the data has ended there is no header to read.
  if (size == 0) ok = false;
  // The three lengths are each held against the rest on their own, not as a sum. With 1000 bytes
  // in all, a start at 200 and a header of 300, 500 bytes are left and a length of 501 is refused.
  const int64_t left = std::max<int64_t>(0, total - start - size);
  if (!fits(hd.groesse, left) || !fits(hd.komlen, left) || !fits(hd.crypt.komlen, left)) ok = false;
}

}  // namespace dunrik
