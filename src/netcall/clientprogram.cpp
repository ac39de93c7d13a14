#include "netcall/clientprogram.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "app/boxes.h"
#include "app/startchecks.h"
#include "app/tamrixcfg.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/md5.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "dwlib/console.h"
#include "msgformat/nettype.h"
#include "netcall/mailspool.h"
#include "netcall/netfailure.h"
#include "netcall/nntpnetcall.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "transport/imap.h"
#include "transport/nntp.h"
#include "transport/pop3.h"
#include "transport/smtp.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

inline constexpr NetcallText res_usage{80};
inline constexpr NetcallText res_noserverfile{81};
inline constexpr NetcallText res_protocol{82};
inline constexpr NetcallText res_sent{83};
inline constexpr NetcallText res_fetched{84};
inline constexpr NetcallText res_toolarge{85};
inline constexpr NetcallText res_fallback{86};
inline constexpr NetcallText res_nostore{87};

void log(const std::string& text, int level) { debuglog("dwclient", text, level); }

// The progress lines go to the terminal the client runs in; errors also
// to the client's log, which the netcall posts as its report (a call
// without anything to tell leaves none). What a server said is part of
// many a line: its control characters are shown, never obeyed.
class ToolOutput final : public TProgressOutput {
 public:
  void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) override
  {
    if (format.empty()) return;
    const std::string line = formatline(format, args);
    toolwrite(visiblecontrols(line) + "\r\n");
    if (cls >= mcError) NetReport::add('%', line);
  }
};
std::unique_ptr<TProgressOutput> tooloutput() { return std::make_unique<ToolOutput>(); }

void say(const NetcallText& text, const FmtArgs& args)
{
  ToolOutput out;
  out.writefmt(mcInfo, text, args);
}

// A line for the terminal and the log.
void remark(const NetcallText& text, const FmtArgs& args)
{
  say(text, args);
  NetReport::add(' ', formatline(text, args));
}

// --- files that survive a cut-off run ----------------------------------------

bool syncdir(const std::string& dir)
{
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes data to path (a Linux path) and syncs it.
bool writesynced(const std::string& path, const std::string& data, int flags = O_TRUNC)
{
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

// Replaces path by data through a synced temporary file and a rename.
bool replacesynced(const std::string& path, const std::string& data)
{
  const std::string tmp = path + ".new";
  if (!writesynced(tmp, data)) {
    ::unlink(tmp.c_str());
    return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    ::unlink(tmp.c_str());
    return false;
  }
  return syncdir(fs::path(path).parent_path().string());
}

std::vector<std::string> readlines(const std::string& path)
{
  std::vector<std::string> r;
  std::ifstream in(path, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

std::set<std::string> readset(const std::string& path)
{
  std::set<std::string> r;
  for (std::string& l : readlines(path))
    if (!l.empty()) r.insert(std::move(l));
  return r;
}

bool writeset(const std::string& path, const std::set<std::string>& set)
{
  if (set.empty()) {
    std::error_code ec;
    fs::remove(path, ec);
    return !ec;
  }
  std::string text;
  for (const std::string& s : set) text += s + "\n";
  return replacesynced(path, text);
}

std::string joinlf(const std::vector<std::string>& lines)
{
  std::string r;
  for (const std::string& l : lines) r += l + "\n";
  return r;
}

// The address of a header value: what stands in angle brackets, else its
// first word.
std::string addressin(const std::string& value)
{
  const std::size_t lt = value.find('<'), gt = value.find('>', lt == std::string::npos ? 0 : lt);
  if (lt != std::string::npos && gt != std::string::npos) return trim(value.substr(lt + 1, gt - lt - 1));
  const std::string t = trim(value);
  return t.substr(0, t.find_first_of(" \t"));
}

// The value of header field name among lines (up to the empty line).
std::string headerof(const std::vector<std::string>& lines, const std::string& name)
{
  for (const std::string& l : lines) {
    if (l.empty()) break;
    if (startswithnocase(l, name + ":")) return trim(std::string_view(l).substr(name.size() + 1));
  }
  return {};
}

// Where the header of lines ends: the index of its empty line, else the
// line count.
std::size_t headerend(const std::vector<std::string>& lines)
{
  std::size_t i = 0;
  while (i < lines.size() && !lines[i].empty()) ++i;
  return i;
}

// The first address of a setting that may hold several.
std::string firstaddress(const std::string& setting)
{
  const std::string t = trim(setting);
  return t.substr(0, t.find_first_of(" ,;"));
}

// The "From " envelope line of a fetched mail.
std::string envelopeline(const std::vector<std::string>& lines)
{
  std::string sender = addressin(headerof(lines, "Return-Path"));
  if (sender.empty()) sender = addressin(headerof(lines, "From"));
  if (sender.empty() || sender.find_first_of(" \t") != std::string::npos) sender = "MAILER-DAEMON";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char date[40];
  std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &tm);
  return "From " + sender + " " + date;
}

bool startsbatch(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::string first;
  std::getline(in, first);
  return startswithnocase(first, "HELO ") || startswithnocase(first, "EHLO ");
}

std::string withslash(std::string d) { return d.empty() || d.back() == '/' ? d : d + "/"; }

// The account and port of a transport, from the server's settings.
template <class Transport>
void setaccount(Transport& t, const std::string& user, const std::string& password, const std::string& port)
{
  t.fuser = user;
  t.fpassword = password;
  if (const int32_t p = static_cast<int32_t>(ival(trim(port))); p > 0) t.setport(p);
}

// The server file names a fallback setting holds: the first one whose
// parameter file is there, read as an RFC/Client server.
bool readfallback(const std::string& setting, BoxRec& fb)
{
  const std::string t = trim(setting);
  const std::string name = t.substr(0, t.find(' '));
  std::error_code ec;
  if (name.empty() || !fs::exists(dospath(boxparfilename(name)), ec)) return false;
  readbox(nt_client, name, &fb);
  return true;
}

// Keeps an article's lines while it stays within limit bytes (0: no
// limit); what comes beyond is read but not kept.
class CappedSink final : public TLineSink {
 public:
  CappedSink(std::vector<std::string>& lines, int64_t limit) : list_(lines), limit_(limit) {}
  void addline(std::string_view line) override
  {
    bytes_ += static_cast<int64_t>(line.size()) + 1;
    if (!over()) list_.addline(line);
  }
  std::size_t placeholder(std::size_t width) override { return list_.placeholder(width); }
  void fill(std::size_t line, std::string_view text) override { list_.fill(line, text); }
  bool over() const { return limit_ > 0 && bytes_ > limit_; }
  int64_t bytes() const { return bytes_; }

 private:
  TListSink list_;
  int64_t limit_;
  int64_t bytes_ = 0;
};

// The log directory the program uses, as the directories file of the
// program directory names it (read only).
std::string programlogpath()
{
  std::string dir = ownpath + "LOG\\";
  std::error_code ec;
  if (fs::exists(dospath(ownpath + kTamrixFile), ec) && opencfg(ownpath + kTamrixFile)) {
    const std::string v = getcfg("LogDir", TCfgSection::csLinux);
    if (!v.empty()) dir = v;
    closecfg();
  }
  return dir;
}

// --- the run -----------------------------------------------------------------

class Client {
 public:
  Client(BoxRec& bp, const std::string& bfile)
      : bp_(bp), bfile_(bfile), spool_(withslash(dospath(bp.clientspool))),
        rcfile_(dospath(ownpath + fileuppercase(bfile + ".RC")))
  {
  }
  int run();

 private:
  std::string file(const char* name) const { return spool_ + name; }
  // Stores one fetched message as the next ".MSG" file; the journal line
  // kind + key is written before the file takes its name.
  bool store(const std::string& text, char kind, const std::string& key);
  bool journal(char kind, const std::string& tmp, const std::string& key);
  // Takes what the journal says into the state files (CLIENT.UDL,
  // CLIENT.IMP, the ".RC" numbers), then drops it and the leftovers.
  void settle();
  void startcounter();
  // The ".OUT" files, mail (SMTP batches) or news.
  std::vector<std::string> outfiles(bool mail) const;
  bool removeout(const std::string& path);
  // A fetched mail as its ".MSG" file holds it.
  std::string mailfile(const std::vector<std::string>& lines) const;

  // Sends through the server's own server (the field server of its
  // settings), and when that cannot be reached through the one of the
  // server the fallback setting names; send tells whether it reached its
  // server, last that no other is left to try.
  void viafallback(const std::string& fallback, std::string BoxRec::*server,
                   const std::function<bool(const BoxRec&, bool last)>& send);
  void sendmail();
  // Sends the mail files through the outgoing mail server of via; false
  // when that server could not be reached (nothing was sent).
  bool sendmailvia(const BoxRec& via, const std::vector<std::string>& files, bool last);
  void sendnews();
  bool sendnewsvia(const BoxRec& via, const std::vector<std::string>& files, bool last);
  void fetchmail();
  void fetchpop3();
  void fetchimap();
  void fetchnews();
  // Tells why the exchange of c ended (in the terminal, the log and the
  // error log); counts as a failure of the run unless a fallback server
  // is still to be tried.
  template <class Client>
  void failed(Client& c, bool fallbacknext = false)
  {
    const std::string why = netfailure(std::current_exception(), c);
    c.output(mcError, "%s", {why});
    logerror(why);
    if (!fallbacknext) ok_ = false;
  }
  // Tells the command c refused (c.frefused) in the terminal, the log and
  // the error log; the run has failed, what it concerned stays on the
  // server.
  void refused(TSocketNetcall& c)
  {
    if (c.frefused.empty()) return;
    const std::string why = refusaltext(c);
    c.frefused.clear();
    c.output(mcError, "%s", {why});
    logerror(why);
    ok_ = false;
  }

  BoxRec& bp_;
  const std::string bfile_;
  const std::string spool_;  // Linux path with separator
  const std::string rcfile_;
  int64_t counter_ = 1;
  int32_t fetched_ = 0;
  bool ok_ = true;
};

void Client::startcounter()
{
  std::error_code ec;
  int64_t top = 0;
  for (fs::directory_iterator it(spool_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    int64_t v = 0;
    std::size_t i = 0;
    for (; i < n.size() && i < 15 && n[i] >= '0' && n[i] <= '9'; ++i) v = v * 10 + (n[i] - '0');
    if (i > 0 && i < n.size() && n[i] == '.') top = std::max(top, v);
  }
  counter_ = top + 1;
}

bool Client::journal(char kind, const std::string& tmp, const std::string& key)
{
  return writesynced(file("CLIENT.JNL"), std::string(1, kind) + " " + tmp + " " + key + "\n", O_APPEND);
}

// A message that could not be stored (it stays on its server): in the
// terminal, the client's log (the netcall report) and the error log.
void storefailed(const std::string& spool, int err)
{
  // Why, in the user's language: a full disk is "Disk full".
  const std::string line = formatline(res_nostore, {spool, ioerror(doserror(err), std::strerror(err))});
  ToolOutput out;
  out.writefmt(mcError, "%s", {line});
  logerror(line);
}

bool Client::store(const std::string& text, char kind, const std::string& key)
{
  const std::string n = std::to_string(counter_++);
  const std::string tmp = n + ".TMP", name = n + ".MSG";
  errno = 0;
  if (!writesynced(file(tmp.c_str()), text) || !journal(kind, tmp, key)) {
    const int err = errno ? errno : EIO;
    ::unlink(file(tmp.c_str()).c_str());
    log("cannot store a message in " + spool_ + ": " + std::strerror(err), 1);
    storefailed(spool_, err);
    return false;
  }
  std::error_code ec;
  fs::rename(file(tmp.c_str()), file(name.c_str()), ec);
  if (ec || !syncdir(spool_)) {
    log("cannot store " + name + ": " + ec.message(), 1);
    storefailed(spool_, ec ? ec.value() : errno ? errno : EIO);
    return false;
  }
  ++fetched_;
  return true;
}

void Client::settle()
{
  const std::string jnl = file("CLIENT.JNL");
  std::error_code ec;
  if (fs::exists(jnl, ec)) {
    std::set<std::string> udl = readset(file("CLIENT.UDL")), imp = readset(file("CLIENT.IMP"));
    std::map<std::string, int32_t> groups;
    for (const std::string& l : readlines(jnl)) {
      const std::size_t a = l.find(' '), b = a == std::string::npos ? a : l.find(' ', a + 1);
      if (l.size() < 2 || b == std::string::npos) continue;
      const std::string tmp = l.substr(a + 1, b - a - 1), key = l.substr(b + 1);
      // Its temporary file gone, the message took its name.
      if (key.empty() || (tmp != "-" && fs::exists(file(tmp.c_str()), ec))) continue;
      if (l[0] == 'P') udl.insert(key);
      if (l[0] == 'I') imp.insert(key);
      if (l[0] == 'N') {
        const std::size_t blank = key.rfind(' ');
        if (blank == std::string::npos) continue;
        int32_t& n = groups[key.substr(0, blank)];
        n = std::max(n, static_cast<int32_t>(ival(key.substr(blank + 1))));
      }
    }
    bool ok = writeset(file("CLIENT.UDL"), udl) && writeset(file("CLIENT.IMP"), imp);
    if (!groups.empty()) {
      std::vector<std::string> rc = readlines(rcfile_);
      std::string text;
      for (std::string& line : rc) {
        if (!line.empty() && line[0] != '!' && line[0] != '#' && line[0] != '$' && subscriptionline(line)) {
          const NewsSubscription sub = parsesubscription(line, bp_.nntp_initialnewscount);
          if (auto it = groups.find(sub.group); it != groups.end())
            line = sub.group + " " + std::to_string(std::max(sub.last, it->second)) + (sub.hdronly ? " HdrOnly" : "");
        }
        text += line + "\r\n";
      }
      ok = replacesynced(rcfile_, text) && ok;
    }
    if (!ok) {
      log("cannot settle the journal in " + spool_, 1);
      ok_ = false;
      return;
    }
    fs::remove(jnl, ec);
    syncdir(spool_);
  }
  for (fs::directory_iterator it(spool_, ec), end; !ec && it != end; it.increment(ec))
    if (fnupper(it->path().filename().string()).ends_with(".TMP")) fs::remove(it->path(), ec);
}

std::vector<std::string> Client::outfiles(bool mail) const
{
  std::vector<std::string> r;
  std::error_code ec;
  for (fs::directory_iterator it(spool_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2) || !fnupper(it->path().filename().string()).ends_with(".OUT")) continue;
    if (startsbatch(it->path().string()) == mail) r.push_back(it->path().string());
  }
  std::sort(r.begin(), r.end());
  return r;
}

bool Client::removeout(const std::string& path)
{
  std::error_code ec;
  fs::remove(path, ec);
  return !ec && syncdir(spool_);
}

void Client::sendmail()
{
  const std::vector<std::string> files = outfiles(true);
  if (files.empty() || trim(bp_.clientmailoutserver).empty()) return;
  viafallback(bp_.clientmailfallback, &BoxRec::clientmailoutserver,
              [&](const BoxRec& via, bool last) { return sendmailvia(via, files, last); });
}

void Client::viafallback(const std::string& fallback, std::string BoxRec::*server,
                         const std::function<bool(const BoxRec&, bool)>& send)
{
  BoxRec fb;
  const bool withfallback = readfallback(fallback, fb) && !trim(fb.*server).empty();
  if (send(bp_, !withfallback) || !withfallback) return;
  remark(res_fallback, {trim(fb.*server)});
  send(fb, true);
}

bool Client::sendmailvia(const BoxRec& via, const std::vector<std::string>& files, bool last)
{
  TSMTP smtp(trim(via.clientmailoutserver), tooloutput());
  // The login only when it is asked for; then also by a plain mechanism.
  const bool login = via.clientmailoutsmtplogin;
  setaccount(smtp, login ? via.clientmailoutuser : "", login ? via.clientmailoutpass : "", via.clientmailoutport);
  smtp.fsecureloginmandatory = false;
  // The envelope sender the server settings name, else each mail's own.
  const std::string envelope = firstaddress(via.clientmailoutenv);
  int32_t sent = 0;
  bool reached = false;
  try {
    std::vector<std::string> batch = loadsmtpbatch(files.front());
    std::string helo = batch.empty() ? std::string() : trim(batch.front().substr(std::min<std::size_t>(5, batch.front().size())));
    smtp.connect(helo);
    reached = true;
    for (const std::string& f : files) {
      batch = loadsmtpbatch(f);
      std::string from;
      std::vector<std::string> to;
      if (smtp.parseheader(batch, 0, from, to) == 0) {
        log("no mail in " + f, 1);
        ok_ = false;
        continue;
      }
      smtp.output(mcInfo, smtptext::res_postmsg, {sent + 1, (sent + 1) * 100.0 / static_cast<double>(files.size())});
      smtp.postmail(batch, envelope.empty() ? from : envelope, to);
      // Accepted: the file goes now, before anything else can happen.
      if (!removeout(f)) log("cannot remove the sent " + f, 1);
      ++sent;
    }
  } catch (const std::exception&) {
    failed(smtp, !reached && !last);
  }
  smtp.disconnect();
  if (reached || last) say(res_sent, {sent, static_cast<int32_t>(files.size())});
  return reached;
}

void Client::sendnews()
{
  const std::vector<std::string> files = outfiles(false);
  if (files.empty() || trim(bp_.clientnewsserver).empty()) return;
  viafallback(bp_.clientnewsfallback, &BoxRec::clientnewsserver,
              [&](const BoxRec& via, bool last) { return sendnewsvia(via, files, last); });
}

bool Client::sendnewsvia(const BoxRec& via, const std::vector<std::string>& files, bool last)
{
  TNNTP nntp(trim(via.clientnewsserver), tooloutput());
  setaccount(nntp, via.clientnewsuser, via.clientnewspass, via.clientnewsport);
  bool reached = false;
  try {
    if (!nntp.connect()) throw ENNTP(nntp.errormsg);
    reached = true;
    for (const std::string& f : files) {
      const int32_t code = nntp.postmessage(readlines(f));
      if (code == 0 || duplicatepost(code, nntp.errormsg)) {
        if (!removeout(f)) log("cannot remove the posted " + f, 1);
      } else {
        nntp.output(mcError, nntptext::res_posterror, {code});
        // The server's own reason.
        nntp.frefused = "POST";
        refused(nntp);
        if (code < 0) break;
      }
    }
  } catch (const std::exception&) {
    failed(nntp, !reached && !last);
  }
  nntp.disconnect();
  return reached;
}

std::string Client::mailfile(const std::vector<std::string>& lines) const
{
  // The envelope recipient decides whom the mail is for: with "use the
  // envelope recipient" the one the mail's server wrote (an envelope
  // header the converter reads as it is, or a Delivered-To), else, and
  // without one, the server's envelope address of incoming mail. Put last
  // in the header, it outweighs any the mail brought.
  const std::size_t end = headerend(lines);
  const std::vector<std::string> header(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(end));
  const bool own = bp_.clientmailinuseenvto &&
                   (!headerof(header, "Envelope-To").empty() || !headerof(header, "X-Envelope-To").empty());
  std::string to = bp_.clientmailinuseenvto ? addressin(headerof(header, "Delivered-To")) : std::string();
  if (to.empty()) to = firstaddress(bp_.clientmailinenv);
  std::string text = envelopeline(lines) + "\n" + joinlf(header);
  if (!own && !to.empty() && to.find_first_of(" \t<>") == std::string::npos) text += "Envelope-To: <" + to + ">\n";
  for (std::size_t i = end; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

void Client::fetchmail()
{
  if (trim(bp_.clientmailinserver).empty()) return;
  const std::string protocol = fnupper(trim(bp_.clientmailinprotocol));
  if (protocol.empty() || protocol == "POP3")
    fetchpop3();
  else if (protocol.starts_with("IMAP"))
    fetchimap();
  else {
    say(res_protocol, {protocol});
    ok_ = false;
  }
}

void Client::fetchpop3()
{
  TPOP3 pop(trim(bp_.clientmailinserver), tooloutput());
  pop.fuseapop = bp_.clientmailinapop;
  pop.fonlynew = true;
  setaccount(pop, bp_.clientmailinuser, bp_.clientmailinpass, bp_.clientmailinport);
  const bool keep = bp_.clientmailinkeep;
  // The mails stored earlier: kept ones are not new; the others are
  // deleted when the server still has them.
  const std::set<std::string> known = readset(file("CLIENT.UDL"));
  if (keep) pop.uidls.assign(known.begin(), known.end());
  std::set<std::string> listed;  // the known ones still on the server
  bool stated = false, deleted = true;
  try {
    pop.connect();
    if (!pop.stat()) refused(pop);
    stated = true;
    listed.insert(pop.uidls.begin(), pop.uidls.end());
    pop.output(mcInfo, mailnctext::res_mailstat, {pop.fmailcount, pop.snewmailcount(), pop.fmailsize});
    const int32_t first = pop.slastread() + 1, last = pop.slastread() + pop.snewmailcount();
    for (int32_t i = std::max(first, 1); i <= last; ++i) {
      const std::string uidl = pop.fsupportuidls && i <= static_cast<int32_t>(pop.favailableuidls.size())
                                   ? pop.favailableuidls[static_cast<std::size_t>(i - 1)].uidl
                                   : std::string();
      // A mail whose deletion is refused stays known, to be deleted later.
      auto dele = [&] {
        if (pop.dele(i)) return;
        deleted = false;
        refused(pop);
      };
      if (!keep && !uidl.empty() && known.count(uidl)) {
        // Stored by an earlier run: only deleted.
        dele();
        continue;
      }
      pop.output(mcVerbose, mailnctext::res_getmail, {i});
      std::vector<std::string> lines;
      if (!pop.retr(i, lines)) refused(pop);
      if (lines.empty()) continue;
      if (!store(mailfile(lines), 'P', uidl)) {
        ok_ = false;
        break;
      }
      if (!keep) dele();
    }
  } catch (const std::exception&) {
    failed(pop);
    deleted = false;
  }
  pop.disconnect();
  settle();
  if (!stated) return;
  if (keep) {
    // What the server no longer has is forgotten.
    std::set<std::string> next;
    for (const std::string& id : readset(file("CLIENT.UDL")))
      if (listed.count(id) || !known.count(id)) next.insert(id);
    if (!writeset(file("CLIENT.UDL"), next)) ok_ = false;
  } else if (deleted && pop.fquitok) {
    if (!writeset(file("CLIENT.UDL"), {})) ok_ = false;
  }
}

void Client::fetchimap()
{
  TIMAP imap(trim(bp_.clientmailinserver), tooloutput());
  imap.fonlynew = true;
  imap.fpeek = true;
  setaccount(imap, bp_.clientmailinuser, bp_.clientmailinpass, bp_.clientmailinport);
  const bool keep = bp_.clientmailinkeep;
  // Mails stored earlier whose flags the server may not have got.
  const std::set<std::string> known = readset(file("CLIENT.IMP"));
  bool flagged = true, stated = false;
  try {
    imap.connect();
    if (!imap.stat()) refused(imap);
    stated = true;
    imap.output(mcInfo, mailnctext::res_imapmailstat, {imap.fmailcount, imap.snewmailcount()});
    const int32_t first = imap.slastread(), last = first + imap.snewmailcount() - 1;
    for (int32_t i = first; first >= 0 && i <= last; ++i) {
      imap.output(mcVerbose, mailnctext::res_getmail, {i});
      std::vector<std::string> lines;
      if (!imap.retr(i, lines)) refused(imap);
      if (lines.empty()) continue;
      std::string id = messageid(lines, 0, lines.size() - 1);
      if (id.empty() || id.find_first_of(" \t") != std::string::npos) id = md5_digest(joinlf(lines));
      if (!known.count(id) && !store(mailfile(lines), 'I', id)) {
        ok_ = false;
        break;
      }
      // Seen, and deleted unless kept, in one step: a run cut off in
      // between leaves no mail seen but not deleted.
      if (!imap.flagstored({i}, !keep)) {
        flagged = false;
        refused(imap);
      }
    }
    if (!keep && !imap.expunge()) {
      flagged = false;
      refused(imap);
    }
  } catch (const std::exception&) {
    failed(imap);
    flagged = false;
  }
  imap.disconnect();
  settle();
  if (stated && flagged && ok_ && !writeset(file("CLIENT.IMP"), {})) ok_ = false;
}

void Client::fetchnews()
{
  if (trim(bp_.clientnewsserver).empty()) return;
  const std::string listfile = dospath(ownpath + fileuppercase(bfile_ + ".BL"));
  std::error_code ec;
  const bool wantlist = bp_.clientnewslist && !fs::exists(listfile, ec);
  if (!wantlist && !fs::exists(rcfile_, ec)) return;
  TNNTP nntp(trim(bp_.clientnewsserver), tooloutput());
  setaccount(nntp, bp_.clientnewsuser, bp_.clientnewspass, bp_.clientnewsport);
  try {
    if (!nntp.connect()) throw ENNTP(nntp.errormsg);
    if (wantlist) {
      std::vector<std::string> groups;
      if (nntp.list(groups, false) && !replacesynced(listfile, joinlf(groups))) ok_ = false;
    }
    const std::vector<std::string> rc = readlines(rcfile_);
    const auto n = static_cast<int32_t>(rc.size());
    for (int32_t i = 0; i < n; ++i) {
      const std::string& line = rc[static_cast<std::size_t>(i)];
      if (trim(line).empty() || line[0] == '!' || line[0] == '#' || line[0] == '$') continue;
      if (!subscriptionline(line)) {
        nntp.output(mcError, "%s", {unreadsubscription(rcfile_, i + 1)});
        continue;
      }
      const NewsSubscription sub = parsesubscription(line, bp_.nntp_initialnewscount);
      nntp.output(mcInfo, nntpnctext::res_setnewsgroup, {sub.group, i + 1, n});
      try {
        nntp.selectgroup(sub.group);
      } catch (const ENNTP&) {
        nntp.frefused = "GROUP " + sub.group;
        refused(nntp);
        continue;
      }
      const int32_t s = newsstart(sub.last, nntp.firstnr, nntp.lastnr, bp_.clientnewsmax);
      for (int32_t a = s + 1; a <= nntp.lastnr; ++a) {
        std::vector<std::string> lines;
        CappedSink sink(lines, bp_.clientnewsmaxlen);
        nntp.getmessage(a, 1, sink, sub.hdronly);
        const std::string key = sub.group + " " + std::to_string(a);
        if (sink.over()) {
          remark(res_toolarge, {a, sub.group, sink.bytes(), static_cast<int64_t>(bp_.clientnewsmaxlen)});
          lines.clear();
        }
        // A missing article, or one beyond the size limit, is passed over
        // all the same.
        const bool done = lines.empty() ? journal('N', "-", key) : store(joinlf(lines), 'N', key);
        if (!done) {
          ok_ = false;
          break;
        }
      }
    }
  } catch (const std::exception&) {
    failed(nntp);
  }
  nntp.disconnect();
  settle();
}

int Client::run()
{
  std::error_code ec;
  fs::create_directories(spool_, ec);
  if (!fs::is_directory(spool_, ec)) {
    say(res_noserverfile, {spool_});
    return 2;
  }
  // The client's log, which the netcall posts as its report.
  createmultipledirectories(dospath(logpath));
  NetReport report(logpath + "DW-PPP.LOG");
  // What a run cut off before left behind.
  settle();
  startcounter();
  if (bp_.clientmailoutsmtpafterpop) {
    fetchmail();
    sendmail();
  } else {
    sendmail();
    fetchmail();
  }
  sendnews();
  fetchnews();
  say(res_fetched, {fetched_});
  return ok_ ? 0 : 1;
}

}  // namespace

int runclient(const std::string& bfile)
{
  BoxRec bp;
  readbox(nt_client, bfile, &bp);
  createmultipledirectories(dospath(logpath));
  NetReport report(logpath + "DW-PPP.LOG");
  int result = Client(bp, bfile).run();
  // The servers the main server adds: the front end filled their spools
  // too and collects from them after this run.
  std::set<std::string> done{fnupper(bfile)};
  std::string rest = trim(bp.clientaddservers);
  while (!rest.empty()) {
    const std::string name = trim(gettoken(rest, " "));
    rest = trim(rest);
    if (name.empty() || !done.insert(fnupper(name)).second) continue;
    std::error_code ec;
    if (!fs::exists(dospath(boxparfilename(name)), ec)) {
      const std::string line = formatline(res_noserverfile, {boxparfilename(name)});
      ToolOutput out;
      out.writefmt(mcError, "%s", {line});
      logerror(line);
      result = std::max(result, 1);
      continue;
    }
    BoxRec add;
    readbox(nt_client, name, &add);
    result = std::max(result, Client(add, name).run());
  }
  return result;
}

int startclient(const std::vector<std::string>& args)
{
  if (args.size() != 1 || trim(args[0]).empty()) {
    say(res_usage, {ownprogramname()});
    return 2;
  }
  fs::path arg(trim(args[0]));
  if (fnupper(arg.extension().string()) == ".BFG") arg.replace_extension();
  ownpath = arg.has_parent_path() ? withslash(fs::absolute(arg.parent_path()).string()) : programdirectory();
  logpath = programlogpath();
  const std::string bfile = arg.filename().string();
  std::error_code ec;
  if (bfile.empty() || !fs::exists(dospath(boxparfilename(bfile)), ec)) {
    say(res_noserverfile, {boxparfilename(bfile)});
    return 2;
  }
  return runclient(bfile);
}

std::string ownprogramcommand(const std::string& cmd, CommandValues& values)
{
  const std::string t = trim(cmd);
  const std::string name = ownprogramname();
  if (tamrixexepath.empty() || !t.starts_with(name) || (t.size() > name.size() && t[name.size()] != ' ')) return cmd;
  return values.ref("$OWNPROGRAM", tamrixexepath) + t.substr(name.size());
}

}  // namespace dunrik
