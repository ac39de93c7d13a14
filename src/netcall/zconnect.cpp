#include "netcall/zconnect.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "app/boxes.h"
#include "app/extprog.h"
#include "app/files.h"
#include "app/unpack.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/strings.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "msgbase/buffercheck.h"
#include "msgformat/nettype.h"
#include "netcall/consolekeys.h"
#include "netcall/inbound.h"
#include "netcall/loginscript.h"
#include "netcall/mailspool.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "netcall/netfailure.h"
#include "netcall/progresswindow.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "transport/genericmailer.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

constexpr const char* badge = "dwnczconnect";
void log(const std::string& text, int level) { debuglog(badge, text, level); }

std::string barename(const std::string& fn)
{
  const std::size_t p = fn.find_last_of("/\\");
  return p == std::string::npos ? fn : fn.substr(p + 1);
}

std::string joined(const std::vector<std::string>& list)
{
  std::string s;
  for (const std::string& n : list) s += (s.empty() ? "" : " ") + n;
  return s;
}

// A name the program takes from an unpacker's output as it is.
bool plainname(const std::string& n)
{
  if (n.empty() || n == "." || n == ".." || n[0] == '-') return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

// The progress lines of the transfers go to the modem netcall's window.
class ForwardSink : public TProgressOutput {
 public:
  explicit ForwardSink(TNetcall& to) : to_(to) {}
  void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) override
  {
    if (to_.progressoutput) to_.progressoutput->writefmt(cls, format, args);
  }

 private:
  TNetcall& to_;
};

// The ZModem batches on the modem netcall's line, its file lines in the
// netcall log.
class ZcMailer : public TGenericMailer {
 public:
  ZcMailer(TModemNetcall& m, InboundJournal* journal)
      : TGenericMailer(m.commobj(), std::make_unique<ForwardSink>(m)), m_(m), journal_(journal)
  {
    escapepressed = escapefromkeyboard;
  }
  // Each file the box confirmed: first told to onconfirmed, then logged.
  void logtxfile(const std::string& name) override
  {
    if (onconfirmed) onconfirmed(name);
    m_.logtxfile(name);
  }
  std::function<void(const std::string&)> onconfirmed;
  // Each file that arrived whole, before the box hears so.
  void logrxfile(const std::string& name) override
  {
    if (journal_) journal_->received(name);
    m_.logrxfile(name);
  }

 private:
  TModemNetcall& m_;
  InboundJournal* journal_;
};

// Tells why a transfer failed (text line of group 10700 with the
// transfer's own words): progress window, netcall report, ERRORS.LOG.
void transferfailed(TModemNetcall& modem, int line, const std::string& why)
{
  reportlinefailure(modem, formatline(getres2(10700, line), {why.empty() ? std::string("?") : why}));
}

// Runs a command in the program directory; the files it made go to made.
long runtracked(const std::string& cmd, std::vector<std::string>& made)
{
  if (::chdir(dospath(ownpath).c_str()) != 0) log("cannot change to the program directory", 1);
  return shellntracknewfiles(cmd, 500, 1, made);
}

// A fresh empty directory below dir (a Linux path); empty when none could
// be made.
std::string freshdir(const std::string& dir)
{
  std::string tmpl = (fs::path(dir) / "UNPXXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

}  // namespace

void unpackreceived(const std::string& packet, const std::string& dir, const std::string& downarcer,
                    const std::string& puffer, std::vector<std::string>& collected, std::vector<std::string>* consumed,
                    InboundJournal* journal)
{
  const std::string spool = dospath(dir);
  const std::string where = freshdir(spool);
  if (where.empty()) {
    log("no directory to unpack " + packet + " in", 1);
    movetobad(packet);
    return;
  }
  // An archive whose members lead outside is not unpacked.
  bool safe = true;
  if (const int8_t kind = archivekind(packet); kind != 0) {
    std::vector<std::string> members;
    safe = archivemembers(packet, kind, members);
    for (const std::string& m : members) safe = safe && safemembername(m);
  }
  if (!safe) {
    log(packet + ": archive members lead outside, not unpacked", 1);
    const std::string bad = movetobad(packet);
    const std::string line =
        formatline(getres(3601), {barename(dospath(packet)), bad.empty() ? packet : bad});
    logerror(line);
    NetReport::add('%', line);
  } else {
    std::string cmd = downarcer;
    CommandValues values;
    values.putname(cmd, "$DOWNFILE", fs::absolute(dospath(packet)).string(), false);
    values.putname(cmd, "$PUFFER", puffer, false);
    log("chdir to " + where, 4);
    std::vector<std::string> made;
    long el = -1;
    const UnattendedOutput output;
    if (::chdir(where.c_str()) == 0) el = shellntracknewfiles(cmd, 500, 1, made);
    if (el != 0) {
      log("error calling downarcer", 1);
      // The reason goes into the report and the error log: the unpacker's
      // exit code and the last line it wrote (an archive with a password
      // it could not ask for, say).
      const std::string bad = movetobad(packet);
      const std::string line = formatline(getres(3600), {barename(dospath(packet)), static_cast<int64_t>(el),
                                                         visiblecontrols(output.lastline()),
                                                         bad.empty() ? packet : bad});
      logerror(line);
      NetReport::add('%', line);
    } else if (consumed) {
      log("decompressed ok, the archive goes once its messages are kept", 4);
      consumed->push_back(packet);
    } else {
      log("decompressed ok, deleting archive", 4);
      _era(packet);
    }
  }
  std::error_code ec;
  for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code ec2;
    if (!plainname(name) || !fs::is_regular_file(it->symlink_status(ec2))) {
      log("not taken from the packet: " + name, 1);
      continue;
    }
    std::string target = name;
    if (!assignuniquedownloadname(target, dir)) continue;
    if (journal) journal->working(target);
    fs::rename(it->path(), dospath(target), ec2);
    if (ec2) {
      _era(target);
      continue;
    }
    log("FilesToProcess.Add:<" + target + ">", 4);
    collected.push_back(target);
  }
  fs::remove_all(where, ec);
}

void initmodemnetcall(TModemNetcall& m, const BoxRec& bp, const ComRec& port, const std::string& logfile)
{
  m.slogfilename(logfile);
  if (hayescomm) {
    if (!port.minit.empty() && !bp.modeminit.empty())
      m.commandinit = port.minit + "\\\\" + bp.modeminit;
    else if (!port.minit.empty() || !bp.modeminit.empty())
      m.commandinit = port.minit.empty() ? bp.modeminit : port.minit;
    m.commanddial = port.mdial;
    m.phonenumbers = bp.telefon;
  }
  m.maxdialattempts = bp.redialmax;
  m.redialwaittime = bp.redialwait;
  m.timeoutconnectionestablish = bp.connwait;
  m.keysource = uikeysource();
}

bool iscompressedzcpacket(const std::string& name, bool janusplus)
{
  if (!janusplus) return true;
  const std::string n = barename(name);
  const std::size_t dot = n.find('.');
  if (n.size() >= 2 && (n[1] == 'P' || n[1] == 'p') && dot != std::string::npos && dot >= 2) {
    bool digits = true;
    for (std::size_t i = 2; i < dot; ++i) digits = digits && n[i] >= '0' && n[i] <= '9';
    if (digits) return true;
  }
  std::string u = n.substr(0, 7);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == "CALLED.";
}

std::string zerbidblock(const std::string& zerbid)
{
  std::string block = zerbid.substr(0, 4);
  block.resize(4, ' ');
  unsigned sum = 0;
  for (char c : block) sum += static_cast<unsigned char>(c);
  return block + static_cast<char>(sum & 0xff);
}

void sendzerbid(TModemNetcall& modem, const std::string& zerbid)
{
  const std::string block = zerbidblock(zerbid);
  // The identification is a credential of the point: its length only.
  log("Sending identification (" + std::to_string(std::min<std::size_t>(zerbid.size(), 4)) +
          " characters) and checksum",
      3);
  TCommStream* line = modem.commobj();
  line->sendstring(block, false);
  TTimer t;
  t.settimeout(30);
  const TKeySource& keys = modem.keysource;
  bool done = false;
  while (!done && !t.timeout()) {
    if (line->charavail()) {
      const char c = line->getchar();
      if (c == '\x06') {
        done = true;
      } else if (c == '\x15') {
        log("Remote NACKs serial number (not fatal)", 3);
        done = true;
      }
    } else if (keys.keypressed && keys.keypressed()) {
      done = true;  // the key stays for whoever reads next
    } else {
      sleepfor(std::chrono::milliseconds(1));
    }
  }
  if (!done) {
    modem.output(mcError, "Timeout sending serial number");
    modem.log('%', "Timeout sending serial number");
  }
}

void processincomingfiles(std::vector<std::string>& files, const std::string& dir, const std::string& requesteddir,
                          const BoxRec& bp, std::vector<std::string>* consumed, InboundJournal* journal)
{
  int x = 0, y = 0;
  msgbox(40, 5, "", x, y);
  wrt(x + 2, y + 1, getreps2(30003, 1, bp.boxname));
  log("Processing packets: " + joined(files), 4);
  std::vector<std::string> collected;
  for (const std::string& name : files) {
    if (iscompressedzcpacket(name, bp.janusplus)) {
      log(name + " is compressed packet", 4);
      wrt(x + 2, y + 2, getreps2(30003, 2, barename(name)) + std::string(20, ' '));
      unpackreceived(name, dir, bp.downarcer, "PUFFER", collected, consumed, journal);
    } else {
      log(name + " is a requested file", 4);
      // Never over a file of that name: the first free "name.N" then.
      const std::string target = storeunderfreename(dospath(name), dospath(requesteddir));
      if (target.empty())
        log(name + " could not be moved to " + requesteddir + ", it stays", 1);
      else if (barename(target) != barename(dospath(name)))
        log("stored as " + target, 4);
    }
  }
  freeres();
  closebox();
  files = collected;
  log("Files remaining to process: " + joined(files), 4);
  if (::chdir(dospath(ownpath).c_str()) != 0) log("cannot change to the program directory", 1);
}

int zconnectnetcall(const std::string& box, BoxRec* bp, std::string ppfile, bool diskpoll, const std::string& logfile,
                    std::vector<std::string>& incomingfiles, InboundJournal* journal,
                    std::vector<std::string>* consumed)
{
  log(std::string("ZConnectNetcall, netcall starting, Diskpoll:") + (diskpoll ? "True" : "False") + ", ppfile:<" +
          ppfile + ">",
      3);
  int result = fe_noconnect;
  const std::string handed = ppfile;
  if (bp->janusplus && !diskpoll) {
    log("Janus+ transfers are not built", 1);
    trfehler1(714, box, 30);
    return result;
  }
  // What the box took before a call was killed.
  settlesentbuffer(handed, box);
  const bool mail = existf(handed) && _filesize(dospath(handed)) > 0;
  const std::string upfile = diskpoll ? bp->sysopout : "CALLER." + bp->uparcext;
  if (diskpoll && existf(upfile)) {
    // The box has not collected the last upload: the packer would add to
    // it (and replace its buffer). The messages wait for the next poll.
    trfehler1(1203, upfile, 30);
  } else if (!diskpoll && existf(ownpath + upfile)) {
    // Left by a killed call; its messages are in the buffer or were taken.
    log("removing the upload " + upfile + " of an earlier call", 2);
    _era(ownpath + upfile);
  }
  const bool pack = !(diskpoll && existf(upfile));
  const std::string puffer = ownpath + "PUFFER";
  std::vector<std::string> outgoing;
  if (pack) {
    outfilter(ppfile);
    copyfile(dospath(ppfile), dospathnew(puffer));
    log("ZConnectNetcall, UpArcFile:<" + upfile, 4);
    std::string cmd = bp->uparcer;
    long el = 0;
    {
      CommandValues values;
      values.putname(cmd, "$PUFFER", "PUFFER", false);
      values.putname(cmd, "$UPFILE", diskpoll ? dospathnew(upfile) : upfile, false);
      el = runtracked(cmd, outgoing);
    }
    if (el != 0) {
      trfehler(713, 30);
      log("ZConnectNetcall, Loesche:<PUFFER", 4);
      _era(puffer);
      return result;
    }
    log("ZConnectNetcall, Loesche:<PUFFER>", 4);
    _era(puffer);
    // The upload goes by its own name; the copy of the buffer is gone.
    std::erase_if(outgoing, [](const std::string& f) { return !fs::is_regular_file(f); });
    // Messages count as sent only in a file that holds them.
    if (mail && (diskpoll ? !existf(upfile) : outgoing.empty())) {
      trfehler(713, 30);
      return result;
    }
    // Written where the box's program collects it, the upload is handed on.
    if (diskpoll && mail) marksentbuffer(handed);
  }

  if (!diskpoll) {
    const std::size_t port = bp->bport >= 1 && bp->bport <= comn.size() ? bp->bport - 1u : 0;
    TModemNetcall modem(comn[port].mcomminit, std::make_unique<TProgressOutputWindow>(50, 10, "ZConnect mailer", true));
    initmodemnetcall(modem, *bp, comn[port], logfile);
    bool proceed = false;
    try {
      if (modem.connect()) {
        result = fe_loginfailed;
        const int rs = runscript(bp, modem.commobj(), modem.progressoutput.get(), false, bp->script, false, false);
        log("login script result " + std::to_string(rs), 3);
        // A box that hangs up while the script logs in refused the login.
        if (rs == penderror && !modem.commobj()->carrier()) reportlinefailure(modem, loginrefused(box));
        proceed = rs == pendok;
      }
      if (proceed) {
        sendzerbid(modem, bp->zerbid);
        result = fe_sendfailed;
        ZcMailer mailer(modem, journal);
        mailer.sentrecord = zmodemsendrecord();
        // Once the box confirmed every file of the upload, its messages are
        // sent, whatever happens to the rest of the call (a kill included:
        // the next call settles the buffer's "sent" record).
        const std::vector<std::string> upload = outgoing;
        std::set<std::string> confirmed;
        mailer.onconfirmed = [&](const std::string& fn) {
          confirmed.insert(fn);
          if (mail && existf(handed) &&
              std::all_of(upload.begin(), upload.end(), [&](const std::string& f) { return confirmed.count(f); }))
            marksentbuffer(handed);
        };
        proceed = mailer.sendfiles(outgoing);
        if (!proceed) transferfailed(modem, 79, mailer.lastmessage);
      }
    } catch (const ENetcall& e) {
      log(std::string("netcall aborted: ") + e.what(), 1);
      transferfailed(modem, 79, e.what());
      proceed = false;
    }
    _era(ownpath + upfile);
    try {
      if (proceed) {
        result = fe_sentonly;
        ZcMailer mailer(modem, journal);
        proceed = mailer.receivefiles(dospath(ownpath + "SPOOL\\"), incomingfiles);
        if (!proceed) transferfailed(modem, 80, mailer.lastmessage);
      }
    } catch (const ENetcall& e) {
      log(std::string("receiving aborted: ") + e.what(), 1);
      transferfailed(modem, 80, e.what());
      proceed = false;
    }
    modem.disconnect();
    if (proceed) result = fe_complete;
    sleepfor(std::chrono::seconds(2));
  } else {
    result = fe_complete;
    std::vector<std::string> made;
    bool startfailed = false;
    if (!bp->sysopstart.empty() && runtracked(bp->sysopstart, made) != 0) {
      result = fe_sendfailed;
      startfailed = true;
    }
    if (!bp->sysopend.empty()) {
      if (startfailed)
        result = fe_sentonly;
      else
        result = runtracked(bp->sysopend, made) == 0 ? fe_complete : fe_sentonly;
    }
    incomingfiles.clear();
    if (existf(bp->sysopinp)) {
      incomingfiles.push_back(bp->sysopinp);
      if (journal) journal->received(bp->sysopinp);
    }
    // Nothing was handed on this time.
    if (!pack && mail) result = std::max(result, static_cast<int>(fe_sendfailed));
  }

  {
    // What could not be unpacked is told in the call's report.
    const NetReport report(logfile);
    processincomingfiles(incomingfiles, ownpath + "SPOOL\\", ownpath + "FILES\\", *bp, consumed, journal);
  }

  if (result < fe_sendfailed) log("sending upbuffer was successful, clearing", 3);
  // What went lost its buffer's name: its unsent flags are cleared now.
  settlesentbuffer(handed, box);
  if (result < fe_sendfailed && !mail && existf(handed)) _era(handed);
  if (result < fe_sendfailed && ppfile != handed && existf(ppfile)) {
    log("ZConnectNetcall, loesche:<" + ppfile + ">", 4);
    _era(ppfile);
  }
  return result;
}

void installzconnectfrontend()
{
  registerfrontend(nt_zconnect, [](FrontEndCall& c) {
    return zconnectnetcall(c.box, c.boxpar, c.ppfile, c.diskpoll, c.logfile, c.incomingfiles, c.journal,
                           &c.consumedfiles);
  });
  // What a call received and did not get to import.
  registerinboundprocessor(nt_zconnect, [](const BoxRec& bp, std::vector<std::string> received,
                                           InboundJournal& journal, InboundBatch& batch) {
    processincomingfiles(received, ownpath + "SPOOL\\", ownpath + "FILES\\", bp, &batch.consumed, &journal);
    batch.buffers = received;
  });
}

}  // namespace dunrik
