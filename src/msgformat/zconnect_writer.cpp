// The header writer: a THeader as ZConnect lines or as the eight lines of
// a Z-Netz 3.8 header, into any stream. It writes the header only; the
// caller writes the body behind it.
//
// No value can add a line: CR, LF and NUL inside a value go out as blanks.
#include <cstdio>

#include "base/settings.h"
#include "base/datetime.h"
#include "base/debug.h"
#include "base/strings.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/mimeheadervalue.h"
#include "msgformat/nettype.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace {

using zcutil::upcase;

// Takes the line by value, so the blanks replace characters in a copy and the caller's field stays
// as it was. A subject "Hi\r\nLEN: 0" goes out as one line with two blanks in the middle.
void putline(TStream& stream, std::string line)
{
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  writeln_s(stream, line);
}

// The keyword brings its own colon and blank. An empty value writes nothing, so this suits
// optional lines only.
void putif(TStream& stream, const char* keyword, const std::string& value)
{
  if (!value.empty()) putline(stream, std::string(keyword) + value);
}

std::string withrealname(const std::string& name, const std::string& real)
{
  return real.empty() ? name : name + " (" + real + ")";
}

// The "@" alone separates a mail address from a board name throughout the writer.
bool ismail(const std::string& s)
{
  return s.find('@') != std::string::npos;
}

// A charset that needs no "CHARSET" line.
bool plaincharset(const std::string& zc)
{
  std::string u = upcase(zc);
  return zc.empty() || u == "US-ASCII" || u == "IBM437";
}

std::string tozc(const std::string& cs)
{
  return cs.empty() ? cs : mimecharsettozc(cs);
}

// The address with the first label of its domain kept and "ZER" as the
// last one.
std::string addzer(const std::string& s)
{
  size_t at = s.find('@');
  size_t from = at == std::string::npos ? 0 : at + 1;
  size_t dot = s.find('.', from);
  if (dot == std::string::npos) return s;
  return s.substr(0, dot + 1) + "ZER";
}

}  // namespace

void THeader::WriteToStream(TStream& stream)
{
  if (ntzconnect(netztyp))
    WriteZConnect(stream);
  else
    WriteZ38(stream);
}

// Writing is not free of side effects: zdatum, the first recipient, replyto and both charset
// fields may be changed in the object. A caller that needs the earlier values has to keep a copy.
// The lengths must be set beforehand, as the body is not looked at here.
void THeader::WriteZConnect(TStream& stream)
{
  // Counts the mail recipients; the NOKOP status needs at least two of them, the no-archive line
  // needs none.
  size_t mailcount = 0;
  for (const std::string& e : empfaenger)
    if (ismail(e)) ++mailcount;

  // With orgdate set, zdatum goes out as it stands. Otherwise it is derived afresh from datum and
  // any earlier content is lost.
  if (!orgdate) {
    if (replaceetime)
      zdatum = ztozcdatumntz(datum);
    else
      zdatum = ztozcdatum(datum);
  }

  const bool gb = ntgrossbrett(netztyp) || ntiszconnect(netztyp);
  if (gb && !empfaenger.empty() && !ismail(empfaenger[0]) && !empfaenger[0].starts_with("/\xAF"))
    empfaenger[0] = upcase(empfaenger[0]);

  if (nokop && mailcount > 1) putline(stream, "STAT: NOKOP");
  // The upper case is applied to the output only; apart from the first recipient, handled above,
  // the stored board names keep their spelling.
  for (const std::string& e : empfaenger) putline(stream, "EMP: " + (gb && !ismail(e) ? upcase(e) : e));
  for (const std::string& e : followup) putline(stream, "DISKUSSION-IN: " + e);
  for (const std::string& e : oem) putline(stream, "OEM: " + e);
  for (const std::string& e : kopien) putline(stream, "KOP: " + e);
  putline(stream, "ABS: " + withrealname(absender, realname));
  if (!oab.empty()) putline(stream, "OAB: " + withrealname(oab, oar));
  if (!wab.empty()) putline(stream, "WAB: " + withrealname(wab, war));
  putif(stream, "U-TO: ", fto);
  putif(stream, "U-CC: ", fcc);
  putline(stream, "BET: " + betreff);
  putline(stream, "EDA: " + zdatum);
  putline(stream, "MID: " + msgid);
  for (const std::string& r : references) putline(stream, "BEZ: " + r);
  debuglog("dwheader", "THeader.WriteZConnect, ersetzt:" + ersetzt, 4);
  putif(stream, "ERSETZT: ", ersetzt);
  // A cancel message names its target through the last reference, so that reference must be the
  // message to be cancelled.
  if ((attrib & attrControl) && ntiszconnect(netztyp)) {
    putline(stream, "STAT: CTL");
    putline(stream, "CONTROL: cancel <" + GetLastReference() + ">");
  }
  putline(stream, "ROT: " + pfad);

  size_t blank = replyto.find(' ');
  if (blank != std::string::npos)
    replyto = replyto.substr(0, blank) + " " + trim(replyto.substr(blank + 1));
  // A reply address that begins with the sender's address gets no line; the prefix test also
  // covers the sender's address followed by a name.
  if (!replyto.empty() && !replyto.starts_with(absender)) putline(stream, "ANTWORT-AN: " + replyto);

  if (typ == "B")
    putline(stream, "TYP: BIN");
  else if (typ == "M" && ntiszconnect(netztyp))
    putline(stream, "TYP: MIME");
  putif(stream, "FILE: ", zcutil::locase(datei));
  if (!ddatum.empty()) {
    // A file date that carries its zone already (a date read from a header)
    // keeps it; one more "W+0" would corrupt it at every rewrite.
    putline(stream, "DDA: " + ddatum + (ddatum.size() > 14 ? "" : "W+0"));
  }
  putif(stream, "ERR: ", error);
  putif(stream, "MAILER: ", programm);
  if (prio != 0) putline(stream, "PRIO: " + std::to_string(prio));
  putif(stream, "ORG: ", organisation);
  // The receipt goes to the first address present: wab, then replyto. With neither, the bare
  // keyword still carries the request.
  if (attrib & attrReqEB) {
    if (!wab.empty())
      putline(stream, "EB: " + wab);
    else if (!replyto.empty())
      putline(stream, "EB: " + replyto);
    else
      putline(stream, "EB:");
  }
  if (attrib & attrIsEB) putline(stream, "STAT: EB");
  if (pm_reply) putline(stream, "STAT: PM-REPLY");

  // Converted before the test, because plaincharset compares ZConnect names.
  charset = tozc(charset);
  if (!plaincharset(charset)) putline(stream, "CHARSET: " + charset);
  putif(stream, "POST: ", postanschrift);
  putif(stream, "TELEFON: ", telefon);
  putif(stream, "U-X-Homepage: ", homepage);
  if (priority != 0) putline(stream, "U-X-Priority: " + std::to_string(priority));
  if (noarchive && mailcount == 0 &&
      (ntiszconnect(netztyp) || ntisuucp(netztyp) || ntisnntp(netztyp)))
    putline(stream, "U-X-No-Archive: Yes");

  // One line for each keyword: "a, b,,c" gives three lines, since the empty piece is dropped. Each
  // piece is trimmed first and then cut to 60 bytes.
  if (!keywords.empty()) {
    size_t start = 0;
    while (true) {
      size_t comma = keywords.find(',', start);
      std::string piece = trim(
          keywords.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      piece = piece.substr(0, 60);
      if (!piece.empty()) putline(stream, "Stichwort: " + piece);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  putif(stream, "Zusammenfassung: ", summary);
  putif(stream, "U-Distribution: ", distribution);

  // These flags are independent of each other, so several lines may come from one message.
  if (pgpflags != 0) {
    if (pgpflags & fPGP_avail) putline(stream, "PGP-Key-Avail:");
    if (pgpflags & fPGP_signed) putline(stream, "SIGNED: PGP");
    if (pgpflags & fPGP_clearsig) putline(stream, "SIGNED: PGPCLEAR");
    if (pgpflags & fPGP_please) putline(stream, "PGP: PLEASE");
    if (pgpflags & fPGP_request) putline(stream, "PGP: REQUEST");
    if (pgpflags & fPGP_haskey) writepgpkey_header(stream);
    if (pgpflags & fPGP_sigok) putline(stream, "X-DW-PGP: SigOk");
    if (pgpflags & fPGP_sigerr) putline(stream, "X-DW-PGP: SigError");
  }

  // At most one CRYPT line is written, as the reader counts only the first. The attribute bits win
  // over the PGP flag, and the stored method name is used when none of them is set.
  if (attrib & attrQPC)
    putline(stream, "CRYPT: QPC");
  else if (attrib & attrPMCrypt2)
    putline(stream, "CRYPT: PMCRYPT2");
  else if (pgpflags & fPGP_encoded)
    putline(stream, "CRYPT: PGP");
  else if (!crypt.method.empty())
    putline(stream, "CRYPT: " + crypt.method);
  if (crypt.typ == "B")
    putline(stream, "Crypt-Content-TYP: BIN");
  else if (crypt.typ == "M")
    putline(stream, "Crypt-Content-TYP: MIME");
  crypt.charset = tozc(crypt.charset);
  if (!plaincharset(crypt.charset)) putline(stream, "Crypt-Content-Charset: " + crypt.charset);
  if (crypt.komlen > 0) putline(stream, "Crypt-Content-KOM: " + std::to_string(crypt.komlen));

  // The internal X-DW fields of this block go out only for net types that ntconv accepts.
  if (ntconv(netztyp)) {
    putline(stream, "X_C:");
    putline(stream, "X-DW-NTP: " + std::to_string(netztyp));
    putif(stream, "X-DW-Charset: ", x_charset);
    putif(stream, "X-DW-BOX: ", real_box);
    putif(stream, "X-DW-PNT: ", hd_point);
    putif(stream, "X-DW-BST: ", pm_bstat);
    if (attrib != 0) {
      // Room for seven hex digits and the closing NUL; snprintf cuts anything longer. The value is
      // padded to four digits, so 0x20 gives "0020".
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(attrib));
      putline(stream, std::string("X-DW-ATT: ") + hex);
    }
    putif(stream, "X-DW-MRP: ", replypath);
    putif(stream, "X-DW-RGR: ", replygroup);
    putif(stream, "X-DW-ORGREF: ", org_xref);
  }
  putif(stream, "F-TO: ", fido_to);
  putif(stream, "X-DW-Boundary: ", boundary);

  bool composed = false;
  // A boundary without a content type still needs a type to carry it, hence the multipart/mixed
  // default. The stored boundary and x_charset are then set in the parsed value.
  if (!boundary.empty() || !mime.ctype.empty()) {
    TMimeContentType ct(mime.ctype.empty() ? "multipart/mixed" : mime.ctype);
    composed = zcutil::ismultipartormessage(ct);
    if (!boundary.empty()) ct.sboundary(boundary);
    if (!x_charset.empty()) ct.scharset(x_charset);
    std::string value = ct.gasstring();
    putline(stream, "U-Content-Type: " + value);
    // Multipart and message types get the second line for every net type, because composed does
    // not depend on typ; other types get it only for ZConnect messages of type "M".
    if ((typ == "M" && ntiszconnect(netztyp)) || composed) putline(stream, "MIME-Type: " + value);
  }
  if (!datei.empty() || !mime.disposition.empty()) {
    // A stored disposition wins; otherwise binary messages become "attachment" and the rest
    // "inline".
    std::string text = !mime.disposition.empty() ? mime.disposition : typ == "B" ? "attachment" : "inline";
    TMimeDisposition d(text);
    // The file name is only replaced where the disposition already has one, so it follows datei;
    // it is not added to a disposition without it.
    if (!d.gparamvalue("filename").empty()) d.sparamvalue("filename", datei);
    putline(stream, "U-Content-Disposition: " + d.gasstring());
  }
  if ((typ == "M" || ntconv(netztyp) || composed) && mime.encoding != TMimeEncoding::MimeEncodingUnknown) {
    const std::string& name = mimeencodingname(mime.encoding);
    putline(stream, "U-Content-Transfer-Encoding: " + name);
    if (typ == "M" || composed) putline(stream, "MIME-Encoding: " + name);
  }
  if (archive) putline(stream, "X-DW-ARC:");
  if (dunrikctl != 0) putline(stream, "X-DW-CTL: " + std::to_string(dunrikctl));
  putline(stream, "LEN: " + std::to_string(groesse));
  if (komlen > 0) putline(stream, "KOM: " + std::to_string(komlen));
  // The uline entries are stored without their "U-" prefix and get it back here, while xline
  // entries go out unchanged. An xline entry must not be empty, because an empty line ends the
  // header.
  for (const std::string& u : uline) putline(stream, "U-" + u);
  for (const std::string& x : xline) putline(stream, x);
  // Ends the header; the body has to follow directly behind it.
  putline(stream, "");
}

// The lines have no keywords and are known by position alone. Empty values therefore go through
// putline too; leaving one out would shift all later fields. Only the first recipient fits, and
// the subject is cut to 40 bytes.
void THeader::WriteZ38(TStream& stream)
{
  const bool zc = ntiszconnect(netztyp);
  putline(stream, zc ? addzer(GetFirstEmpfaenger()) : GetFirstEmpfaenger());
  putline(stream, betreff.substr(0, 40));
  putline(stream, zc ? addzer(absender) : absender);
  putline(stream, datum);
  putline(stream, pfad);
  putline(stream, msgid);
  putline(stream, typ);
  putline(stream, std::to_string(groesse));
}

}  // namespace dunrik
