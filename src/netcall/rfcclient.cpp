#include "netcall/rfcclient.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/appscreen.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "convert/torvik/torvik.h"
#include "msgbase/buffercheck.h"
#include "msgbase/import.h"
#include "msgbase/initdatabase.h"
#include "msgformat/nettype.h"
#include "netcall/clientprogram.h"
#include "netcall/inbound.h"
#include "netcall/mailspool.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "transport/netcall.h"
#include "transport/netcalllog.h"
#include "ui/helpstack.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

constexpr const char* badge = "dwncclient";
void log(const std::string& text, int level) { debuglog(badge, text, level); }

// The files of a directory (a Linux path) whose names end in ext, in any
// case.
std::vector<fs::path> fileswith(const std::string& dir, const std::string& ext)
{
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;
    if (fnupper(it->path().filename().string()).ends_with(ext)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void removewith(const std::string& dir, const std::string& ext)
{
  for (const fs::path& p : fileswith(dir, ext)) {
    std::error_code ec;
    fs::remove(p, ec);
  }
}

// The message id of an ".OUT" file (without angle brackets): its first
// line holding "Message-ID:", read without control characters; empty when
// it has none.
std::string outfileid(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::string raw, line;
  bool found = false;
  while (!found && std::getline(in, raw, '\n')) {
    line.clear();
    for (char c : raw)
      if (static_cast<unsigned char>(c) >= 32) line += c;
    found = line.find("Message-ID:") != std::string::npos;
  }
  const std::size_t lt = line.find('<');
  if (!found || lt == std::string::npos || line.size() < lt + 2) return {};
  return line.substr(lt + 1, line.size() - lt - 2);
}

// A box file name from the list of added servers: a plain name only.
bool plainboxfile(const std::string& w)
{
  if (w.empty() || w.size() > 8) return false;
  for (char c : w)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// The call's state.
class ClientCall {
 public:
  ClientCall(const std::string& boxfilename, BoxRec& bp) : boxfilename_(boxfilename), bp_(bp) {}
  int run();

 private:
  void loadbox(const std::string& w)
  {
    boxfile_ = w;
    readbox(nt_client, w, &bp_);
    currentboxname_ = bp_.boxname;
    ppfile_ = ownpath + w + ".PP";
  }
  std::string spool() const { return dospath(bp_.clientspool); }
  // The ".OUT" files of the conversion and the message in each: once the
  // program is gone, what the client took is known from it (settlejobs).
  std::string jobrecord() const { return bufferrecord(ppfile_, ".JOB"); }
  void recordjobs();
  void ztorfc(const std::string& source);
  void incoming(std::size_t i);
  // Whether the buffer of server i went through the conversion (or had
  // nothing to convert): only then does the client's work tell what was
  // sent.
  std::vector<bool> prepared_;

  // How the client ended when that was abnormal (empty otherwise).
  std::string abnormalend(long level) const;
  std::string abnormal_;

  const std::string boxfilename_;
  BoxRec& bp_;
  std::string boxfile_, currentboxname_, ppfile_;
  int32_t imported_ = 0;
};

std::string ClientCall::abnormalend(long level) const
{
  const std::string program = trim(bp_.clientexec);
  if (level < 0) return formatline(getres2(3801, 3), {program, ioerror(static_cast<int>(-level), std::to_string(-level))});
  const int sig = static_cast<int>(level - 128);
  std::string why = sig == SIGXFSZ ? getres2(3801, 5) : formatline(getres2(3801, 6), {sig});
  return formatline(getres2(3801, 4), {program, why});
}

void ClientCall::ztorfc(const std::string& buffer)
{
  makemimetypcfg();
  TTORVIK t;
  t.ppp = t.smtp = t.client = true;
  t.makeqp = mimeqp;
  t.rfc1522 = rfc1522;
  t.mailuser = t.newsuser = t.fileuser = bp_.username;
  std::string source = buffer;
  const bool filtered = outfilter(source);
  t.source = source;
  t.dest = bp_.clientspool;
  t._from = bp_.pointname;
  t._to = bp_.boxname;
  t.ztou();
  if (filtered) _era(source);
}

void ClientCall::recordjobs()
{
  std::vector<QueuedJob> jobs;
  for (const fs::path& p : fileswith(spool(), ".OUT"))
    if (std::string id = outfileid(p); !id.empty()) jobs.push_back({bp_.clientspool + p.filename().string(), {id}});
  if (jobs.empty())
    safedeletefile(jobrecord());
  else
    writejobs(jobrecord(), jobs);
}

void ClientCall::incoming(std::size_t i)
{
  // What the client left unsent stays in the buffer; a buffer that was
  // never converted stays whole.
  const std::vector<std::string> ids = getunversandtmessages(spool());
  if (prepared_[i] && (!existf(ppfile_) || clearsent(ppfile_, currentboxname_, ids))) safedeletefile(jobrecord());

  const std::string clientpp = ownpath + "client.pp";
  // The client is done: these are the messages it left.
  std::vector<std::string> msgs;
  for (const fs::path& p : fileswith(spool(), ".MSG")) msgs.push_back(p.string());
  {
    TTORVIK t;
    t.source = bp_.clientspool + "*.MSG";
    t.dest = clientpp;
    t.nocharsetrecode = !bp_.torvikcharsetrecode;
    t.utoz();
  }
  if (existf(clientpp) && _filesize(dospath(clientpp)) > 0) {
    // The messages become ".IN" files once they are in the base; a call
    // cut off before that has them imported at the next start or call
    // (netcall/inbound.h).
    InboundJournal journal(boxfile_, currentboxname_);
    InboundBatch batch;
    batch.buffers = {clientpp};
    batch.inbox = msgs;
    if (importinbound(journal, bp_, batch)) imported_ += inmsgs;
  } else if (existf(clientpp)) {
    _era(clientpp);
  }
  // The files of a spool not prepared in this call still tell what went.
  if (prepared_[i]) removewith(spool(), ".OUT");
  if (i == 0 && existf(logpath + "DW-PPP.LOG")) {
    if (copyfile(dospath(logpath + "DW-PPP.LOG"), dospathnew(bp_.clientpath + "DWCLIENT.LOG")))
      _era(logpath + "DW-PPP.LOG");
  }
}

int ClientCall::run()
{
  int result = fe_complete;
  const std::string start = zdate();
  std::vector<std::string> servers;
  loadbox(boxfilename_);
  {
    std::istringstream words(trim(boxfilename_ + " " + bp_.clientaddservers));
    for (std::string w; words >> w;) {
      if (!plainboxfile(w)) {
        log("not a server file name: " + w, 1);
      } else if (!servers.empty() && !existf(boxparfilename(w))) {
        // An added server without its file is left out, by name.
        HelpPage help(21401);
        tfehler(formatline(getres2(11400, 1), {w, dospathnew(boxparfilename(w))}), 30);
        result = fe_failed;
      } else {
        servers.push_back(w);
      }
    }
  }
  std::string list;
  for (const std::string& w : servers) list += (list.empty() ? "" : " ") + w;
  log("Start Client Netcall, Servers: " + list, 5);
  prepared_.assign(servers.size(), false);
  try {
    for (std::size_t i = 0; i < servers.size(); ++i) {
      const std::string& w = servers[i];
      loadbox(w);
      log("Load Box for System: " + w + ", CurrentBoxname: " + currentboxname_ + ", PPFile: " + ppfile_, 5);
      std::error_code ec;
      fs::create_directories(spool(), ec);
      if (!fs::is_directory(spool(), ec)) {
        // Which directory, and why (a full disk, no right to make it).
        const int err = ec ? ec.value() : ENOTDIR;
        HelpPage help(20728);
        tfehler(formatline(getres2(10700, 28), {spool(), ioerror(doserror(err), std::strerror(err))}), 44);
        result = fe_failed;
        break;
      }
      // What the client took after an earlier call of ours was killed; a
      // buffer that cannot be settled is not sent again now.
      if (!settlejobs(jobrecord(), ppfile_, currentboxname_)) continue;
      removewith(spool(), ".IN");
      removewith(spool(), ".OUT");
      if (existf(ppfile_) && _filesize(dospath(ppfile_)) > 0) {
        log("Call ZtoRFC for ClientSpool " + bp_.clientspool, 5);
        int64_t fattaches = 0;
        testpuffer(ppfile_, false, fattaches);
        ztorfc(ppfile_);
        recordjobs();
      }
      prepared_[i] = true;
    }
    loadbox(boxfilename_);
    long level = 0;
    {
      CommandValues values;
      level = shell(clientcommandline(bp_, boxfilename_, values), 600, 3);
    }
    showscreen(false);
    // A client killed on its way (a file grown past its limit, say) or
    // never started: the call says so once its report is in place.
    if (level < 0 || level > 128) abnormal_ = abnormalend(level);
    for (std::size_t i = 0; i < servers.size(); ++i) {
      loadbox(servers[i]);
      incoming(i);
    }
  } catch (...) {
    if (imported_ > 0) {
      write_lastcall(start);
      inmsgs = imported_;
    }
    throw;
  }
  if (imported_ > 0) {
    write_lastcall(start);
    inmsgs = imported_;
  }
  loadbox(boxfilename_);
  if (!abnormal_.empty()) {
    TNetcallLog report;
    report.open(bp_.clientpath + "DWCLIENT.LOG");
    report.log('%', abnormal_);
    tfehler(abnormal_, 30);
    result = fe_failed;
  }
  return result;
}

}  // namespace

std::vector<std::string> getunversandtmessages(const std::string& spool)
{
  std::vector<std::string> ids;
  for (const fs::path& p : fileswith(spool, ".OUT"))
    if (std::string id = outfileid(p); !id.empty()) ids.push_back(std::move(id));
  return ids;
}

void renameinboundmessages(const std::string& dir)
{
  for (const fs::path& p : fileswith(dir, ".MSG")) {
    fs::path to = p;
    to.replace_extension(".IN");
    std::error_code ec;
    fs::rename(p, to, ec);
    if (ec) log("cannot rename " + p.string() + ": " + ec.message(), 1);
  }
}

std::string clientcommandline(const BoxRec& bp, const std::string& boxfilename, CommandValues& values)
{
  // The values go in as references to the child's environment: a server
  // or directory name is one word to the shell, whatever it holds.
  std::string cmd = ownprogramcommand(bp.clientexec, values);
  values.putname(cmd, "$CONFIG", boxfilename, false);
  // The shell gets the directories as this system names them.
  const std::string clientpath = dospath(bp.clientpath), clientspool = dospath(bp.clientspool);
  values.put(cmd, "$CLPATH+", clientpath, false);
  values.put(cmd, "$CLPATH", clientpath, false);
  values.put(cmd, "$CLPATH", clientpath, false);
  values.put(cmd, "$CLSPOOL", clientspool, false);
  return cmd;
}

int clientnetcall(const std::string& boxfilename, BoxRec* bp)
{
  ClientCall call(boxfilename, *bp);
  return call.run();
}

void installclientfrontend()
{
  registerfrontend(nt_client, [](FrontEndCall& c) {
    const int result = clientnetcall(c.bfile, c.boxpar);
    // The client's log is the call's report.
    c.logfile = c.boxpar->clientpath + "DWCLIENT.LOG";
    return result;
  });
}

}  // namespace dunrik
