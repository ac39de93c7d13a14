// The converter's own ZConnect header writer for incoming RFC messages: the
// fields the RFC header reader fills, RFC-only information as "U-" lines,
// the raw lines, and the converter's control lines, each "KEY: value" and
// CR LF, the header ended by an empty line.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/debug.h"
#include "base/strings.h"
#include "convert/torvik/torvik.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/mimeheadervalue.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace {

// True only for a list of exactly one entry, in upper or lower case, so a caller that gets true
// may use copies[0] unchecked. With two entries, say "nobody" and an address, the list counts as
// addresses.
bool refusal(const TStringList& copies)
{
  if (copies.size() != 1) return false;
  std::string c = zcutil::locase(copies[0]);
  return c == "nobody" || c == "never";
}

// The content type lines of the last message: most messages of a run
// carry the same type, so its text is parsed and printed once.
struct ContentTypeCache {
  bool valid = false;
  std::string ctype, boundary;  // the input
  std::string text;             // the type as written
  // Kept beside the text because the caller needs it for each message, also when nothing is
  // parsed.
  bool composed = false;
};

}  // namespace

// Writes from hd in a fixed order, and changes hd on the way: inreplyto may move into references,
// and two attribute bits are cleared near the end. A second call for the same message would
// therefore not write the same header.
void TTORVIK::writeheader()
{
  // Every line goes into the output block piece by piece, closed by CR LF.
  auto wrs = [this](auto&&... parts) {
    (wrfs(std::string_view(parts)), ...);
    wrfs("\r\n");
  };
  auto wrsset = [&](std::string_view key, const std::string& value) {
    if (!value.empty()) wrs(key, value);
  };
  // One "STICHWORT:" line per word of the comma separated list.
  auto writestichworte = [&](std::string_view keywords) {
    // Empty words are dropped: "a, ,b" gives the words "a" and "b". After the last word start lies
    // past the end, which stops the loop.
    size_t start = 0;
    while (start < keywords.size()) {
      size_t comma = keywords.find(',', start);
      size_t end = comma == std::string_view::npos ? keywords.size() : comma;
      std::string word = trim(keywords.substr(start, end - start));
      if (!word.empty()) wrs("STICHWORT: ", word);
      start = end + 1;
    }
  };
  const TMimeEncoding unknown = TMimeEncoding::MimeEncodingUnknown;

  // Set by a line really written, not by the list's size, so a list of nothing but empty entries
  // still gets the placeholder recipient.
  bool emp = false;
  for (const std::string& e : hd.xempf) {
    if (e.empty()) {
      debuglog("zcrfc", "TTorvik.WriteHeader, empty EMP ignored", 4);
      continue;
    }
    wrs("EMP: ", e);
    emp = true;
  }
  if (!emp) {
    wrs("EMP: /UNZUSTELLBAR");
    debuglog("zcrfc", "TTorvik.WriteHeader, Dummy-EMP /UNZUSTELLBAR writen", 4);
  }
  std::string first;
  if (!hd.xoem.empty() && !hd.xempf.empty()) first = zcutil::locase(hd.xempf[0]);
  for (const std::string& o : hd.xoem) {
    if (o.empty()) continue;
    std::string lo = zcutil::locase(o);
    size_t n = std::min(lo.size(), first.size());
    if (lo.compare(0, n, first, 0, n) != 0) wrs("OEM: ", o);
  }
  if (!getrecenvemp) wrsset("U-X-Envelope-To: ", hd.envemp);
  if (hd.realname.empty())
    wrs("ABS: ", hd.absender);
  else
    wrs("ABS: ", hd.absender, " (", hd.realname, ")");
  wrsset("WAB: ", hd.wab);
  wrs("BET: ", hd.betreff);
  wrs("ROT: ", hd.pfad);
  wrs("MID: ", hd.msgid);
  wrs("EDA: ", hd.zdatum);
  wrs("LEN: ", std::to_string(hd.groesse));
  if (!hd.replyto.empty() && hd.replyto != hd.absender) wrs("ANTWORT-AN: ", hd.replyto);

  // Where answers go.
  std::string replyaddress = !hd.replyto.empty() ? hd.replyto : hd.absender;
  // In this branch hd.followup is not consulted: answers go to the reply address or to the copy
  // addresses.
  if (hd.pm_reply) {
    wrs("STAT: PM-REPLY");
    if (hd.mailcopies.empty()) {
      wrsset("DISKUSSION-IN: ", replyaddress);
    } else if (refusal(hd.mailcopies)) {
      // The word is no address, so it is kept as a "U-" line and the reply address takes its place
      // as the target.
      wrs("U-Mail-Copies-To: ", hd.mailcopies[0]);
      wrsset("DISKUSSION-IN: ", replyaddress);
    } else {
      for (const std::string& c : hd.mailcopies) wrs("DISKUSSION-IN: ", c);
    }
  } else {
    for (const std::string& f : hd.followup) wrs("DISKUSSION-IN: ", f);
    if (refusal(hd.mailcopies)) {
      wrs("U-Mail-Copies-To: ", hd.mailcopies[0]);
    } else {
      for (const std::string& c : hd.mailcopies) wrs("DISKUSSION-IN: ", c);
      // The copy addresses alone would draw all answers away from where the message appeared, so
      // without a followup list its recipients are named as well.
      if (!hd.mailcopies.empty() && hd.followup.empty())
        for (const std::string& g : hd.xempf) wrs("DISKUSSION-IN: ", g);
    }
  }

  if (hd.typ == "B") wrs("TYP: BIN");
  wrsset("FILE: ", hd.datei);
  wrsset("DDA: ", hd.ddatum);

  // Has to run before the "BEZ:" lines are written. The identifier goes to the end of the list,
  // and one already listed is not added twice.
  if (!hd.inreplyto.empty() &&
      std::find(hd.references.begin(), hd.references.end(), hd.inreplyto) == hd.references.end()) {
    if (badgelevel("zcrfc") >= 4)
      debuglog("zcrfc", "TTorvik.WriteHeader, Adding InReplyTo:<" + hd.inreplyto + "> to References", 4);
    hd.references.push_back(hd.inreplyto);
    hd.inreplyto.clear();
  }
  for (const std::string& r : hd.references) wrs("BEZ: ", r);

  wrsset("ERSETZT: ", hd.ersetzt);
  wrsset("LDA: ", hd.expiredate);
  wrsset("ERR: ", hd.error);
  wrsset("MAILER: ", hd.programm);
  if (hd.xnoarchive) wrs("U-X-NO-ARCHIVE: yes");
  if (hd.priority != 0) wrs("U-X-PRIORITY: ", std::to_string(hd.priority));
  if (hd.prio != 0) wrs("Prio: ", std::to_string(hd.prio));
  wrsset("ORG: ", hd.organisation);
  wrsset("POST: ", hd.postanschrift);
  wrsset("TELEFON: ", hd.telefon);
  wrsset("U-X-Homepage: ", hd.homepage);
  // Written with wrs, not wrsset, because an empty value counts here: it stands for the sender's
  // own address.
  if (!hd.empfbestto.empty()) wrs("EB: ", hd.empfbestto == hd.absender ? std::string_view() : std::string_view(hd.empfbestto));
  if (hd.attrib & attrIsEB) wrs("STAT: EB");
  if (hd.pgpflags & fPGP_encoded) wrs("CRYPT: PGP");
  if ((hd.pgpflags & fPGP_encoded) && !hd.crypt.charset.empty()) wrs("Crypt-Content-Charset: ", hd.crypt.charset);
  writestichworte(hd.keywords);
  wrsset("ZUSAMMENFASSUNG: ", hd.summary);
  wrsset("U-Distribution: ", hd.distribution);
  if (!hd.charset.empty() && hd.charset != "US-ASCII" && hd.charset != "IBM437") wrs("Charset: ", hd.charset);
  wrsset("X-DW-Charset: ", hd.x_charset);
  wrsset("X-DW-Boundary: ", hd.boundary);
  wrsset("X-DW-MODE: ", hd.dwmode);

  if (!hd.boundary.empty() || !hd.mime.ctype.empty()) {
    static thread_local ContentTypeCache last;
    // The printed text depends on both inputs, so a change in either one makes a new text
    // necessary.
    if (!last.valid || last.ctype != hd.mime.ctype || last.boundary != hd.boundary) {
      // A boundary without a type is taken as multipart/mixed; the cache still stores the empty
      // type, so the next such message matches.
      TMimeContentType ct(hd.mime.ctype.empty() ? std::string_view("multipart/mixed") : hd.mime.ctype);
      if (!hd.boundary.empty()) ct.sboundary(hd.boundary);
      last.text = ct.gasstring();
      last.composed = ct.giscomposed();
      last.ctype = hd.mime.ctype;
      last.boundary = hd.boundary;
      last.valid = true;
    }
    if (last.composed) {
      wrs("MIME-Type: ", last.text);
      if (hd.mime.encoding != unknown) wrs("MIME-Encoding: ", mimeencodingname(hd.mime.encoding));
    }
    wrs("U-Content-Type: ", last.text);
  }
  if (!hd.datei.empty() || !hd.mime.disposition.empty()) {
    TMimeDisposition disp(hd.mime.disposition);
    if (hd.mime.disposition.empty()) disp.sverb(hd.typ == "B" ? "attachment" : "inline");
    // The file name goes with it (also one the content type named); a file
    // name we do not know would empty the one the message names.
    if (!hd.datei.empty()) disp.gparam("filename") = TMimeParam(hd.datei, "IBM437");
    wrs("U-Content-Disposition: ", disp.gasstring());
  }
  if (hd.mime.encoding != unknown) wrs("U-Content-Transfer-Encoding: ", mimeencodingname(hd.mime.encoding));
  wrsset("X-Gateway: ", hd.gateway);
  // The sender takes the "WAB:" line only when hd.wab has not already filled it above, so these
  // two fields never give two such lines.
  if (!hd.sender.empty()) wrs(hd.wab.empty() ? "WAB: " : "U-Sender: ", hd.sender);
  if (!hd.control.empty()) {
    // The blank is part of the comparison, so a longer word that begins with "cancel" does not
    // match.
    if (zcutil::locase(hd.control.substr(0, 7)) == "cancel ") wrs("STAT: CTL");
    wrs("CONTROL: ", hd.control);
  }
  // Each entry must already be a whole line with its key; an empty one would end the header early.
  for (const std::string& u : hd.uline) wrs(u);
  wrs("X-DW-NTP: ", std::to_string(hd.netztyp));
  // Must stay below the "STAT: EB" test, which still needs attrIsEB. If no other bit is set, the
  // attribute line is left out.
  hd.attrib &= static_cast<uint16_t>(~(attrReqEB | attrIsEB));
  if (hd.attrib != 0) {
    char hex[8];
    // Padded to four digits: a value of 16 is written as "0010".
    std::snprintf(hex, sizeof hex, "%04X", hd.attrib);
    wrs("X-DW-ATT: ", hex);
  }
  wrsset("F-TO: ", hd.fido_to);
  if (hd.dunrikctl != 0) wrs("X-DW-CTL: ", std::to_string(hd.dunrikctl));
  wrs("");
}

}  // namespace dunrik
