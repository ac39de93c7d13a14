// QuickMail/QuickNET (and GS-Mailbox) message files to and from ZConnect
// buffers. A QuickMail message is the eight header lines of the older net
// form (recipient, subject, sender, date yymmddhhnn, path with blanks, id,
// type, body size), each ended by CR LF, followed by exactly that many body
// bytes; the message base's header reader reads both forms.
#include <algorithm>

#include "base/strings.h"
#include "convert/ombrel/ombrel.h"
#include "msgformat/zconnect_reader.h"

namespace dunrik {

void TOmbrel::zqz(bool zq)
{
  openfiles();
  const int64_t total = f1->size();
  if (total < 16) {
    closefiles();
    return;
  }

  THeader hd;
  int64_t offset = 0;
  bool ok = true;
  int64_t bodypos = 0;
  while (offset < total && (ok = nextheader(zq, offset, hd, bodypos))) {
    countmessage();

    std::string emp = hd.GetFirstEmpfaenger();
    if (const size_t at = emp.find('@'); at != std::string::npos) {
      if (zq) {
        const size_t dot = emp.find('.', at + 1);
        if (dot != std::string::npos) emp.resize(dot);
      }
    } else {
      if (zq && emp.starts_with("/")) emp.erase(0, 1);
      if (!g_und_s)
        for (char& c : emp)
          c = c == '/' ? '\\' : c == '\\' ? '/' : c;
      if (!zq && !emp.starts_with("/")) emp.insert(0, "/");
    }

    if (zq) {
      wrs(emp);
      wrs(hd.betreff);
      wrs(hd.absender);
      wrs(hd.datum);
      std::string pfad = hd.pfad;
      std::replace(pfad.begin(), pfad.end(), '!', ' ');
      if (!g_und_s && !pfad.empty() && !pfad.ends_with(" ")) pfad += ' ';
      wrs(pfad);
      wrs(hd.msgid);
      wrs(hd.typ);
      wrs(std::to_string(hd.groesse));
    } else {
      wrs("EMP: " + emp);
      wrs("ABS: " + hd.absender);
      wrs("BET: " + hd.betreff);
      // Runs of blanks between the path's elements become single "!".
      std::string pfad = trim(hd.pfad);
      for (size_t b; (b = pfad.find(' ')) != std::string::npos;)
        pfad = pfad.substr(0, b) + "!" + trim(pfad.substr(b + 1));
      wrs("ROT: " + reverse(pfad));
      wrs("MID: " + hd.msgid);
      // A date of anything but ten digits would make the header unreadable:
      // it counts as missing.
      if (hd.datum.size() != 10 ||
          !std::all_of(hd.datum.begin(), hd.datum.end(), [](char c) { return c >= '0' && c <= '9'; }))
        hd.datum.clear();
      setzdate(hd);
      wrs("EDA: " + hd.zdatum);
      if (hd.typ == "B") wrs("BIN:");
      wrs("LEN: " + std::to_string(hd.groesse));
      wrs("X_C:");
      wrs("X-DW-NTP: 10");
      wrs("");
    }
    f1->setposition(bodypos);
    fmove(hd.groesse);
  }

  conln();
  closefiles();
  if (!ok) cerror();
}

}  // namespace dunrik
