#include "netcall/mailnetcall.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "convert/torvik/torvik.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "netcall/consolekeys.h"
#include "netcall/mailspool.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "netcall/netfailure.h"
#include "netcall/progresswindow.h"
#include "platform/path.h"
#include "transport/imap.h"
#include "transport/pop3.h"
#include "transport/smtp.h"

namespace dunrik {

using namespace mailnctext;

namespace {

void log(const std::string& text, int level) { debuglog("dwncpop3", text, level); }

std::unique_ptr<TProgressOutput> window(const std::string& headline, const std::string& box)
{
  std::string text = headline;
  exchange(text, "%s", box);
  return std::make_unique<TProgressOutputWindow>(60, 10, text, true);
}

// Shows what ended an exchange; false for every failure the front end
// handles, rethrows the unexpected ones (after their message).
template <class Client, class ProtocolError>
void showfailure(Client& client, std::exception_ptr e, bool& unexpected)
{
  try {
    std::rethrow_exception(e);
  } catch (const ProtocolError&) {
    reportfailure(client, netfailure(e, client));
  } catch (const ESocketNetcall&) {
    reportfailure(client, netfailure(e, client));
  } catch (const std::exception& x) {
    client.output(mcError, "%s", {std::string(res_strange) + x.what()});
    unexpected = true;
  }
}

// Converts the stored mails of a fetch into one ZConnect buffer.
void converter(const BoxRec& bp, bool recode, const std::string& mask, const std::string& dest)
{
  TTORVIK t;
  t.source = mask;
  t.dest = dest;
  t.ownsite = bp.pointname + bp._domain;
  t.nocharsetrecode = !recode;
  t.utoz();
}

// Writes the text of the fetched message lines into a stored spool file:
// fetch fills the temporary file; an empty result stores nothing. The
// stored name, empty when nothing was stored.
template <class Fetch>
std::string fetchinto(MailSpool& spool, int32_t nr, const Fetch& fetch, bool& fetched)
{
  std::string tmp;
  const std::string name = spool.nextname(nr, tmp);
  int64_t size = 0;
  {
    TSpoolFile sink(tmp);
    fetched = fetch(sink);
    sink.close();
    size = sink.size();
  }
  if (!fetched || size == 0 || !spool.store(tmp, name)) {
    MailSpool::drop(tmp);
    return {};
  }
  return name;
}

std::string joinlines(const std::vector<std::string>& lines)
{
  std::string r;
  for (const std::string& l : lines) r += l + "\r\n";
  return r;
}

std::vector<std::string> splitlines(const std::string& text)
{
  std::vector<std::string> r;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) r.push_back(l);
  }
  return r;
}

// The known ids of a POP3 batch's PENDING text (as the ".UDL" file holds
// them); batch gets the ids of the batch's own mails (behind a line ".").
std::string splitpending(const std::string& pending, std::vector<std::string>& batch)
{
  std::string known;
  bool own = false;
  for (const std::string& l : splitlines(pending)) {
    if (!own && l == ".")
      own = true;
    else if (own)
      batch.push_back(l);
    else
      known += l + "\r\n";
  }
  return known;
}

// The record of the mails an SMTP server has accepted from the buffer
// ppfile ("<buffer name>.SNT", one message id a line): written as each is
// accepted, so that a run that is cut off (the program killed) leaves
// behind which mails went out.
std::string sentrecord(const std::string& ppfile) { return bufferrecord(ppfile, ".SNT"); }

void recordsent(const std::string& record, const std::string& id)
{
  const int fd = ::open(dospathnew(record).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::string line = id + "\r\n";
  if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fsync(fd) != 0)
    log("cannot record the sent mail " + id + " in " + record, 1);
  if (fd >= 0) ::close(fd);
}

// The mails an earlier run got accepted before it was cut off leave the
// buffer and lose their unsent flags; the rest stays for this run.
void settlesent(const std::string& record, const std::string& ppfile, const std::string& box)
{
  if (!existf(record)) return;
  std::set<std::string> sent;
  {
    std::ifstream in(dospath(record), std::ios::binary);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (!l.empty()) sent.insert(formmsgid(l));
    }
  }
  if (existf(ppfile) && !sent.empty()) {
    std::vector<std::string> notsent;
    std::size_t done = 0;
    forbufferheaders(ppfile, true, [&](const THeader& hd) {
      if (sent.count(formmsgid(hd.msgid)))
        ++done;
      else
        notsent.push_back(hd.msgid);
    });
    if (done > 0) {
      log(std::to_string(done) + " mails were accepted by the server in a run that was cut off", 2);
      if (!clearsent(ppfile, box, notsent)) return;
    }
  }
  safedeletefile(record);
}

}  // namespace

bool sendsmtpmails(const std::string& box, BoxRec* bp, const std::string& email, const std::string& ppfile)
{
  if (bp->smtp_ip.empty()) return true;
  const std::string temp = ownpath + "SMTPTEMP";
  safedeletefile(temp);
  const std::string record = sentrecord(ppfile);
  settlesent(record, ppfile, box);
  if (!existf(ppfile) || _filesize(dospath(ppfile)) == 0) return true;
  // The SMTP batch.
  if (!outgoingtorfc(*bp, ppfile, temp, true)) {
    safedeletefile(temp);
    return false;
  }
  if (!existf(temp)) return true;

  TSMTP smtp(bp->smtp_ip, window(res_smtpinit, box));
  smtp.escapepressed = escapefromkeyboard;
  if (!bp->smtp_id.empty() && !bp->smtp_pwd.empty()) {
    smtp.fuser = bp->smtp_id;
    smtp.fpassword = bp->smtp_pwd;
    smtp.fsecureloginmandatory = bp->smtp_secureloginmandatory;
  }
  if (bp->smtp_port > 0) smtp.setport(bp->smtp_port);
  const std::vector<std::string> batch = loadsmtpbatch(temp);
  // The message ids of the mails the server took.
  std::set<std::string> accepted;
  bool ok = true, unexpected = false;
  try {
    smtp.connect(TSMTP::getfqdomain(batch));
    const auto count = static_cast<int32_t>(batch.size());
    int32_t current = 0, number = 1;
    while (current < count - 2) {
      std::string from;
      std::vector<std::string> to;
      const int32_t end = smtp.parseheader(batch, current, from, to);
      if (end == 0) break;
      const std::string id = messageid(batch, static_cast<std::size_t>(std::max(smtp.fromline, 0)),
                                       static_cast<std::size_t>(std::max(smtp.toline, 0)));
      smtp.output(mcInfo, smtptext::res_postmsg, {number, std::min(100.0, (end + 2) * 100.0 / count)});
      smtp.postmail(batch, email.empty() ? from : email, to);
      recordsent(record, id);
      accepted.insert(id);
      current = end + 1;
      ++number;
    }
  } catch (...) {
    ok = false;
    showfailure<TSMTP, ESMTP>(smtp, std::current_exception(), unexpected);
  }
  smtp.disconnect();
  if (ok) {
    clearsent(ppfile, box, {});
    safedeletefile(record);
    safedeletefile(temp);
    return true;
  }
  if (!accepted.empty()) {
    // What the server took is sent: only the rest stays in the buffer.
    std::vector<std::string> notsent;
    int32_t current = 0;
    for (int32_t end; current < static_cast<int32_t>(batch.size()) - 2; current = end + 1) {
      std::string from;
      std::vector<std::string> to;
      end = smtp.parseheader(batch, current, from, to);
      if (end == 0) break;
      const std::string id = messageid(batch, static_cast<std::size_t>(std::max(smtp.fromline, 0)),
                                       static_cast<std::size_t>(std::max(smtp.toline, 0)));
      if (!accepted.count(id)) notsent.push_back(id);
    }
    log(std::to_string(accepted.size()) + " mails accepted before the failure", 2);
    safedeletefile(temp);
    // Else the record tells the next call what went.
    if (!clearsent(ppfile, box, notsent)) return false;
  }
  safedeletefile(record);
  if (unexpected) log("SMTP ended by an unexpected error", 1);
  return false;
}

bool getpop3mails(const std::string& box, const std::string& bfile, BoxRec* bp)
{
  if (bp->pop3_ip.empty()) return true;
  TPOP3 pop(bp->pop3_ip, window(res_pop3init, box));
  pop.escapepressed = escapefromkeyboard;
  pop.fuseapop = bp->pop3_apop;
  pop.fonlynew = bp->pop3_onlynew;
  if (!bp->pop3_id.empty() && !bp->pop3_pwd.empty()) {
    pop.fuser = bp->pop3_id;
    pop.fpassword = bp->pop3_pwd;
  }
  if (bp->pop3_port > 0) pop.setport(bp->pop3_port);
  pop.fmaxmailsize = bp->pop3_maxmailsize;

  const std::string udl = ownpath + fileuppercase(bfile + ".UDL");
  MailSpool spool(bfile, ".mail");
  if (!spool.recover(box)) {
    pop.output(mcError, "%s", {std::string(res_strange) + spool.dir()});
    return false;
  }
  // A batch an earlier call imported: its ids are known now, and its mails
  // may go on the server (they are offered once more to be deleted).
  std::set<std::string> redelete;
  if (spool.pending()) {
    std::vector<std::string> batch;
    const std::string next = splitpending(spool.pendingtext(), batch);
    if (next.empty() ? (safedeletefile(udl), true) : writefileatomic(udl, next)) spool.finished();
    if (bp->pop3_clear) redelete.insert(batch.begin(), batch.end());
  }
  if (existf(udl)) {
    std::ifstream in(dospath(udl), std::ios::binary);
    for (std::string& id :
         splitlines(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())))
      if (!redelete.count(id)) pop.uidls.push_back(std::move(id));
  }

  std::vector<int32_t> fetched;
  std::vector<std::string> batchids;  // the ids of the mails fetched or to delete
  bool ok = true, unexpected = false;
  // A command the server refused is told; what it concerned stays on the
  // server for the next call.
  bool refused = false;
  std::exception_ptr failure;
  try {
    pop.connect();
    if (!pop.stat()) refused = reportrefusal(pop) || refused;
    pop.output(mcInfo, res_mailstat, {pop.fmailcount, pop.snewmailcount(), pop.fmailsize});
    int32_t first = 1, last = pop.fmailcount;
    if (pop.fonlynew) {
      first = pop.slastread() + 1;
      last = pop.slastread() + pop.snewmailcount();
    }
    const bool byuidl = pop.fsupportuidls && pop.fonlynew;
    for (int32_t i = std::max(first, 1); i <= last; ++i) {
      const std::string uidl = byuidl && i <= static_cast<int32_t>(pop.favailableuidls.size())
                                   ? pop.favailableuidls[static_cast<std::size_t>(i - 1)].uidl
                                   : std::string();
      if (!uidl.empty() && redelete.count(uidl)) {
        // In the base already: only deleted.
        pop.uidls.push_back(uidl);
        fetched.push_back(i);
        batchids.push_back(uidl);
        continue;
      }
      pop.output(mcVerbose, res_getmail, {i});
      bool got = false;
      const int32_t cutbefore = pop.fcutlines;
      const std::string name = fetchinto(spool, i, [&](TLineSink& sink) { return pop.retr(i, sink); }, got);
      reportcutlines(pop, cutbefore, i);
      if (!name.empty()) {
        fetched.push_back(i);
        if (!uidl.empty()) batchids.push_back(uidl);
      } else if (got) {
        pop.output(mcError, res_mailtolarge, {i});
      } else {
        refused = reportrefusal(pop) || refused;
      }
    }
  } catch (...) {
    ok = false;
    failure = std::current_exception();
    showfailure<TPOP3, EPOP3>(pop, failure, unexpected);
  }
  if (unexpected) {
    // Nothing of this fetch is kept: the server still offers it as new.
    pop.disconnect();
    for (const std::string& fn : spool.stored()) MailSpool::drop(fn);
    std::rethrow_exception(failure);
  }
  // The stored mails into the base, then the server may forget them.
  bool imported = false;
  try {
    imported = spool.commit(
        box, joinlines(pop.uidls) + ".\r\n" + joinlines(batchids),
        [&](const std::string& mask, const std::string& dest) {
          converter(*bp, bp->torvikcharsetrecode, mask, dest);
        },
        bp->pop3_forceonearea ? forcedboard(*bp) : std::string());
  } catch (const std::exception& e) {
    reportconversion(failuretext(e));
  }
  if (imported) {
    // With the mails to be deleted, the batch stays open until the server
    // confirmed it: a later call offers its mails again to be deleted.
    bool deleted = !bp->pop3_clear || batchids.empty();
    if (!deleted && ok && pop.insync()) {
      try {
        deleted = true;
        for (int32_t i : fetched)
          if (!pop.dele(i)) {
            deleted = false;
            refused = reportrefusal(pop) || refused;
          }
      } catch (...) {
        deleted = false;
        showfailure<TPOP3, EPOP3>(pop, std::current_exception(), unexpected);
      }
      pop.disconnect();
      deleted = deleted && pop.fquitok;
    }
    if (deleted) {
      if (pop.uidls.empty() ? (safedeletefile(udl), true) : writefileatomic(udl, joinlines(pop.uidls)))
        spool.finished();
    } else {
      log("POP3 of " + box + ": mails to be deleted by a later call", 2);
    }
  } else {
    ok = false;
  }
  pop.disconnect();
  log("POP3 of " + box + ": " + std::to_string(fetched.size()) + " mails", 3);
  return ok && !refused;
}

bool getimapmails(const std::string& box, const std::string& bfile, BoxRec* bp)
{
  if (bp->imap_ip.empty()) return true;
  TIMAP imap(bp->imap_ip, window(res_imapinit, box));
  imap.escapepressed = escapefromkeyboard;
  imap.fonlynew = bp->imap_onlynew;
  imap.fpeek = true;
  if (!bp->imap_id.empty() && !bp->imap_pwd.empty()) {
    imap.fuser = bp->imap_id;
    imap.fpassword = bp->imap_pwd;
  }
  if (bp->imap_port > 0) imap.setport(bp->imap_port);

  MailSpool spool(bfile, ".mail");
  if (!spool.recover(box)) {
    imap.output(mcError, "%s", {std::string(res_strange) + spool.dir()});
    return false;
  }
  // Mails of a batch that is imported while the server may not have been
  // told: met again, they are only flagged.
  const std::vector<std::string> earlier = splitlines(spool.pendingtext());
  const std::set<std::string> known(earlier.begin(), earlier.end());
  std::vector<int32_t> fetched, flagonly;
  std::vector<std::string> ids = earlier;
  bool ok = true, unexpected = false;
  bool refused = false;  // told; the mails concerned stay on the server
  std::exception_ptr failure;
  try {
    imap.connect();
    if (!imap.stat()) refused = reportrefusal(imap) || refused;
    imap.output(mcInfo, res_imapmailstat, {imap.fmailcount, imap.snewmailcount()});
    int32_t first = 1, last = imap.fmailcount;
    if (imap.fonlynew) {
      first = imap.slastread();
      last = first + imap.snewmailcount() - 1;
    }
    for (int32_t i = first; first >= 0 && i <= last; ++i) {
      imap.output(mcVerbose, res_getmail, {i});
      bool got = false;
      const int32_t cutbefore = imap.fcutlines;
      const std::string name = fetchinto(spool, i, [&](TLineSink& sink) { return imap.retr(i, sink); }, got);
      reportcutlines(imap, cutbefore, i);
      if (!got) refused = reportrefusal(imap) || refused;
      if (name.empty()) continue;
      const std::string id = headervalue(name, "Message-ID");
      if (!id.empty() && known.count(id)) {
        MailSpool::drop(name);
        flagonly.push_back(i);
        continue;
      }
      fetched.push_back(i);
      if (!id.empty()) ids.push_back(id);
    }
  } catch (...) {
    ok = false;
    failure = std::current_exception();
    showfailure<TIMAP, EIMAP>(imap, failure, unexpected);
  }
  if (unexpected) {
    imap.disconnect();
    for (const std::string& fn : spool.stored()) MailSpool::drop(fn);
    std::rethrow_exception(failure);
  }
  bool imported = false;
  try {
    imported = spool.commit(
        box, joinlines(ids),
        [&](const std::string& mask, const std::string& dest) { converter(*bp, false, mask, dest); },
        bp->imap_forceonearea ? forcedboard(*bp) : std::string());
  } catch (const std::exception& e) {
    reportconversion(failuretext(e));
  }
  if (!imported) ok = false;
  // Only now the server learns the mails are kept; a connection the fetch
  // broke off is left alone (what broke it was told), and a later call
  // flags them.
  if (imported && imap.connected() && imap.insync()) {
    try {
      fetched.insert(fetched.end(), flagonly.begin(), flagonly.end());
      // Seen and deleted in one step: a call cut off in between leaves
      // none of them seen but not deleted, out of reach of "only new".
      const bool flagged = imap.flagstored(fetched, bp->imap_clear);
      if (!flagged) refused = reportrefusal(imap) || refused;
      const bool expunged = imap.expunge();
      if (!expunged) refused = reportrefusal(imap) || refused;
      if (expunged && flagged && ok) spool.finished();
    } catch (...) {
      ok = false;
      failure = std::current_exception();
      showfailure<TIMAP, EIMAP>(imap, failure, unexpected);
    }
  }
  imap.disconnect();
  if (unexpected) std::rethrow_exception(failure);
  return ok && !refused;
}

void installmailfrontends()
{
  registerfrontend(nt_pop3, [](FrontEndCall& c) {
    NetReport report(c.logfile);
    bool sent = true, got = true;
    if (c.boxpar->smtpafterpop) {
      got = getpop3mails(c.box, c.bfile, c.boxpar);
      sent = sendsmtpmails(c.box, c.boxpar, c.email, c.ppfile);
    } else {
      sent = sendsmtpmails(c.box, c.boxpar, c.email, c.ppfile);
      got = getpop3mails(c.box, c.bfile, c.boxpar);
    }
    return sent && got ? fe_complete : sent ? fe_sentonly : got ? fe_sendfailed : fe_failed;
  });
  registerfrontend(nt_imap, [](FrontEndCall& c) {
    NetReport report(c.logfile);
    const bool sent = sendsmtpmails(c.box, c.boxpar, c.email, c.ppfile);
    const bool got = getimapmails(c.box, c.bfile, c.boxpar);
    return sent && got ? fe_complete : sent ? fe_sentonly : got ? fe_sendfailed : fe_failed;
  });
}

}  // namespace dunrik
