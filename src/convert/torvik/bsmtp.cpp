// Batched SMTP input: the commands an SMTP client would send, one mail
// after another ("MAIL FROM:", "RCPT TO:", "DATA", the dot-stuffed message,
// "."). The envelope sender and the last envelope recipient of each mail
// are kept; the body is read twice from the file so that the ZConnect
// header, which carries the body size, is written before the body.
#include <iostream>
#include <string>

#include "base/resource.h"
#include "base/textfill.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "dwlib/console.h"
#include "convert/torvik/rfc_field_parsers.h"
#include "convert/torvik/torvik.h"
#include "msgformat/zconnect_util.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr size_t npos = std::string::npos;

// The text between the first "<" and the ">" after it; ESMTP parameters
// behind the ">" ("SIZE=10") are no part of the address. Without a ">" the
// text up to the line's last character, that character excluded; empty
// without "<".
std::string getadr(const std::string& s)
{
  size_t lt = s.find('<');
  if (lt == npos || s.size() < lt + 2) return {};
  const size_t gt = s.find('>', lt + 1);
  if (gt != npos) return s.substr(lt + 1, gt - lt - 1);
  return s.substr(lt + 1, s.size() - lt - 2);
}

// A bang path sender: the text after the last "!" + "@" + the component
// before it; the domain of an address is dropped.
std::string debang(const std::string& wab)
{
  std::string host, user;
  if (!zcrfc::splitbang(wab.substr(0, wab.find('@')), host, user)) return wab;
  return user + "@" + host;
}

}  // namespace

void TTORVIK::convertsmtpfile(const std::string& fn, int32_t& mails)
{
  debuglog("zcrfc", "TTorvik.ConvertSmtpFile, Datei:<" + fn + ">, CommandLine:" + (commandline ? "True" : "False"),
           4);
  if (commandline) toolout() << "mail: " << dospath(fn) << std::flush;
  decompress(fn, false);
  if (!existf(fn)) throw TORVIKException(getreps2(10700, 15, fn));
  if (commandline) toolout() << "       " << std::flush;
  ProgressPace pace;
  openfile(fn);
  int32_t count = 0;
  bool ended = false;
  while (!ended) {
    // Where this mail's commands start, and the output before it: a mail
    // that cannot be converted is set aside on its own.
    const int64_t mailat = inputpos();
    const int64_t mark = outputmark();
    inputlinetoolong = false;
    clearheader();
    hd.netztyp = 40;
    std::string rcpt;
    bool data = false;
    for (;;) {
      if (inputusedup()) {
        ended = true;
        break;
      }
      readstring();
      if (startswithnocase(s, "MAIL FROM"))
        hd.wab = getadr(s);
      else if (startswithnocase(s, "RCPT TO"))
        rcpt = getadr(s);
      else if (s == "DATA") {
        data = true;
        break;
      } else if (s == "QUIT")
        break;
    }
    if (!data) continue;

    hd.wab = debang(hd.wab);
    bool done = false;  // the line "." (or the end of the input) is read
    try {
      readstring();
      while (!inputusedup() && (zcutil::locase(s.substr(0, 5)) == "from " || zcutil::locase(s.substr(0, 5)) == ">from"))
        readstring();
      std::string mailuser = setmailuser(rcpt);
      // A mail without header lines: its first line ends it already.
      if (s == ".") {
        hd.absender = hd.wab.empty() ? "Unknown@Sender" : hd.wab;
      } else {
        headerendsatdot = true;
        readrfcheader(true, s);
        headerendsatdot = false;
      }
      done = s == ".";
      decidecharset();
      settlerecipients(mailuser);
      // Batched SMTP carries lines: an unencoded text of two or four bytes
      // a character cannot have come through it unchanged.
      if (rawbody) throw TORVIKException(reps(getres2(1800, 2), {dospath(f1.name()), hd.x_charset}));

      // The body runs up to the line ".", dot-stuffing undone.
      const bool headerended = s != ".";
      writemessage({}, [&] {
        if (!headerended || inputusedup()) return (done = true, false);
        readstring();
        if (s == ".") return (done = true, false);
        if (!s.empty() && s[0] == '.') s.erase(0, 1);
        return true;
      });
      ++mails;
      ++count;
      if (commandline && pace.due()) toolout() << "\b\b\b\b\b" << strsn(count, 5) << std::flush;
    } catch (const TorvikWriteError&) {
      throw;
    } catch (const TORVIKException& e) {
      headerendsatdot = false;
      while (!done && !inputusedup()) {
        readstring();
        done = s == ".";
      }
      // A batch of this one mail, which can be fed again.
      setasidemessage(fn, mailat, inputpos(), "HELO localhost\n", "QUIT\n", mark, e.what());
    }
  }
  f1.close();
  if (commandline && pace.final()) toolout() << "\b\b\b\b\b" << strsn(count, 5);
  if (commandline) toolout() << " - ok" << std::endl;
}

}  // namespace dunrik
