// The header reader of incoming RFC 822/1036 messages: header lines are
// unfolded, each complete line is mapped onto a field of the converter's
// header or kept as a raw ZConnect line, and the fields are completed after
// the last line (sender defaults, encoded words, follow-ups, MIME).
//
// Raw lines never carry structure of their own into the ZConnect buffer: a
// ZConnect line that travelled inside an "X-ZC-" header is taken over only
// when its keyword is none the converter writes itself, and the
// decoding of encoded words touches only the value of a raw line, never its
// keyword.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/strings.h"
#include "convert/rfccomment.h"
#include "convert/rfcdatez.h"
#include "convert/torvik/mime_incoming.h"
#include "convert/torvik/rfc2231.h"
#include "convert/torvik/rfc_field_parsers.h"
#include "convert/torvik/torvik.h"
#include "base/datetime.h"
#include "dwlib/charsets/charset.h"
#include "msgformat/mimeencodedword.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/mimeheadervalue.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace {

using zcutil::locase;
using zcutil::upcase;

constexpr size_t npos = std::string::npos;

std::string nocomments(std::string_view v) { return rfcremovecomments(v); }

// Printable ASCII without the start of an encoded word: a header text that
// decoding into code page 437 leaves as it is.
bool plainheadertext(std::string_view s)
{
  for (const char c : s)
    if (c < ' ' || c > '~') return false;
  return s.find("=?") == npos;
}

// Encoded words of a header text into code page 437.
std::string decode437(std::string_view s)
{
  if (plainheadertext(s)) return std::string(s);
  return rfc2047_decode(s, csCP437);
}

// A message id: trimmed, without comments, one "<" in front and one ">"
// behind removed.
std::string messageid(std::string_view v)
{
  std::string id = trim(nocomments(v));
  trimfirstchar(id, '<');
  trimlastchar(id, '>');
  return id;
}

// Pascal's val: the decimal number at the start of s (sign allowed) and the
// 1-based position of the first character that is not part of it, 0 when
// all of s is. Values beyond 32 bits saturate.
int64_t val(std::string_view s, size_t& errpos)
{
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  size_t digits = i;
  int64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t{INT32_MAX} + 1);
    ++i;
  }
  if (i == digits) {
    errpos = std::max<size_t>(i, 1);
    return 0;
  }
  errpos = i == s.size() ? 0 : i + 1;
  return neg ? -v : v;
}

// A whole decimal number, or 0.
int32_t number(std::string_view s)
{
  int32_t v = 0;
  return zcutil::ival(s, v) ? v : 0;
}

// "X-Priority:" and "Priority:" values: a number clamped to 1..5, or a
// word beginning "high", "urgent", "normal" or "low".
uint8_t priorityof(std::string_view value)
{
  std::string v = trim(nocomments(value));
  if (v.empty()) return 0;
  auto clamp15 = [](int64_t n) { return static_cast<uint8_t>(std::clamp<int64_t>(n, 1, 5)); };
  if (v[0] < '0' || v[0] > '9') {
    if (v[0] == '+' || v[0] == '-') {
      size_t err = 0;
      int64_t n = val(v, err);
      return err == 0 || err > 2 ? clamp15(n) : 0;
    }
    // Words: "HIG" and "URG" give 1, "NOR" 3, "LOW" 5. Any other word
    // names no priority.
    size_t pos = std::string("HIGURGNOR   LOW").find(upcase(v.substr(0, 3)));
    return pos == npos ? 0 : static_cast<uint8_t>(pos / 6 * 2 + 1);
  }
  size_t err = 0;
  int64_t n = val(v, err);
  return clamp15(n);  // "2 (high)": the digits before the first non-digit
}

// ZConnect keywords a line carried inside an "X-ZC-" header never gets: the
// lines the converter writes itself for every message (recipients, sender,
// subject, path, id, date, length and its own "X-DW-" lines), the ones that
// give a message its frame or control what the program does with it, and
// the ones that change the sender, path or id the base shows.
bool ownkeyword(std::string_view key)
{
  static const char* const kKeys[] = {"LEN", "KOM",  "EMP", "OEM", "KOP", "STAT",  "CONTROL", "TYP",   "ABS",
                                      "WAB", "OAB",  "ABR", "BET", "ROT", "O-ROT", "MID",     "EDA",   "ERSETZT"};
  std::string k = upcase(trim(key));
  if (k.empty()) return true;
  for (const char* s : kKeys)
    if (k == s) return true;
  return k.rfind("X-DW", 0) == 0 || k.rfind("U-", 0) == 0 || k.find("CRYPT") != npos;
}

// The value of a raw line "KEY: value" with its encoded words decoded; the
// keyword stays as it is.
std::string decoderawline(const std::string& line)
{
  if (plainheadertext(line)) return line;
  size_t colon = line.find(':');
  if (colon == npos) return line;
  return line.substr(0, colon + 1) + decode437(std::string_view(line).substr(colon + 1));
}

// The header fields the reader knows by name (lower case).
enum class Field : uint8_t {
  cc, contenttype, contenttransferencoding, contentdisposition, control, date, notificationto, distribution,
  references, received, replyto, subject, sender, supersedes, summary, xcommentto, xgateway, program, xzpost,
  xztelefon, xdwctl, xdwmode, xnoarchive, priority, envelopeto, xhomepage, from, to, messageid, organization,
  newsgroups, path, mimeversion, mailcopiesto, keywords, inreplyto, followupto, encrypted, expires, lines,
  archive, other
};

Field fieldof(std::string_view name)
{
  struct Name {
    std::string_view name;
    Field field;
  };
  // By length, so that a name is compared with few others.
  static const std::vector<std::vector<Name>> kByLength = [] {
    static const Name kNames[] = {
        {"cc", Field::cc},
        {"content-type", Field::contenttype},
        {"content-transfer-encoding", Field::contenttransferencoding},
        {"content-disposition", Field::contentdisposition},
        {"control", Field::control},
        {"date", Field::date},
        {"disposition-notification-to", Field::notificationto},
        {"return-receipt-to", Field::notificationto},
        {"distribution", Field::distribution},
        {"references", Field::references},
        {"received", Field::received},
        {"reply-to", Field::replyto},
        {"subject", Field::subject},
        {"sender", Field::sender},
        {"supersedes", Field::supersedes},
        {"summary", Field::summary},
        {"x-comment-to", Field::xcommentto},
        {"x-gateway", Field::xgateway},
        {"x-mailer", Field::program},
        {"x-newsreader", Field::program},
        {"x-news-reader", Field::program},
        {"x-software", Field::program},
        {"newsreader", Field::program},
        {"user-agent", Field::program},
        {"x-z-post", Field::xzpost},
        {"x-zc-post", Field::xzpost},
        {"x-z-telefon", Field::xztelefon},
        {"x-zc-telefon", Field::xztelefon},
        {"x-dw-ctl", Field::xdwctl},
        {"x-dw-mode", Field::xdwmode},
        {"x-no-archive", Field::xnoarchive},
        {"x-priority", Field::priority},
        {"priority", Field::priority},
        {"x-envelope-to", Field::envelopeto},
        {"envelope-to", Field::envelopeto},
        {"x-homepage", Field::xhomepage},
        {"from", Field::from},
        {"to", Field::to},
        {"message-id", Field::messageid},
        {"organization", Field::organization},
        {"newsgroups", Field::newsgroups},
        {"path", Field::path},
        {"mime-version", Field::mimeversion},
        {"mail-copies-to", Field::mailcopiesto},
        {"keywords", Field::keywords},
        {"in-reply-to", Field::inreplyto},
        {"followup-to", Field::followupto},
        {"encrypted", Field::encrypted},
        {"expires", Field::expires},
        {"lines", Field::lines},
        {"archive", Field::archive},
    };
    std::vector<std::vector<Name>> t;
    for (const Name& n : kNames) {
      if (t.size() <= n.name.size()) t.resize(n.name.size() + 1);
      t[n.name.size()].push_back(n);
    }
    return t;
  }();
  if (name.size() >= kByLength.size()) return Field::other;
  for (const Name& n : kByLength[name.size()])
    if (n.name[0] == name[0] && n.name == name) return n.field;
  return Field::other;
}

// Maps complete header lines onto hd; the reader's nested routines share
// its state.
class LineMapper {
 public:
  LineMapper(THeader& hd, bool mail, bool getrecenvemp, const std::string& ownsite)
      : hd_(hd), mail_(mail), getrecenvemp_(getrecenvemp), ownsite_(ownsite)
  {
  }

  void map(std::string_view s)
  {
    size_t colon = s.find(':');
    if (colon == npos || colon == 0) return;
    const std::string_view written = s.substr(0, colon);
    size_t namelen = colon;
    while (namelen > 0 && (written[namelen - 1] == ' ' || written[namelen - 1] == '\t')) --namelen;
    name_.resize(namelen);
    for (size_t i = 0; i < namelen; ++i) {
      const char c = written[i];
      name_[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    size_t vs = colon + 1;
    while (vs < s.size() && static_cast<unsigned char>(s[vs]) <= ' ') ++vs;
    written_ = written;
    mapfield(name_, s.substr(vs));
  }

 private:
  // The line as it is kept: the name as written, ": " and the value.
  std::string line(std::string_view value) const
  {
    std::string l;
    l.reserve(written_.size() + 2 + value.size());
    l.append(written_);
    l.append(": ");
    l.append(value);
    return l;
  }

  void mapfield(const std::string& name, std::string_view value)
  {
    THeader& hd = hd_;
    std::string adr, realname;
    const Field field = fieldof(name);
    switch (field) {
      case Field::cc: zcrfc::getkops(value, hd); return;
      case Field::contenttype: zcrfc::getcontenttype(nocomments(value), hd); return;
      case Field::contenttransferencoding:
        hd.mime.encoding = mimegetencodingfromname(trim(nocomments(value)));
        return;
      case Field::contentdisposition: {
        // Kept as one field: the writer of the buffer writes it once, with
        // the file name it names.
        hd.mime.disposition = trim(value);
        const TMimeDisposition disp(hd.mime.disposition);
        // A name in extended form (RFC 2231) wins over the plain one.
        std::string filename = zcrfc::rfc2231param(disp, "filename");
        if (filename.empty()) filename = disp.gparamvalue("filename");
        if (!filename.empty()) hd.datei = filename;
        return;
      }
      case Field::control: hd.control = nocomments(value); return;
      case Field::date:
        hd.zdatum = zcrfc::rfc2zdate(nocomments(value));
        hd.datum = zctozdatum(hd.zdatum);
        return;
      case Field::notificationto: zcrfc::getadr(std::string(value), hd.empfbestto, realname); return;
      case Field::distribution: hd.distribution = nocomments(value); return;
      case Field::references: zcrfc::getreferences(value, hd); return;
      case Field::received: zcrfc::getreceived(value, line(value), getrecenvemp_, hd); return;
      case Field::replyto: zcrfc::getadr(std::string(value), hd.replyto, realname); return;
      case Field::subject: hd.betreff = value; return;
      case Field::sender: zcrfc::getadr(std::string(value), hd.sender, realname); return;
      case Field::supersedes: hd.ersetzt = messageid(value); return;
      case Field::summary: hd.summary = nocomments(value); return;
      case Field::xcommentto: hd.fido_to = value; return;
      case Field::xgateway: hd.gateway = value; return;
      case Field::program:
        if (hd.programm.empty()) {
          hd.programm = value;
        } else {
          hd.programm += " / ";
          hd.programm += value;
        }
        return;
      case Field::xzpost: hd.postanschrift = value; return;
      case Field::xztelefon: hd.telefon = value; return;
      case Field::xdwctl: hd.dunrikctl = number(value); return;
      case Field::xdwmode: hd.dwmode = value; return;
      case Field::xnoarchive:
        if (locase(trim(nocomments(value))) == "yes") hd.xnoarchive = true;
        return;
      case Field::priority:
        if (hd.priority == 0) hd.priority = priorityof(value);
        return;
      case Field::envelopeto: hd.envemp = value; return;
      case Field::xhomepage: hd.homepage = value; return;
      default: break;
    }
    // Names beginning "x" and not named above.
    if (name.rfind("x-zc-", 0) == 0) {
      const std::string l = line(value);
      std::string zc = l.substr(5);
      // A carried line may not stand in for a line of our own; it travels
      // on as the RFC line it arrived as.
      hd.uline.push_back(ownkeyword(zc.substr(0, zc.find(':'))) ? "U-" + l : zc);
      return;
    }
    if (name.rfind("x-ftn-", 0) == 0) {
      hd.uline.push_back("F-" + line(value).substr(6));
      return;
    }
    if (name.rfind("x-dw", 0) == 0) return;  // our own control headers are not taken from outside
    if (!name.empty() && name[0] == 'x') {
      hd.uline.push_back(line(value));
      return;
    }
    switch (field) {
      case Field::from: zcrfc::getadr(decode437(value), hd.absender, hd.realname); return;
      case Field::to: zcrfc::getempf(value, mail_, hd, ownsite_); return;
      case Field::messageid: hd.msgid = messageid(value); return;
      case Field::organization: hd.organisation = value; return;
      case Field::newsgroups: zcrfc::getnewsgroupsline(value, hd.xempf); return;
      case Field::path: hd.pfad = value; return;
      case Field::mimeversion: hd.mime.mversion = nocomments(value); return;
      case Field::mailcopiesto:
        if (value == "nobody" || value == "never") {
          hd.mailcopies.emplace_back(value);
        } else {
          zcrfc::getadr(std::string(value), adr, realname);
          hd.mailcopies.push_back(adr);
        }
        return;
      case Field::keywords: hd.keywords = value; return;
      case Field::inreplyto: zcrfc::getinreplyto(value, hd); return;
      case Field::followupto: zcrfc::getfollowup(value, hd.followup, hd.pm_reply); return;
      case Field::encrypted: hd.pgpflags = upcase(value) == "PGP" ? 1 : 0; return;
      case Field::expires: hd.expiredate = zcrfc::rfc2zdate(nocomments(value)); return;
      case Field::lines: hd.lines = number(trim(value)); return;
      case Field::archive:
        if (locase(trim(nocomments(value))) == "no") hd.xnoarchive = true;
        return;
      default: hd.uline.push_back("U-" + line(value)); return;
    }
  }

  THeader& hd_;
  bool mail_;
  bool getrecenvemp_;
  const std::string& ownsite_;  // the domain a bare mail recipient gets
  std::string name_;             // the name of the line being mapped, lower case
  std::string_view written_;     // the name as written
};

}  // namespace

void TTORVIK::readrfcheader(bool mail, const std::string& s0)
{
  LineMapper mapper(hd, mail, getrecenvemp, ownsite);
  hd.mime.ctype = "text/plain";
  std::string pending = s0;
  std::string_view line;
  for (;;) {
    line = readline();
    if (headerendsatdot && line == ".") {
      mapper.map(pending);
      break;
    }
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      pending += ' ';
      pending += trim(line);
    } else {
      mapper.map(pending);
      pending.assign(line);
    }
    if (pending.empty()) break;
    if (inputusedup()) {
      mapper.map(pending);
      break;
    }
  }
  // s holds the last line read, as the callers expect.
  if (line.data() != s.data()) s.assign(line);

  if (hd.absender.find('@') == npos && hd.sender.find('@') != npos) hd.absender = hd.sender;
  if (hd.absender.empty()) hd.absender = hd.wab.empty() ? "Unknown@Sender" : hd.wab;
  if (stricmp(hd.absender, hd.wab)) hd.wab.clear();
  for (std::string* text : {&hd.betreff, &hd.summary, &hd.keywords, &hd.organisation, &hd.postanschrift, &hd.fido_to})
    if (!plainheadertext(*text)) *text = decode437(*text);
  for (std::string& line : hd.uline)
    if (!plainheadertext(line)) line = decoderawline(line);
  if (hd.pm_reply) hd.mailcopies.push_back(hd.replyto.empty() ? hd.absender : hd.replyto);
  if (hd.xempf.size() == 1 && hd.followup.size() == 1 && hd.xempf[0] == hd.followup[0]) hd.followup.clear();
  mimeauswerten();
}

}  // namespace dunrik
