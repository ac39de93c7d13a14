/*
 * Reads a POP3 mailbox in a set order: connect() takes the greeting and logs in, stat() works out
 * which mails are new, retr() and dele() act on single mails, and disconnect() ends with QUIT. New
 * mails can be numbered only after stat(), which fills the list that mapuidl() uses to turn a
 * caller's number into the server's. retr() passes finished mails to learnuidl(), which adds to
 * the known ids but leaves the list of new mails alone, so the numbers hold until the next stat().
 */
#include "transport/pop3.h"

#include <algorithm>
#include <cctype>

#include "base/debug.h"
#include "base/md5.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "platform/path.h"

namespace dunrik {

using namespace pop3text;

namespace {

// A decimal number of at most nine digits, else nothing.
bool number(std::string_view s, int32_t& v)
{
  // Nine digits at most (999999999) fit an int32_t, so stol cannot overflow; on false, v keeps its
  // old value.
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  v = static_cast<int32_t>(std::stol(std::string(s)));
  return true;
}

// Word n (0 = first) of a line, words separated by blanks.
std::string word(const std::string& s, int n)
{
  std::size_t p = 0;
  for (int i = 0;; ++i) {
    // A run of blanks counts as one separator: in "+OK  12 3400" word 1 is "12". A line with too
    // few words gives an empty string, which number() rejects.
    p = s.find_first_not_of(' ', p);
    if (p == std::string::npos) return {};
    std::size_t e = s.find(' ', p);
    if (i == n) return s.substr(p, e == std::string::npos ? std::string::npos : e - p);
    if (e == std::string::npos) return {};
    p = e;
  }
}

// The leading digits of s as a number (0 when there are none).
int32_t leadingnumber(const std::string& s)
{
  std::size_t n = 0;
  while (n < s.size() && n < 9 && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
  int32_t v = 0;
  number(std::string_view(s).substr(0, n), v);
  return v;
}

}  // namespace

TPOP3::TPOP3(std::unique_ptr<TProgressOutput> sink) : TSocketNetcall(std::move(sink)) { setport(110); }

TPOP3::TPOP3(const std::string& hostname, std::unique_ptr<TProgressOutput> sink)
    : TSocketNetcall(hostname, std::move(sink))
{
  setport(110);
}

TPOP3::~TPOP3() { closeonexit("POP3"); }

bool TPOP3::command(const std::string& cmd)
{
  // On a refusal frefused keeps the command, so only commands without a secret may go this way;
  // PASS and APOP use swritelnsecret().
  swriteln(cmd);
  if (!parseerror(sreadln())) return true;
  frefused = cmd;
  return false;
}

bool TPOP3::connect()
{
  auto greeting = [this] {
    std::string greeting = sreadln();
    fserver = greeting;
    if (parseerror(greeting)) return false;
    // The APOP time stamp: "<", an at-sign and ">" in this order; the digest
    // is taken over exactly the bracketed text.
    ftimestamp.clear();
    std::size_t lt = greeting.find('<');
    if (lt != std::string::npos) {
      // The at-sign must lie inside the brackets: "+OK <12.34@mail> ready" yields "<12.34@mail>",
      // while "<x> a@b" leaves the stamp empty.
      std::size_t gt = greeting.find('>', lt);
      std::size_t at = greeting.find('@', lt);
      if (gt != std::string::npos && at != std::string::npos && at < gt)
        ftimestamp = greeting.substr(lt, gt - lt + 1);
    }
    return true;
  };
  return startsession(greeting, [this] { return login(); },
                      [this](const std::string& format) -> bool { throw EPOP3(formatline(format, {errormsg})); });
}

bool TPOP3::login()
{
  if (!connected()) return false;
  if (fuser.empty() || fpassword.empty()) throw EPOP3(formatline(res_connect3, {invalidaccount}));
  if (!fuseapop) {
    output(mcInfo, res_loginplaintext);
    if (!command("USER " + fuser)) throw EPOP3(formatline(res_connect3, {errormsg}));
    swritelnsecret("PASS ", fpassword);
    if (parseerror(sreadln())) throw EPOP3(formatline(res_connect3, {errormsg}));
  } else {
    // Without a time stamp there is nothing to build the digest on. This raises instead of falling
    // back to USER/PASS, which would send the password in plain text.
    if (ftimestamp.empty()) throw EPOP3(res_noapop);
    output(mcInfo, res_apoplogin);
    // The digest covers the time stamp, brackets included, directly followed by the password, and
    // goes out as lower-case hex.
    swritelnsecret("APOP " + fuser + " ", fnlower(md5_digest(ftimestamp + fpassword)));
    if (parseerror(sreadln())) throw EPOP3(formatline(res_connect3, {errormsg}));
  }
  return true;
}

void TPOP3::disconnect()
{
  if (connected() && insync()) output(mcInfo, res_disconnect);
  // Marked mails are deleted when the server handles QUIT: its answer is
  // awaited (briefly) before the line closes.
  endsession("QUIT", [this] { swriteln("QUIT"); },
             [this] {
               try {
                 // If the answer does not come, fquitok stays as it was, so the caller is not told
                 // that the marked mails are gone.
                 fquitok = !parseerror(sreadln());
               } catch (const ESocketNetcall&) {
               }
             });
}

bool TPOP3::stat()
{
  if (!connected()) return false;
  swriteln("STAT");
  std::string reply = sreadln();
  if (parseerror(reply)) {
    frefused = "STAT";
    return false;
  }
  // "+OK count size [anything]"
  int32_t count = 0;
  // The count must be a clean number, as the numbering rests on it; the size is read leniently and
  // falls back to 0.
  if (!number(word(reply, 1), count))
    throw EPOP3(formatline(getres2(11100, 2), {"STAT", reply}));
  fmailcount = count;
  fmailsize = leadingnumber(word(reply, 2));

  favailableuidls.clear();
  // The caller may have filled uidls since the last call, so the lookup set is rebuilt before the
  // server's ids are compared with it.
  known_ = std::unordered_set<std::string>(uidls.begin(), uidls.end());
  swriteln("UIDL");
  // A line per mail of the box, each a number and an id of at most 70.
  const int64_t listed = std::min<int64_t>(count, maxlistedmails);
  // The allowance follows the count from STAT but is capped, as that number is the server's too.
  // For 100 mails it is 100 lines and 9600 bytes on top of the normal reply.
  allowanswer(listed + replylines, listed * 96 + replybytes);
  if (!parseerror(sreadln())) {
    fsupportuidls = true;
    std::unordered_set<std::string> listed;
    for (;;) {
      std::string l = sreadln();
      if (l == ".") break;
      int32_t nr = 0;
      // An entry without a readable number gets 0, which retr() and dele() turn down after
      // mapuidl().
      if (!number(word(l, 0), nr)) nr = 0;
      std::string id = word(l, 1);
      listed.insert(id);
      if (!known_.count(id)) favailableuidls.push_back({id, nr});
    }
    // The known list never outgrows the mailbox.
    std::erase_if(uidls, [&](const std::string& id) { return !listed.count(id); });
    known_ = std::unordered_set<std::string>(uidls.begin(), uidls.end());
    // UIDL already tells the new mails, so a refused LAST must not raise below, as it would with
    // -1.
    flastread = 0;
  }
  swriteln("LAST");
  std::string last = sreadln();
  if (!parseerror(last)) {
    int32_t n = 0;
    flastread = number(word(last, 1), n) ? n : 0;
  } else if (flastread == -1 && fonlynew) {
    throw EPOP3(res_nolastinfo);
  }
  return true;
}

int32_t TPOP3::snewmailcount() const
{
  if (fsupportuidls) return static_cast<int32_t>(favailableuidls.size());
  // With 10 mails and LAST at 7 this gives 3; an unknown last number (-1) counts as 0, so all 10
  // are new.
  return fmailcount - std::max(flastread, 0);
}

int32_t TPOP3::slastread() const
{
  // New mails told by UIDL are numbered from 1 in their own list, whatever LAST said.
  if (fonlynew && fsupportuidls) return 0;
  return flastread;
}

int32_t TPOP3::mapuidl(int32_t nr) const
{
  // If the new mails have the server numbers 4 and 9, the caller's 2 becomes 9 and 3 becomes 0. In
  // the other modes both numberings are the same.
  if (!(fsupportuidls && fonlynew)) return nr;
  if (nr < 1 || nr > static_cast<int32_t>(favailableuidls.size())) return 0;
  return favailableuidls[static_cast<std::size_t>(nr - 1)].number;
}

void TPOP3::learnuidl(int32_t nr)
{
  // Takes the server's number, not the caller's. The set is rebuilt when its size no longer
  // matches the public uidls, and the insert keeps an id from being added twice.
  if (!fsupportuidls) return;
  auto it = std::find_if(favailableuidls.begin(), favailableuidls.end(),
                         [&](const NewMail& m) { return m.number == nr; });
  if (it == favailableuidls.end()) return;
  if (known_.size() != uidls.size()) known_ = std::unordered_set<std::string>(uidls.begin(), uidls.end());
  if (known_.insert(it->uidl).second) uidls.push_back(it->uidl);
}

int64_t TPOP3::sizelimit() const
{
  return int64_t{fmaxmailsize > 0 ? fmaxmailsize : netmaxmsgsize} * 1024;
}

bool TPOP3::retr(int32_t id, std::vector<std::string>& list)
{
  TListSink sink(list);
  return retr(id, sink);
}

bool TPOP3::retr(int32_t id, TLineSink& sink)
{
  if (!connected()) return false;
  const int32_t nr = mapuidl(id);
  if (nr <= 0) return false;
  int32_t size = 0;
  // LIST is asked only when a mail limit is set; a size of 0, as when none can be read, goes on to
  // RETR.
  if (fmaxmailsize > 0) {
    swriteln("LIST " + std::to_string(nr));
    size = leadingnumber(word(sreadln(), 2));
  }
  if (size > 0 && static_cast<int64_t>(size) > static_cast<int64_t>(fmaxmailsize) * 1024) {
    debuglog("ncsocket", "POP3: mail " + std::to_string(nr) + " skipped, " + std::to_string(size) + " bytes", 3);
  } else {
    swriteln("RETR " + std::to_string(nr));
    allowmessage(sizelimit());
    if (parseerror(sreadln())) {
      frefused = "RETR " + std::to_string(nr);
      return false;
    }
    // The server's size in LIST is only its word: the lines are counted
    // as they come.
    const int64_t limit = sizelimit();
    int64_t bytes = 0;
    for (;;) {
      bool cut = false;
      std::string l = sreadlncut(cut);
      std::string_view v(l);
      // A lone "." ends the mail; otherwise a leading dot is stuffing, so "..sig" becomes ".sig".
      if (!v.empty() && v[0] == '.') {
        if (v.size() == 1) break;
        v.remove_prefix(1);
      }
      // The two extra bytes stand for the CR LF that the line reader took off: "hello" counts as
      // 7.
      bytes += static_cast<int64_t>(v.size()) + 2;
      if (bytes > limit) {
        // The id has to be learned before toolarge() raises, or the same mail would be fetched
        // again in the next session.
        learnuidl(nr);
        toolarge(limit);
      }
      sink.addline(v);
    }
  }
  learnuidl(nr);
  return true;
}

bool TPOP3::dele(int32_t id)
{
  if (!connected()) return false;
  const int32_t nr = mapuidl(id);
  if (nr <= 0) return false;
  return command("DELE " + std::to_string(nr));
}

bool TPOP3::retrall(std::vector<std::string>& list)
{
  // With LAST at 7 of 10 mails this fetches 8 to 10; with UIDL it runs from 1 through the list of
  // new mails. The first failure stops the loop, and mails fetched before it stay in list.
  int32_t first = fonlynew ? slastread() + 1 : 1;
  int32_t count = fonlynew ? snewmailcount() : fmailcount;
  TListSink sink(list);
  for (int32_t i = 0; i < count; ++i)
    if (!retr(first + i, sink)) return false;
  return true;
}

bool TPOP3::rset() { return connected() && command("RSET"); }

}  // namespace dunrik
