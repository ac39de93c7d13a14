#include "netcall/uucpnetcall.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "app/extprog.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "convert/torvik/torvik.h"
#include "msgformat/nettype.h"
#include "netcall/consolekeys.h"
#include "msgformat/header.h"
#include "netcall/loginscript.h"
#include "netcall/mailspool.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "netcall/netfailure.h"
#include "netcall/progresswindow.h"
#include "platform/path.h"
#include "platform/fileenv.h"
#include "transport/modem.h"
#include "transport/uucp_netcall.h"
#include "transport/uucp_protocol.h"
#include "transport/uucp_spoolnames.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

constexpr const char* badge = "dwncuucp";
void log(const std::string& text, int level) { debuglog(badge, text, level); }

// The converter with what a front end reads back after a run.
class FrontTorvik : public TTORVIK {
 public:
  const std::string& commandfilename() const { return commandfile; }
  const TStringList& consumed() const { return fdeletefiles; }
};

// Progress lines of the UUCP exchange go to the modem netcall's window.
class WindowSink : public TProgressOutput {
 public:
  explicit WindowSink(TProgressOutput* to) : to_(to) {}
  void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) override
  {
    if (to_) to_->writefmt(cls, format, args);
  }

 private:
  TProgressOutput* to_;
};

// The transfer display on the progress dialog.
class DialogDisplay : public TUUCPDisplay {
 public:
  explicit DialogDisplay(TProgressOutputWindowDialog& d) : d_(d) {}
  void resizesplit(int width, const std::vector<int>& heights) override
  {
    d_.resizesplit(width, std::vector<int32_t>(heights.begin(), heights.end()));
  }
  void resize(int width, int height) override { d_.resize(width, height); }
  void wrttext(int x, int y, const std::string& text) override { d_.wrttext(x, y, text); }
  void wrtdata(int x, int y, int width, bool rightalign, const std::string& text) override
  {
    d_.wrtdata(x, y, text, width, rightalign);
  }
  void setheadline(const std::string& text) override { d_.sheadline(text); }

 private:
  TProgressOutputWindowDialog& d_;
};

// The message ids ("Message-ID:" of each header, without angle brackets)
// in a data file of a queued job: one mail, a news batch ("#! rnews n"
// before each article) or a batched SMTP file ("DATA" before each mail).
// A compressed batch gives none.
std::vector<std::string> spoolids(const std::string& text)
{
  std::vector<std::string> ids;
  bool header = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    pos = end;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.starts_with("#! rnews ")) {
      // The article's length is given: its body is passed over whole.
      header = true;
      const std::size_t art = pos;
      const long long n = std::atoll(line.c_str() + 9);
      std::size_t hdrend = text.find("\n\n", art);
      const std::size_t crlf = text.find("\r\n\r\n", art);
      if (crlf < hdrend) hdrend = crlf;
      for (std::size_t p = art; p < std::min(hdrend, text.size());) {
        std::size_t e = text.find('\n', p);
        e = e == std::string::npos ? text.size() : e;
        std::string l = text.substr(p, e - p);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (fnupper(l.substr(0, 11)) == "MESSAGE-ID:") ids.push_back(trim(l.substr(11)));
        p = e + 1;
      }
      pos = n > 0 ? std::min(text.size(), art + static_cast<std::size_t>(n)) : art;
      header = false;
      continue;
    }
    if (!header) {
      header = fnupper(line) == "DATA";
      continue;
    }
    if (line.empty()) header = false;
    else if (fnupper(line.substr(0, 11)) == "MESSAGE-ID:") ids.push_back(trim(line.substr(11)));
  }
  for (std::string& id : ids)
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  return ids;
}

// One run of the front end: its arguments and the locals the steps share.
class UucpCall {
 public:
  UucpCall(const std::string& boxname, BoxRec& bp, const std::string& boxfile, const std::string& ppfile, bool diskpoll,
           const std::string& logfile, std::vector<std::string>& incomingfiles,
           std::vector<std::string>& deletespoolfiles)
      : boxname_(boxname), bp_(bp), ppfile_(ppfile), diskpoll_(diskpoll), logfile_(logfile),
        incomingfiles_(incomingfiles), deletespoolfiles_(deletespoolfiles),
        spool_(ownpath + "SPOOL\\" + boxfile + ".SPL\\"), numberfile_(ownpath + "UUNUMMER.DAT"),
        received_(ownpath + "UUpuffer.zer"), jobfile_(ownpath + boxfile + ".JOB")
  {
  }

  int run();

 private:
  int32_t runuucico();
  bool processoutgoingfiles();
  bool processincomingfiles();
  void recordjobs();
  bool settlejobs();
  void readuu() { uunumber_ = readuunumber(numberfile_); }
  void writeuu()
  {
    if (!writeuunumber(numberfile_, uunumber_)) log("cannot write " + numberfile_, 1);
  }
  // Runs a start or end program in directory dir; its exit code.
  long runin(const std::string& dir, const std::string& prog);

  const std::string& boxname_;
  BoxRec& bp_;
  const std::string ppfile_;
  const bool diskpoll_;
  const std::string& logfile_;
  std::vector<std::string>& incomingfiles_;
  std::vector<std::string>& deletespoolfiles_;
  const std::string spool_, numberfile_, received_;
  // The queued jobs of the conversion (a data file and the ids of the
  // messages in it, a line each): the transfer removes a job's file once
  // the remote confirmed it, so what a cut or killed call handed on is
  // known afterwards.
  const std::string jobfile_;
  uint16_t uunumber_ = 1;
  std::string commandfile_;
  // Ids of the messages the spool had no job numbers left for: they were
  // not written and stay in the buffer.
  std::vector<std::string> notqueued_;
};

std::string withsepa(const std::string& dir)
{
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir;
  return dir + "\\";
}

void tohome()
{
  if (::chdir(dospath(ownpath).c_str()) != 0) log("cannot change to the program directory", 1);
}

long UucpCall::runin(const std::string& dir, const std::string& prog)
{
  long el = -1;
  if (::chdir(dospath(dir).c_str()) == 0)
    el = shell(prog, 500, 1);
  else
    log("cannot change to " + dir, 1);
  tohome();
  return el;
}

// Writes the job list of the conversion just made.
void UucpCall::recordjobs()
{
  std::string text;
  if (commandfile_.empty() || !readwholefile(dospath(commandfile_), text)) return;
  const std::string dir = commandfile_.substr(0, commandfile_.find_last_of("\\/") + 1);
  // An execute file sent on its own belongs to the messages of the data
  // files it names: the job went when both went.
  std::map<std::string, std::vector<std::string>> idsof;
  std::vector<QueuedJob> jobs;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string cmd, src;
    words >> cmd >> src;
    if ((cmd != "S" && cmd != "E") || src.size() < 3 || uucplocalpath(src)) continue;
    const std::string file = dir + uucpsendname(src);
    std::string body;
    if (!readwholefile(dospath(file), body)) continue;
    std::vector<std::string> ids;
    if (src.starts_with("X.")) {
      std::istringstream x(body);
      for (std::string l; std::getline(x, l);) {
        std::istringstream w(l);
        std::string key, name;
        w >> key >> name;
        if (key == "F" && idsof.count(name)) ids.insert(ids.end(), idsof[name].begin(), idsof[name].end());
      }
    } else {
      ids = idsof[src] = spoolids(body);
    }
    jobs.push_back({file, std::move(ids)});
  }
  writejobs(jobfile_, jobs);
}

// After a call that did not hand everything on (or was killed): what the
// remote confirmed is sent. A disk poll handed on whatever it wrote to
// the outgoing directory, also when it was killed before its end.
bool UucpCall::settlejobs() { return dunrik::settlejobs(jobfile_, ppfile_, boxname_, diskpoll_); }

int UucpCall::run()
{
  log("uucp netcall starting", 3);
  int result = fe_noconnect;
  // What a call killed before its end handed on; while that cannot be
  // settled, nothing is sent again.
  if (!settlejobs()) return result;
  // Files a call cut off received only in part are never imported: they
  // go now (their sender still has them).
  if (!diskpoll_) removepartialreceived(dospath(spool_), dospath(ownpath + "FILES\\"));
  readuu();
  bool handedon = false;
  if (diskpoll_) {
    if (!bp_.sysopstart.empty() && runin(bp_.sysopinp, bp_.sysopstart) != 0) return fe_sentonly;
    if (!processincomingfiles()) return fe_sentonly;
    if (!processoutgoingfiles()) return fe_sendfailed;
    handedon = true;
    result = fe_complete;
    if (!bp_.sysopend.empty()) result = runin(bp_.sysopout, bp_.sysopend) == 0 ? fe_complete : fe_sentonly;
  } else if (processoutgoingfiles()) {
    result = runuucico();
    // What came in is converted also after a failed call.
    processincomingfiles();
    handedon = result == fe_complete || result == fe_sentonly;
  }
  if (handedon) {
    log("sending upbuffer was successful, clearing unsent flags", 3);
    if (!existf(ppfile_) || clearsent(ppfile_, boxname_, notqueued_)) safedeletefile(jobfile_);
  } else {
    settlejobs();
  }
  return result;
}

int32_t UucpCall::runuucico()
{
  const std::size_t port = bp_.bport >= 1 && bp_.bport <= comn.size() ? bp_.bport - 1u : 0;
  auto dialog = std::make_unique<TProgressOutputWindowDialog>(60, 10, boxname_, true);
  TProgressOutputWindowDialog* window = dialog.get();
  TModemNetcall modem(uucpconnectstring(bp_), std::move(dialog));
  modem.keysource = uikeysource();
  if (bp_.conn_mode == 1) {
    if (hayescomm) {
      const std::string& i = comn[port].minit;
      const std::string& m = bp_.modeminit;
      if (!(i + m).empty()) modem.commandinit = !i.empty() && !m.empty() ? i + "\\\\" + m : i + m;
      modem.commanddial = comn[port].mdial;
      modem.phonenumbers = bp_.telefon;
    }
    modem.maxdialattempts = bp_.redialmax;
    modem.redialwaittime = bp_.redialwait;
    modem.timeoutconnectionestablish = bp_.connwait;
  }
  modem.slogfilename(logfile_);
  if (!modem.connect()) return fe_noconnect;
  int32_t result = fe_loginfailed;
  try {
    modem.output(mcInfo, "Login");
    const int rs = runscript(&bp_, modem.commobj(), modem.progressoutput.get(), false, bp_.script, false, false);
    log("login script result " + std::to_string(rs), 3);
    // A remote that hangs up while the script logs in refused the login.
    if (rs == penderror && !modem.commobj()->carrier()) reportlinefailure(modem, loginrefused(boxname_));
    if (rs == pendok) {
      modem.output(mcInfo, "Starting UUCICO");
      TUUCPNetcall uucp(*modem.commobj(), std::make_unique<WindowSink>(modem.progressoutput.get()));
      DialogDisplay display(*window);
      uucp.display = &display;
      uucp.logsink = [&modem](char c, const std::string& t) { modem.log(c, t); };
      uucp.breakpressed = escapefromkeyboard;
      uucp.fphonenumber = modem.phonenumber();
      uucp.uuremote = bp_.boxname;
      uucp.expectedremote = bp_.boxname;
      uucp.uuname = bp_.uucpname.empty() ? bp_.pointname : bp_.uucpname;
      uucp.uuprotos = bp_.uuprotos;
      uucp.filepath = dospath(ownpath + "FILES\\");
      uucp.commandfile = commandfile_.empty() ? std::string() : dospath(commandfile_);
      uucp.downspool = dospath(spool_);
      uucp.maxwinsize = bp_.maxwinsize;
      uucp.maxpacketsize = bp_.maxpacketsize;
      uucp.varpacketsize = bp_.varpacketsize;
      uucp.forcepktsize = bp_.forcepacketsize;
      uucp.sizenego = bp_.sizenego;
      uucp.ecommand = true;
      uucp.maxfsize = bp_.maxfsize;
      result = uucp.performnetcall();
      if (!uucp.failure.empty()) reportlinefailure(modem, uucp.failure, true);
    }
  } catch (const ENetcall& e) {
    log(std::string("netcall aborted: ") + e.what(), 1);
    reportlinefailure(modem, e.what());
    result = fe_loginfailed;
  }
  modem.disconnect();
  return result;
}

bool UucpCall::processoutgoingfiles()
{
  std::string source = ppfile_;
  const std::string target = withsepa(diskpoll_ ? bp_.sysopout : spool_);
  if (!diskpoll_) {
    // Whatever an earlier call left unsent is converted anew.
    std::error_code ec;
    const fs::path dir = dospath(spool_);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string n = fnupper(it->path().filename().string());
      if (n.ends_with(".OUT") || n.ends_with(".BAK")) fs::remove(it->path(), ec);
    }
    fs::create_directories(dir, ec);
  }
  notqueued_.clear();
  if (!existf(source) || _filesize(dospath(source)) == 0) return true;
  bool filtered = outfilter(source);
  if (errorlevel != 0) {
    log("output filter failed", 1);
    if (filtered) _era(source);
    return false;
  }
  // The converter leaves in its source what found no job number: it works
  // on a copy, the buffer stays whole until the flags are cleared.
  if (!filtered) {
    const std::string copy = ownpath + "_puffer";
    if (!copyfile(dospath(source), dospathnew(copy))) {
      log("cannot copy " + source + " to " + copy, 1);
      return false;
    }
    source = copy;
    filtered = true;
  }
  {
    FrontTorvik t;
    t.parsize = bp_.sizenego;
    t.parecmd = true;
    t.smtp = bp_.uusmtp;
    t.uparcer_smtp = t.uparcer_news = bp_.uparcer;
    t.makeqp = mimeqp;
    t.rfc1522 = rfc1522;
    t.mailuser = t.newsuser = t.fileuser = bp_.username;
    t.source = source;
    t.dest = target;
    t._from = bp_.pointname;
    t._to = bp_.boxname;
    readuu();
    t.uunumber = uunumber_;
    makemimetypcfg();
    t.ztou();
    uunumber_ = t.uunumber;
    commandfile_ = t.commandfilename();
    writeuu();
    recordjobs();
    if (const int64_t left = t.messagesleft(); left > 0) {
      forbufferheaders(source, true, [&](const THeader& hd) { notqueued_.push_back(hd.msgid); });
      log(std::to_string(left) + " messages found no job number, they stay unsent", 1);
      trfehler1(738, std::to_string(left), 30);
    }
  }
  if (filtered) _era(source);
  return true;
}

bool UucpCall::processincomingfiles()
{
  const std::string mask = withsepa(diskpoll_ ? bp_.sysopinp : spool_) + "X-*";
  // One left by a call that did not get to its import holds nothing that
  // is not still in the spool: the spool files go only once the messages
  // made from them are in the base (or in a batch that waits for its
  // import, netcall/inbound.h).
  if (existf(received_)) {
    log(received_ + " is left from an earlier netcall; the spool is converted anew", 2);
    _era(received_);
  }
  {
    FrontTorvik t;
    t.downarcers[compress_gzip] = bp_.ungzipper;
    t.downarcers[compress_bzip2] = bp_.unbzipper;
    t.downarcers[compress_compress] = bp_.downarcer;
    t.downarcers[compress_freeze] = bp_.unfreezer;
    t.ownsite = bp_.pointname + bp_._domain;
    t.source = mask;
    t.dest = received_;
    t.nocharsetrecode = !bp_.torvikcharsetrecode;
    t.utoz();
    for (const std::string& f : t.consumed()) deletespoolfiles_.push_back(f);
  }
  if (existf(received_)) {
    if (_filesize(dospath(received_)) > 0)
      incomingfiles_.push_back(received_);
    else
      _era(received_);
  }
  return true;
}

}  // namespace

uint16_t readuunumber(const std::string& fn)
{
  std::ifstream in(dospath(fn), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() < 2) return 1;
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  line = trim(line);
  if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) return 0;
  if (line.size() > 5) return 65535;
  return static_cast<uint16_t>(std::min(std::stol(line), 65535L));
}

bool writeuunumber(const std::string& fn, uint16_t n)
{
  return replacelines(fn, {std::to_string(n)}, 0644);
}

std::string uucpconnectstring(const BoxRec& bp)
{
  if (bp.conn_mode == 2) return "RAWIP " + bp.conn_ip + ":" + std::to_string(bp.conn_port);
  if (bp.conn_mode == 3) return "TELNET " + bp.conn_ip + ":" + std::to_string(bp.conn_port);
  const std::size_t port = bp.bport >= 1 && bp.bport <= comn.size() ? bp.bport - 1u : 0;
  return comn[port].mcomminit;
}

int uucpnetcall(const std::string& boxname, BoxRec* bp, const std::string& boxfile, const std::string& ppfile,
                bool diskpoll, const std::string& logfile, std::vector<std::string>& incomingfiles,
                std::vector<std::string>& deletespoolfiles)
{
  tohome();
  UucpCall call(boxname, *bp, boxfile, ppfile, diskpoll, logfile, incomingfiles, deletespoolfiles);
  return call.run();
}

void installuucpfrontend()
{
  registerfrontend(nt_uucp, [](FrontEndCall& c) {
    return uucpnetcall(c.box, c.boxpar, c.bfile, c.ppfile, c.diskpoll, c.logfile, c.incomingfiles,
                       c.deletespoolfiles);
  });
}

}  // namespace dunrik
