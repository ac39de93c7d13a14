// The header reader of incoming RFC 822/1036 messages: header lines are
// unfolded, each complete line is mapped onto a field of the converter's
// header or kept as a raw ZConnect line, and the fields are completed after
// the last line (sender defaults, encoded words, follow-ups, MIME).
//
// Raw lines never carry structure of their own into the ZConnect buffer: a
// ZConnect line that travelled inside an "X-ZC-" header is taken over only
// when its keyword is no length, recipient or control keyword, and the
// decoding of encoded words touches only the value of a raw line, never its
// keyword.
#include <algorithm>
#include <climits>
#include <string>

#include "base/strings.h"
#include "convert/rfccomment.h"
#include "convert/rfcdatez.h"
#include "convert/torvik/mime_incoming.h"
#include "convert/torvik/rfc2231.h"
#include "convert/torvik/rfc_field_parsers.h"
#include "convert/torvik/torvik.h"
#include "base/datetime.h"
#include "dwlib/charsets/charset.h"
#include "msgbase/mimeencodedword.h"
#include "msgbase/mimeencoding.h"
#include "msgbase/mimeheadervalue.h"
#include "msgbase/zconnect_util.h"

namespace dunrik {

namespace {

using zcutil::locase;
using zcutil::upcase;

constexpr size_t npos = std::string::npos;

std::string nocomments(std::string_view v) { return rfcremovecomments(v); }

// Encoded words of a header text into code page 437.
std::string decode437(std::string_view s) { return rfc2047_decode(s, csCP437); }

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

// ZConnect keywords that give a message its frame or its recipients, or
// control what the program does with it. A line carried inside an
// "X-ZC-" header never gets one of them.
bool structuralkeyword(std::string_view key)
{
  static const char* const kKeys[] = {"LEN", "KOM", "EMP", "OEM", "KOP", "STAT", "CONTROL", "TYP"};
  std::string k = upcase(trim(key));
  if (k.empty()) return true;
  for (const char* s : kKeys)
    if (k == s) return true;
  return k.rfind("X-DW", 0) == 0 || k.find("CRYPT") != npos;
}

// The value of a raw line "KEY: value" with its encoded words decoded; the
// keyword stays as it is.
std::string decoderawline(const std::string& line)
{
  size_t colon = line.find(':');
  if (colon == npos) return line;
  return line.substr(0, colon + 1) + decode437(std::string_view(line).substr(colon + 1));
}

// Maps complete header lines onto hd; the reader's nested routines share
// its state.
class LineMapper {
 public:
  LineMapper(THeader& hd, bool mail, bool getrecenvemp) : hd_(hd), mail_(mail), getrecenvemp_(getrecenvemp) {}

  void map(const std::string& s)
  {
    size_t colon = s.find(':');
    if (colon == npos || colon == 0) return;
    std::string written = s.substr(0, colon);
    std::string name = locase(written);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    size_t vs = colon + 1;
    while (vs < s.size() && static_cast<unsigned char>(s[vs]) <= ' ') ++vs;
    std::string value = s.substr(vs);
    std::string line = written + ": " + value;
    mapfield(name, value, line);
  }

 private:
  void mapfield(const std::string& name, const std::string& value, const std::string& line)
  {
    THeader& hd = hd_;
    std::string adr, realname;
    if (name == "cc")
      zcrfc::getkops(value, hd);
    else if (name == "content-type")
      zcrfc::getcontenttype(nocomments(value), hd);
    else if (name == "content-transfer-encoding")
      hd.mime.encoding = mimegetencodingfromname(trim(nocomments(value)));
    else if (name == "content-disposition") {
      // Kept as one field: the writer of the buffer writes it once, with
      // the file name it names.
      hd.mime.disposition = trim(value);
      const TMimeDisposition disp(hd.mime.disposition);
      // A name in extended form (RFC 2231) wins over the plain one.
      std::string filename = zcrfc::rfc2231param(disp, "filename");
      if (filename.empty()) filename = disp.gparamvalue("filename");
      if (!filename.empty()) hd.datei = filename;
    }
    else if (name == "control")
      hd.control = nocomments(value);
    else if (name == "date") {
      hd.zdatum = zcrfc::rfc2zdate(nocomments(value));
      hd.datum = zctozdatum(hd.zdatum);
    } else if (name == "disposition-notification-to" || name == "return-receipt-to") {
      zcrfc::getadr(value, hd.empfbestto, realname);
    } else if (name == "distribution")
      hd.distribution = nocomments(value);
    else if (name == "references")
      zcrfc::getreferences(value, hd);
    else if (name == "received")
      zcrfc::getreceived(value, line, getrecenvemp_, hd);
    else if (name == "reply-to")
      zcrfc::getadr(value, hd.replyto, realname);
    else if (name == "subject")
      hd.betreff = value;
    else if (name == "sender")
      zcrfc::getadr(value, hd.sender, realname);
    else if (name == "supersedes")
      hd.ersetzt = messageid(value);
    else if (name == "summary")
      hd.summary = nocomments(value);
    else if (name == "x-comment-to")
      hd.fido_to = value;
    else if (name == "x-gateway")
      hd.gateway = value;
    else if (name == "x-mailer" || name == "x-newsreader" || name == "x-news-reader" || name == "x-software" ||
             name == "newsreader" || name == "user-agent")
      hd.programm = hd.programm.empty() ? value : hd.programm + " / " + value;
    else if (name == "x-z-post" || name == "x-zc-post")
      hd.postanschrift = value;
    else if (name == "x-z-telefon" || name == "x-zc-telefon")
      hd.telefon = value;
    else if (name == "x-dw-ctl")
      hd.dunrikctl = number(value);
    else if (name == "x-dw-mode")
      hd.dwmode = value;
    else if (name == "x-no-archive") {
      if (locase(trim(nocomments(value))) == "yes") hd.xnoarchive = true;
    } else if (name == "x-priority" || name == "priority") {
      if (hd.priority == 0) hd.priority = priorityof(value);
    } else if (name == "x-envelope-to" || name == "envelope-to")
      hd.envemp = value;
    else if (name == "x-homepage")
      hd.homepage = value;
    else if (name.rfind("x-zc-", 0) == 0) {
      std::string zc = line.substr(5);
      // A carried line may not add a length, a recipient or a control
      // line; it travels on as the RFC line it arrived as.
      hd.uline.push_back(structuralkeyword(zc.substr(0, zc.find(':'))) ? "U-" + line : zc);
    } else if (name.rfind("x-ftn-", 0) == 0)
      hd.uline.push_back("F-" + line.substr(6));
    else if (name.rfind("x-dw", 0) == 0) {
      // our own control headers are not taken from outside
    } else if (!name.empty() && name[0] == 'x')
      hd.uline.push_back(line);
    else if (name == "from") {
      zcrfc::getadr(decode437(value), hd.absender, hd.realname);
    } else if (name == "to")
      zcrfc::getempf(value, mail_, hd);
    else if (name == "message-id")
      hd.msgid = messageid(value);
    else if (name == "organization")
      hd.organisation = value;
    else if (name == "newsgroups")
      zcrfc::getnewsgroupsline(value, hd.xempf);
    else if (name == "path")
      hd.pfad = value;
    else if (name == "mime-version")
      hd.mime.mversion = nocomments(value);
    else if (name == "mail-copies-to") {
      if (value == "nobody" || value == "never") {
        hd.mailcopies.push_back(value);
      } else {
        zcrfc::getadr(value, adr, realname);
        hd.mailcopies.push_back(adr);
      }
    } else if (name == "keywords")
      hd.keywords = value;
    else if (name == "in-reply-to")
      zcrfc::getinreplyto(value, hd);
    else if (name == "followup-to")
      zcrfc::getfollowup(value, hd.followup, hd.pm_reply);
    else if (name == "encrypted")
      hd.pgpflags = upcase(value) == "PGP" ? 1 : 0;
    else if (name == "expires")
      hd.expiredate = zcrfc::rfc2zdate(nocomments(value));
    else if (name == "lines")
      hd.lines = number(trim(value));
    else if (name == "archive") {
      if (locase(trim(nocomments(value))) == "no") hd.xnoarchive = true;
    } else
      hd.uline.push_back("U-" + line);
  }

  THeader& hd_;
  bool mail_;
  bool getrecenvemp_;
};

}  // namespace

void TTORVIK::readrfcheader(bool mail, const std::string& s0)
{
  LineMapper mapper(hd, mail, getrecenvemp);
  hd.mime.ctype = "text/plain";
  std::string pending = s0;
  for (;;) {
    readstring();
    if (headerendsatdot && s == ".") {
      mapper.map(pending);
      break;
    }
    if (!s.empty() && (s[0] == ' ' || s[0] == '\t')) {
      pending += ' ';
      pending += trim(s);
    } else {
      mapper.map(pending);
      pending = s;
    }
    if (pending.empty()) break;
    if (inputusedup()) {
      mapper.map(pending);
      break;
    }
  }

  if (hd.absender.find('@') == npos && hd.sender.find('@') != npos) hd.absender = hd.sender;
  if (hd.absender.empty()) hd.absender = hd.wab.empty() ? "Unknown@Sender" : hd.wab;
  if (stricmp(hd.absender, hd.wab)) hd.wab.clear();
  for (std::string* text : {&hd.betreff, &hd.summary, &hd.keywords, &hd.organisation, &hd.postanschrift, &hd.fido_to})
    *text = decode437(*text);
  for (std::string& line : hd.uline) line = decoderawline(line);
  if (hd.pm_reply) hd.mailcopies.push_back(hd.replyto.empty() ? hd.absender : hd.replyto);
  if (hd.xempf.size() == 1 && hd.followup.size() == 1 && hd.xempf[0] == hd.followup[0]) hd.followup.clear();
  mimeauswerten();
}

}  // namespace dunrik
