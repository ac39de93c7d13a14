#include "convert/torvik/rfc_header_writer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/datetime.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "convert/torvik/torvik.h"
#include "msgformat/zconnect_util.h"
#include "convert/torvik/torvik_mime.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgformat/mimeheadervalue.h"
#include "platform/path.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace zcrfc {

namespace {

bool digits(std::string_view s)
{
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

int num(std::string_view s)
{
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Days since 1970-01-01 of a civil date, and back.
int64_t daysfromcivil(int64_t y, int m, int d)
{
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilfromdays(int64_t z, int& y, int& m, int& d)
{
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

std::string rfcmonth(int m)
{
  static const char* const kMonths = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";
  if (m < 1 || m > 12) return {};
  return std::string(kMonths + 4 * (m - 1), 4);
}

std::string ztorfcdate(std::string_view zdate)
{
  if (zdate.size() < 16 || !digits(zdate.substr(0, 14))) return {};
  DateTime utc{num(zdate.substr(0, 4)), num(zdate.substr(4, 2)),  num(zdate.substr(6, 2)),
               num(zdate.substr(8, 2)), num(zdate.substr(10, 2)), num(zdate.substr(12, 2))};
  if (!validdatetime(utc)) return {};
  TimeZone tz = decodetimezone(zdate.substr(14));
  int hours = std::min(tz.tzhours, 23), minutes = std::min(tz.tzminutes, 59);
  int64_t offset = (hours * 60 + minutes) * (tz.isnegative ? -1 : 1);
  int64_t t = daysfromcivil(utc.year, utc.month, utc.day) * 1440 + utc.hour * 60 + utc.minute + offset;
  int64_t days = t >= 0 ? t / 1440 : (t - 1439) / 1440;
  int64_t inday = t - days * 1440;
  int y, m, d;
  civilfromdays(days, y, m, d);
  // "dd Mon yyyy hh:mm:ss +hhmm", numbers of one digit with a leading zero.
  std::string r;
  r.reserve(32);
  auto number = [&r](int v) {
    if (v >= 0 && v < 10) r += '0';
    char digits[16];
    r.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  };
  number(d);
  r += ' ';
  r += rfcmonth(m);
  r.append(std::to_string(y));
  r += ' ';
  number(static_cast<int>(inday / 60));
  r += ':';
  number(static_cast<int>(inday % 60));
  r += ':';
  number(utc.second);
  r += ' ';
  r += tz.isnegative ? '-' : '+';
  number(hours);
  number(minutes);
  return r;
}

std::string formnews(std::string_view board, uint8_t netztyp)
{
  std::string s(board);
  if (!s.empty() && s[0] == '/') s.erase(0, 1);
  for (char& c : s)
    if (c == '/') c = '.';
  const bool keepcase = ntrfc(netztyp);
  return keepcase ? s : zcutil::locase(s);
}

std::string newsgroupsline(const std::vector<std::string>& list, uint8_t netztyp)
{
  std::string r;
  for (const std::string& b : list) {
    if (b.find('@') != std::string::npos) continue;
    if (!r.empty()) r += ',';
    r += formnews(b, netztyp);
  }
  return r;
}

std::vector<std::string> referenceslines(std::vector<std::string> ids)
{
  size_t length = 14;
  for (const std::string& id : ids) length += id.size() + 3;
  size_t drop = 0;  // ids dropped after the first, oldest first
  while (length > 980 && ids.size() - drop > 1) length -= ids[1 + drop++].size() + 3;
  if (drop > 0) ids.erase(ids.begin() + 1, ids.begin() + 1 + static_cast<std::ptrdiff_t>(drop));

  std::vector<std::string> lines;
  std::string text;
  size_t counted = 0;  // id characters on the current line
  for (const std::string& id : ids) {
    const size_t limit = lines.empty() ? 60 : 70;
    if (!text.empty() && counted + id.size() > limit) {
      lines.push_back((lines.empty() ? "References: " : "\t") + text);
      text.clear();
      counted = 0;
    }
    if (!text.empty()) text += ' ';
    text += "<" + id + ">";
    counted += id.size();
  }
  if (!text.empty()) lines.push_back((lines.empty() ? "References: " : "\t") + text);
  return lines;
}

void splitsubject(const std::string& subject, std::string& prefix, std::string& rest)
{
  prefix.clear();
  rest = subject;
  size_t colon = subject.find(':');
  if (colon == std::string::npos) return;
  std::string word = zcutil::locase(trim(subject.substr(0, colon)));
  if (word.empty() || std::string_view(";re;aw;sv;").find(";" + word + ";") == std::string_view::npos) return;
  prefix = "Re: ";
  rest = trim(subject.substr(colon + 1));
}

}  // namespace zcrfc

using namespace zcrfc;

namespace {

// One header line. Values come from the ZConnect buffer, where a lone CR
// or LF may stand inside a value: every CR or LF that does not start a
// folded continuation (CR LF followed by a blank) is written as a blank,
// so no value can begin a header line of its own. The line is given in
// parts (saving the joined string) and goes out with its CR LF in one write.
template <class... Parts>
void wrs(TStream& f, const Parts&... parts)
{
  // One buffer for every line of the run.
  static thread_local std::string line;
  line.clear();
  (line.append(parts), ...);
  // Most lines hold neither: two fast searches spare the scan per byte.
  const bool breaks = std::memchr(line.data(), '\r', line.size()) || std::memchr(line.data(), '\n', line.size());
  for (size_t i = 0; breaks && i < line.size(); ++i) {
    if (line[i] != '\r' && line[i] != '\n') continue;
    if (line[i] == '\r' && i + 2 < line.size() && line[i + 1] == '\n' && (line[i + 2] == ' ' || line[i + 2] == '\t')) {
      ++i;
      continue;
    }
    line[i] = ' ';
  }
  line += "\r\n";
  f.writebuffer(line.data(), static_cast<int32_t>(line.size()));
}

bool hasat(const std::string& s)
{
  return s.find('@') != std::string::npos;
}

std::string join(const std::vector<std::string>& list)
{
  std::string r;
  for (const std::string& s : list) {
    if (!r.empty()) r += ',';
    r += s;
  }
  return r;
}

// Whether a raw line "Name: value" is the field name (lower case), in any
// case of its letters.
bool fieldnamed(const std::string& line, std::string_view name)
{
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  return true;
}

// label and the entries of list separated by ", ", folded before an entry
// that would carry the line beyond 76 characters.
std::string foldedlist(std::string_view label, const std::vector<std::string>& list)
{
  std::string r(label);
  size_t linelen = r.size();
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) {
      const bool fold = linelen + 2 + list[i].size() > 76;
      r += fold ? ",\r\n\t" : ", ";
      linelen = fold ? 1 : linelen + 2;
    }
    r += list[i];
    linelen += list[i].size();
  }
  return r;
}

// s without leading and trailing bytes up to the blank (as trim does).
std::string_view trimmed(std::string_view s)
{
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

// "Name: value" with the value converted and put into encoded words; the
// name stays as it is.
std::string keptline(const std::string& line, const TTORVIK& t, std::string (TTORVIK::*enc)(const std::string&) const)
{
  size_t colon = line.find(':');
  if (colon == std::string::npos) return (t.*enc)(ibmtoiso(line));
  return line.substr(0, colon + 1) + (t.*enc)(ibmtoiso(line.substr(colon + 1)));
}

std::string conversiontime(const std::string& msgdate)
{
  const std::tm tm = localnow();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string zone = msgdate.size() >= 5 ? msgdate.substr(msgdate.size() - 5) : "+0000";
  std::string month = rfcmonth(tm.tm_mon + 1);
  return (tm.tm_mday < 10 ? "0" : "") + std::to_string(tm.tm_mday) + " " + month + std::to_string(tm.tm_year + 1900) +
         " " + buf + " " + zone;
}

// The current time as an RFC date in universal time, for a message that
// has no date of its own.
std::string nowrfcdate()
{
  const std::time_t now = wallclock();
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d %s%d %02d:%02d:%02d +0000", tm.tm_mday, rfcmonth(tm.tm_mon + 1).c_str(),
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

std::string TTORVIK::enc1522(const std::string& iso) const
{
  return rfc1522 ? rfc1522word(iso) : iso;
}

void TTORVIK::wrlongline(TStream& f, const std::string& label0, const std::string& value)
{
  const std::string text = ibmtoiso(value);
  std::string_view rest = text;
  std::string_view label = label0;
  const size_t l = rfc1522 ? 60 : 78;
  size_t allowed = l + 1 > label.size() ? l + 1 - label.size() : 1;
  while (rest.size() > allowed) {
    size_t cut = std::string::npos;
    size_t lastblank = rest.rfind(' ', allowed);
    if (lastblank != std::string::npos && lastblank >= 1)
      cut = lastblank;
    else
      cut = rest.find(' ', allowed);
    if (cut == std::string::npos) break;
    wrs(f, label, enc1522(std::string(rest.substr(0, cut))));
    rest = trimmed(rest.substr(cut + 1));
    label = "\t";
    allowed = l;
  }
  if (!rest.empty()) wrs(f, label, enc1522(std::string(rest)));
}

void TTORVIK::writemime(TStream& f, bool ismain)
{
  TMimeContentType ct(hd.mime.ctype);
  TMimeDisposition disp(hd.mime.disposition);
  if (ismain && !hd.mime.mversion.empty()) wrs(f, "MIME-Version: " + hd.mime.mversion);
  const std::string datei = trim(hd.datei);
  if (ct.gneedcharset()) ct.scharset(mimecharsetcanonicalname(hd.x_charset));
  // A name beyond US-ASCII goes in extended form, as UTF-8 (RFC 2231),
  // continued over lines where it is long.
  if (!datei.empty()) disp.gparam("filename") = TMimeParam(datei, "IBM437");
  if (!hd.ddatum.empty()) disp.sparamvalue("modification-date", ztorfcdate(hd.ddatum.substr(0, 14) + "W+0"));
  const TMimeEncoding e = hd.mime.encoding;

  if (ismain && (hd.attrib & attrMPBin)) {
    TMimeContentType mp("multipart/mixed");
    mp.sboundary(dwboundary);
    wrs(f, "Content-Type: " + mp.asfoldedstring(62, 76, "\r\n"));
    if (e == TMimeEncoding::MimeEncoding8Bit || e == TMimeEncoding::MimeEncodingBinary)
      wrs(f, "Content-Transfer-Encoding: " + mimeencodingname(e));
    return;
  }
  wrs(f, "Content-Type: " + ct.asfoldedstring(62, 76, "\r\n"));
  const bool dispset = !hd.mime.disposition.empty() && zcutil::locase(trim(disp.gverb())) != "inline" &&
                       disp.FDISPO != TMimeDispositionType::MimeDispositionNone;
  if (dispset || !hd.ddatum.empty() || !datei.empty())
    wrs(f, "Content-Disposition: " + disp.asfoldedstring(55, 76, "\r\n", true));
  if (e != TMimeEncoding::MimeEncoding7Bit && e != TMimeEncoding::MimeEncodingUnknown)
    wrs(f, "Content-Transfer-Encoding: " + mimeencodingname(e));
  if (!hd.mime.description.empty()) wrlongline(f, "Content-Description: ", hd.mime.description);
}

bool TTORVIK::mimerequired() const
{
  if (hd.typ == "M" || hd.typ == "B") return true;
  const TMimeEncoding e = hd.mime.encoding;
  if (e == TMimeEncoding::MimeEncodingQuotedPrintable || e == TMimeEncoding::MimeEncodingBase64) return true;
  // Without its fields a body reads as US-ASCII text/plain: every other
  // type keeps them.
  if (!hd.mime.ctype.empty() && zcutil::locase(TMimeContentType(hd.mime.ctype).gverb()) != "text/plain") return true;
  if (!mimecontenttypeneedcharset(hd.mime.ctype) || hd.x_charset.empty()) return false;
  // So does text in any charset but US-ASCII, unless it reads the same as
  // US-ASCII: plain ASCII in a charset that holds ASCII as it is. 8-bit
  // text, and text in a charset that does not (UTF-7, UTF-16, the German
  // ISO 646, one the program does not know), needs its label.
  const std::string cs = zcutil::locase(mimecharsetcanonicalname(hd.x_charset));
  if (cs == "us-ascii") return false;
  // The armor of encrypted text is ASCII, but the label names the charset
  // of the text inside, which the receiver reads after decrypting.
  if (hd.pgpflags & fPGP_encoded) return true;
  return ztou_eightbit || !isknowncharset(hd.x_charset) || cs == "utf-7" || cs.rfind("utf-16", 0) == 0 ||
         cs == "iso646-de";
}

void TTORVIK::writerfctrailer(TStream& f)
{
  if (!(hd.attrib & attrMPBin)) return;
  wrs(f, "");
  wrs(f, "--" + dwboundary + "--");
}

void TTORVIK::writerfcheader(TStream& f, bool mail, bool mpart)
{
  if (mpart) {
    if (!(hd.attrib & attrMPBin)) return;
    wrs(f, "--" + dwboundary);
    wrs(f, "Content-Type: text/plain");
    wrs(f, "Content-Language: de,en");
    wrs(f, "");
    wrs(f, "Diese Nachricht enthaelt eine MIME-codierte Binaerdatei. Falls Ihr");
    wrs(f, "Mailer die Datei nicht decodieren kann, verwenden Sie dafuer bitte");
    wrs(f, "ein Tool wie 'munpack' oder 'udec'.");
    wrs(f, "");
    wrs(f, "This message contains a MIME encoded binary file. If your mailer");
    wrs(f, "cannot decode the file, please use a decoding tool like 'munpack'.");
    wrs(f, "");
    wrs(f, "--" + dwboundary);
    writemime(f, false);
    wrs(f, "");
    return;
  }

  std::string date = ztorfcdate(hd.zdatum);
  if (date.empty()) date = nowrfcdate();  // never an empty "Date:"
  // Only addresses take part in the mail lines; board recipients of a
  // message that goes to both are served by the news article.
  // The peer's file server gets no mail either.
  std::vector<std::string> addresses;
  std::string firstaddress;
  bool forwarded = false;
  if (mail) {
    static thread_local std::string to, fileserver;  // the file server's address of the last run, in capitals
    if (fileserver.empty() || to != _to) {
      to = _to;
      fileserver = fnupper("UUCP-Fileserver@" + _to);
    }
    for (const std::string& e : hd.empfaenger)
      if (hasat(e) && fnupper(e).rfind(fileserver, 0) != 0) addresses.push_back(e);
    firstaddress = addresses.empty() ? hd.GetFirstEmpfaenger() : addresses.front();
    forwarded = !hd.wab.empty() && !hd.oem.empty() && hasat(hd.oem.front());
  }

  // 1. envelope
  if (mail) {
    const std::string sender = hd.wab.empty() ? hd.absender : hd.wab;
    size_t at = sender.find('@');
    const std::string host = at == std::string::npos ? sender : sender.substr(at + 1);
    const std::string user = at == std::string::npos ? sender : sender.substr(0, at);
    if (smtp) {
      if (smtpfirst || client) {
        wrs(f, "HELO " + host);
        smtpfirst = false;
      }
      wrs(f, "MAIL FROM:<" + sender + ">");
      for (const std::string& r : addresses) wrs(f, "RCPT TO:<" + r + ">");
      wrs(f, "DATA");
    } else {
      wrs(f, "From ", user, " ", date, " remote from ", host);
    }
    std::string received = "Received: by " + host;
    if (!hd.programm.empty()) received += " (" + hd.programm + ")";
    if (forwarded && !smtp)
      received += "\r\n\t  for " + hd.GetFirstEmpfaenger() + ";";
    else
      received += ";";
    wrs(f, received);
    wrs(f, "\t  ", conversiontime(date));
  }
  // 2. - 7.
  if (!mail && !(addpath.empty() && hd.pfad.empty())) wrs(f, "Path: ", addpath, hd.pfad);
  wrs(f, "Date: ", date);
  if (hd.realname.empty())
    wrs(f, "From: ", hd.absender);
  else
    wrs(f, "From: ", hd.absender, " (", enc1522(ibmtoiso(hd.realname)), ")");
  if (!hd.wab.empty()) wrs(f, "Sender: " + hd.wab + (hd.war.empty() ? "" : " (" + enc1522(ibmtoiso(hd.war)) + ")"));
  // "Sender:" and "Cc:" stand once in a header: the further recipients and
  // every raw "Cc:" line go into one field, and only the first sender is
  // written.
  bool senderwritten = !hd.wab.empty();
  std::vector<std::string> cc;
  if (mail && !hd.nokop)
    for (const std::string& r : addresses)
      if (r != firstaddress) cc.push_back(r);
  for (const std::string& l : hd.uline)
    if (fieldnamed(l, "cc")) {
      const std::string kept = keptline(l, *this, &TTORVIK::enc1522);
      const std::string_view v = trimmed(std::string_view(kept).substr(3));
      if (!v.empty()) cc.emplace_back(v);
    }
  if (mail)
    wrs(f, "To: ", forwarded ? hd.oem.front() : firstaddress);
  else
    wrs(f, "Newsgroups: ", newsgroupsline(hd.empfaenger, hd.netztyp));
  if (!cc.empty()) wrs(f, foldedlist("Cc: ", cc));
  if (!hd.msgid.empty()) wrs(f, "Message-ID: <", hd.msgid, ">");  // no "<>": the server adds one
  // 8. - 11.
  if (!hd.references.empty()) {
    if (mail && !(hd.attrib & attrPmReply))
      wrs(f, "In-Reply-To: <" + hd.references.back() + ">");
    else
      for (const std::string& l : referenceslines(hd.references)) wrs(f, l);
  }
  if (!hd.ersetzt.empty()) wrs(f, "Supersedes: <" + hd.ersetzt + ">");
  if (!hd.expiredate.empty()) wrs(f, "Expires: " + ztorfcdate(hd.expiredate));
  if (hd.attrib & zcrfc::attrCtl) wrs(f, "Control: " + hd.betreff);
  // 12. subject
  std::string subject = hd.betreff;
  if (mail && zcutil::locase(subject) == "<none>") subject.clear();
  std::string prefix, rest;
  splitsubject(subject, prefix, rest);
  wrs(f, "Subject: ", prefix, enc1522(ibmtoiso(rest)));
  // 13. - 18.
  if (!hd.keywords.empty()) wrs(f, "Keywords: " + enc1522(ibmtoiso(hd.keywords)));
  if (!nomailer && !hd.programm.empty()) wrs(f, "User-Agent: " + hd.programm);
  if (hd.xnoarchive) wrs(f, "X-No-Archive: yes");
  if (hd.priority != 0) wrs(f, "X-Priority: " + std::to_string(hd.priority));
  if (copyxlines)
    for (const std::string& l : hd.xline) wrs(f, l);
  // Without MIME only where it is not required: a binary or multipart
  // message, a body in a transfer encoding and text in any charset but
  // US-ASCII keep the fields that make them readable.
  if (mimerequired() || (!nomime && (mail || ztou_xcharset))) writemime(f, true);
  // 19. - 21.
  if (!hd.summary.empty()) wrlongline(f, "Summary: ", hd.summary);
  if (!mail && !hd.distribution.empty()) wrs(f, "Distribution: " + hd.distribution);
  if (!hd.organisation.empty()) wrs(f, "Organization: " + enc1522(ibmtoiso(hd.organisation)));
  // 22. reply fields
  if (hd.pm_reply) {
    std::vector<std::string> to = hd.mailcopies;
    to.push_back(hd.replyto.empty() ? hd.absender : hd.replyto);
    wrs(f, "Reply-To: " + join(to));
    wrs(f, "Followup-To: poster");
  } else {
    if (!hd.replyto.empty()) wrs(f, "Reply-To: " + hd.replyto);
    if (!hd.followup.empty()) wrs(f, "Followup-To: " + newsgroupsline(hd.followup, hd.netztyp));
    if (!hd.mailcopies.empty()) wrs(f, "Mail-Copies-To: " + join(hd.mailcopies));
  }
  // 23. - 27.
  if (mail && (hd.attrib & attrReqReceipt)) {
    std::string to = !hd.empfbestto.empty() ? hd.empfbestto
                     : !hd.wab.empty()      ? hd.wab
                     : !hd.replyto.empty()  ? hd.replyto
                                            : hd.absender;
    wrs(f, "Return-Receipt-To: " + to);
  }
  if (mail && (hd.pgpflags & fPGP_encoded)) wrs(f, "Encrypted: PGP");
  if (!hd.postanschrift.empty()) wrs(f, "X-ZC-POST: " + enc1522(ibmtoiso(hd.postanschrift)));
  if (!hd.telefon.empty()) wrs(f, "X-ZC-TELEFON: " + hd.telefon);
  if (!hd.homepage.empty()) wrs(f, "X-Homepage: " + hd.homepage);
  if (hd.dunrikctl != 0) wrs(f, "X-DW-Ctl: " + std::to_string(hd.dunrikctl));
  if (!hd.fido_to.empty()) wrs(f, "X-Comment-To: " + enc1522(ibmtoiso(hd.fido_to)));
  // 28. - 30.
  for (const std::string& l : hd.uline) {
    if (fieldnamed(l, "cc")) continue;
    if (fieldnamed(l, "sender")) {
      if (senderwritten) continue;
      senderwritten = true;
    }
    wrs(f, keptline(l, *this, &TTORVIK::enc1522));
  }
  for (const std::string& l : hd.zline) wrs(f, "X-ZC-" + keptline(l, *this, &TTORVIK::enc1522));
  for (const std::string& l : hd.fline) wrs(f, "X-FTN-" + keptline(l, *this, &TTORVIK::enc1522));
  for (const TAddHeaderLine& a : addhd)
    if (a.tag == (mail ? 1 : 0)) wrs(f, a.line);
  wrs(f, "");
}

}  // namespace dunrik
