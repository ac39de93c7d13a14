// Incoming mail files: an RFC 822 mail behind UUCP "From " envelope lines
// (the data file of an rmail job, a client's ".mail" file). The envelope
// gives the sender of the transport; the envelope recipient (the rmail
// argument or an "Envelope-To:" header) decides whom the mail is delivered
// to. Everything after the header is the body, to the end of the file.
#include <iostream>
#include <string>

#include "base/debug.h"
#include "base/resource.h"
#include "base/strings.h"
#include "dwlib/console.h"
#include "convert/torvik/rfc_field_parsers.h"
#include "convert/torvik/torvik.h"
#include "msgformat/zconnect_util.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr size_t npos = std::string::npos;

// The first word of an envelope line: up to the first blank, or the first
// tab when there is no blank.
std::string firstword(const std::string& line)
{
  size_t end = line.find(' ');
  if (end == npos) end = line.find('\t');
  return line.substr(0, end);
}

// The envelope sender as an address: a bang path becomes user@host (or
// local%host@domain), a name without host takes the "remote from" host.
std::string envelopesender(const std::string& sender, const std::string& datepart)
{
  std::string host, user;
  if (zcrfc::splitbang(sender, host, user)) {
    size_t at = user.find('@');
    if (at == npos) return user + "@" + host;
    return user.substr(0, at) + "%" + host + user.substr(at);
  }
  if (sender.find('@') != npos) return sender;
  static const std::string kRemote = "remote from ";
  size_t r = datepart.find(kRemote);
  if (r == npos) return {};
  std::string rest = trim(std::string_view(datepart).substr(r + kRemote.size()));
  return sender + "@" + rest.substr(0, rest.find_first_of(" \t"));
}

}  // namespace

std::string TTORVIK::setmailuser(const std::string& user) const
{
  if (ownsite.empty() || user.empty()) return user.find('@') != npos ? user : std::string();
  size_t at = user.find('@');
  if (at != npos) return user.substr(0, at + 1) + ownsite;
  size_t bang = user.rfind('!');
  if (bang != npos) return user.substr(bang + 1) + "@" + ownsite;
  return user + "@" + ownsite;
}

void TTORVIK::settlerecipients(const std::string& mailuser)
{
  if (!mailuser.empty()) {
    // The envelope decides: the header's recipients are kept as the
    // recipients before redirection. A header without any recipient gets
    // the envelope recipient, so the mail is not undeliverable.
    if (hd.xempf.empty()) {
      debuglog("zcrfc", "TTorvik.ConvertSmtpFile, kein To, versorge EMP aus Envelope-To", 4);
      hd.xempf.push_back(mailuser);
    } else if (hd.xempf[0] != mailuser) {
      hd.xoem = hd.xempf;
      hd.xempf.assign(1, mailuser);
    }
  }
  // A mail goes to mail addresses: a recipient without "@" would file it
  // as a board message.
  for (const std::string& e : hd.xempf)
    if (e.find('@') == npos) throw TORVIKException(getreps2(3700, 21, e));
}

void TTORVIK::convertmailfile(const std::string& fn, std::string mailuser, int32_t& mails)
{
  debuglog("zcrfc", "TTorvik.ConvertMailfile, Datei:<" + fn + ">, CommandLine:" + (commandline ? "True" : "False"),
           4);
  if (commandline) toolout() << "mail: " << dospath(fn) << std::flush;
  decompress(fn, false);
  openfile(fn);
  inputlinetoolong = false;
  int32_t found = 0;    // messages of this file
  bool written = false;  // a line that is more than blanks
  while (!inputusedup()) {
    debuglog("zcrfc", "TTorvik.ConvertMailfile, Start New Mail", 4);
    clearheader();
    hd.netztyp = 40;
    // Envelope lines up to the first header line.
    bool header = false;
    while (!inputusedup()) {
      readstring();
      written = written || !trim(s).empty();
      std::string word = zcutil::locase(firstword(s));
      if (!word.empty() && word.back() == ':') {
        header = true;
        break;
      }
      if (word == "from" || word == ">from") {
        std::string rest = trim(std::string_view(s).substr(word.size()));
        size_t blank = rest.find(' ');
        if (blank == npos) continue;
        hd.wab = envelopesender(rest.substr(0, blank), rest.substr(blank + 1));
      }
    }
    if (!header) break;
    if (commandline && !hd.wab.empty()) toolout() << " from " << hd.wab << "\n";
    hd.lines = -1;
    readrfcheader(true, s);
    decidecharset();

    if (mailuser.empty() && !hd.envemp.empty()) {
      std::string v = hd.envemp;
      trimfirstchar(v, '<');
      trimlastchar(v, '>');
      mailuser = setmailuser(v);
    }
    settlerecipients(mailuser);

    // Everything after the header is the body, to the end of the file.
    const bool body = hd.lines != 0;
    if (body && rawbody) {
      writerawbody();
      ++mails;
      ++found;
      continue;
    }
    writemessage({}, [&] {
      if (!body || inputusedup()) return false;
      readstring();
      return true;
    });
    ++mails;
    ++found;
  }
  if (commandline) toolout() << std::endl;
  f1.close();
  // A file with text but no header is no mail: it is set aside, not
  // deleted as done with.
  if (found == 0 && written) throw TORVIKException(getreps2(3700, 3, fn));
  debuglog("zcrfc", "TTorvik.ConvertMailfile, Exit", 4);
}

}  // namespace dunrik
