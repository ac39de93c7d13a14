#include "netcall/netcalldriver.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <memory>

#include "app/appscreen.h"
#include "app/boxpar.h"
#include "app/extprog.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boxnettype.h"
#include "msgbase/buffercheck.h"
#include "msgbase/handles.h"
#include "msgbase/import.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/timing.h"
#include "msgbase/viewstate.h"
#include "msgformat/nettype.h"
#include "netcall/inbound.h"
#include "netcall/ncservices.h"
#include "netcall/netfailure.h"
#include "netcall/upcalls.h"
#include "transport/netcalllog.h"
#include "nodelist/nodelistcfg.h"
#include "platform/path.h"
#include "transport/modem.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"

namespace dunrik {

bool netcall_connect = false;
std::string komment;
bool crashgettime = false;

namespace {

const ResetRegistration registeredreset{"netcall/netcalldriver", resetnetcalldriver};

std::map<uint8_t, FrontEnd>& frontends()
{
  static std::map<uint8_t, FrontEnd> table;
  return table;
}

void log(const std::string& text, int level) { debuglog("dwnetcall", text, level); }
const char* tf(bool b) { return b ? "True" : "False"; }

std::string upper(std::string s)
{
  for (char& c : s) c = upcase437(c);
  return s;
}

std::string fill(std::string text, std::initializer_list<std::string> values)
{
  std::size_t from = 0;
  for (const std::string& v : values) {
    const std::size_t p = text.find("%s", from);
    if (p == std::string::npos) break;
    text.replace(p, 2, v);
    from = p + v.size();
  }
  return text;
}

bool served(uint8_t nt)
{
  return ntiszconnect(nt) || ntisfido(nt) || ntrfc(nt);
}

// A net type whose front end is not there yet: said plainly, a failed call.
int notbuilt(FrontEndCall& call, uint8_t nt)
{
  log("no front end for net type " + std::to_string(nt), 2);
  tfehler(fill(getres(730), {ntname(nt), call.box}), 30);
  return fe_failed;
}

bool contains(const std::string& s, const std::string& what) { return upper(s).find(what) != std::string::npos; }

// The first setting of the server that makes a call impossible, empty when
// it is usable.
std::string boxparok(uint8_t nt)
{
  const BoxRec& bp = *boxpar;
  if (bp.sysopmode) {
    if (bp.sysopinp.empty()) return getres2(706, 1);
    if (bp.sysopout.empty()) return getres2(706, 2);
    return {};
  }
  // The program's own client calls only the servers of the Transport topic.
  if (ntisclient(nt) && trim(bp.clientexec) == ownclientcommand() && trim(bp.clientmailinserver).empty() &&
      trim(bp.clientmailoutserver).empty() && trim(bp.clientnewsserver).empty())
    return getres2(706, 5);
  if (ntdirect(nt)) return {};
  if (bp.pointname.empty() || (!ntisfido(nt) && !ntisuucp(nt) && bp.passwort.empty())) return getres2(706, 3);
  if ((!ntisfido(nt) && !ntisuucp(nt)) || !bp.uparcer.empty()) {
    if ((!ntisuucp(nt) && !contains(bp.uparcer, "$UPFILE")) || !contains(bp.uparcer, "$PUFFER"))
      return getres2(706, 4);
  }
  if (!contains(bp.downarcer, "$DOWNFILE")) return getres2(706, 4);
  if ((ntiszconnect(nt) || ntisuucp(nt)) && !existf(bp.script)) return getres2(10700, 8);
  return {};
}

void deletefile(const std::string& fn)
{
  if (existf(fn)) _era(fn);
}

// Posts the report of this call, after any an earlier call could not
// post; one that cannot be posted now (a full disk) is kept for later.
void postreport(const std::string& logfile)
{
  postkeptreports();
  if (!sendnetzanruf(logfile)) keepreport(logfile, boxpar->boxname);
}

// A crash call needs a default Fido server and the nodelist (each missing
// one shows its error).
bool crashtest()
{
  if (deffidobox.empty()) {
    trfehler(2118, 30);
    return false;
  }
  if (!nodelist || !nodelist->fopen) {
    trfehler(2102, 30);
    return false;
  }
  return true;
}

}  // namespace

void registerfrontend(uint8_t nt, FrontEnd fe)
{
  if (fe)
    frontends()[nt] = std::move(fe);
  else
    frontends().erase(nt);
}

bool frontendregistered(uint8_t nt) { return frontends().count(nt) != 0; }

bool netcall(bool performdial, std::string boxname, bool dialonlyonce, bool relogin, bool fidocrash)
{
  log("function Netcall, BoxName:<" + boxname + ">, PerformDial: " + tf(performdial) +
          ", DialOnlyOnce: " + tf(dialonlyonce) + ", FidoCrash: " + tf(fidocrash),
      3);
  bool result = true;
  netcall_connect = false;
  // Nobody may be there to answer a packer, an unpacker or a filter.
  const UnattendedPrograms unattended;

  // The server: for a crash call the default Fido server, else the one
  // named or picked.
  std::string crashboxname;
  if (fidocrash) {
    crashboxname = boxname;
    boxname = deffidobox;
    if (!crashtest()) return result;
  } else if (boxname.empty()) {
    boxname = ncdialogs->pickbox(defaultbox);
    if (boxname.empty()) return result;
  }

  // Its row and settings.
  bool found = false;
  std::string bfile, email, domain;
  uint8_t nt = 0;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper(boxname));
    if (!dbfound()) return;
    found = true;
    bfile = dbreadstr(d, "dateiname");
    email = computeuseraddress(d);
    nt = static_cast<uint8_t>(dbreadint(d, "netztyp"));
    domain = dbreadstr(d, "domain");
    komment = dbreadstr(d, "kommentar");
  });
  if (!found) {
    trfehler1(709, boxname, 60);
    return result;
  }
  const std::string ppfile = bfile + ".PP";
  const std::string eppfile = bfile + ".EPP";
  log("got net type: " + ntname(nt), 3);
  readbox(nt, bfile, boxpar);
  boxpar->_domain = domain;
  log("got server file name: " + bfile, 3);

  // Net types without netcalls.
  if (!served(nt)) {
    tfehler(fill(getres(732), {ntname(nt), boxname}), 60);
    return result;
  }
  // A crash call goes to the address, through the Fido server's settings.
  if (fidocrash) boxpar->boxname = crashboxname;
  // An online call needs its script.
  if (!performdial && !ntonline(nt) && (boxpar->o_script.empty() || !existf(boxpar->o_script))) {
    rfehler(708);
    return result;
  }
  // The outgoing buffers.
  log("testing buffers", 3);
  for (const std::string& fn : {ppfile, eppfile}) {
    int64_t fattaches = 0;
    if (existf(ownpath + fn) && testpuffer(ownpath + fn, false, fattaches) < 0) {
      trfehler1(748, fn, 30);
      return result;
    }
  }
  // No-call windows (not for a relogin, nor for a disk poll).
  if (!relogin && !(performdial && !(boxpar->sysopinp.empty() && boxpar->sysopout.empty()))) {
    const uint8_t i = exclude_time();
    if (i >= 1 && i <= 4) {
      tfehler(fill(getres(701), {boxpar->exclude[i - 1][0], boxpar->exclude[i - 1][1]}), 30);
      return result;
    }
  }
  const int32_t phones = std::min<int32_t>(255, countphonenumbers(boxpar->telefon));
  if (mbase) flushclose();
  log("testing utilities", 3);
  if (dialonlyonce) boxpar->redialmax = phones;
  // The settings the call needs.
  if (performdial) {
    const std::string bad = boxparok(nt);
    if (!bad.empty()) {
      // Named after the server whose settings lack it (a crash call's
      // target is not chosen yet).
      tfehler(boxname + ": " + bad + getres(702), 30);
      return result;
    }
  }

  // The call itself.
  log("saving screen", 3);
  std::unique_ptr<SavedScreen> saved;
  sichern(saved);
  showkeys(0);
  FrontEndCall call;
  call.box = boxname;
  call.boxpar = boxpar;
  call.bfile = bfile;
  call.ppfile = ownpath + ppfile;
  call.email = email;
  call.diskpoll = boxpar->sysopmode;
  call.fidocrash = fidocrash;
  forcerecipient.clear();
  // A call without dialling only checks: it stays a success.
  result = !performdial;
  log("calling appropriate mailer", 3);
  bool posted = false;
  bool failed = false;
  std::string reason;
  InboundJournal journal(bfile, boxname);
  call.journal = &journal;
  try {
    if (performdial) {
      // What earlier calls brought and did not get into the base goes in
      // first.
      recoverinbound();
      call.logfile = tempfile("");
      deletefile(call.logfile);  // the transport creates it
      if (!fidocrash && !existf(call.ppfile)) makefile(call.ppfile);
      inmsgs = 0;
      outmsgs = 0;
      cursor(curoff);
      log("netcall: " + ntname(nt), 3);
      const auto fe = frontends().find(nt);
      const int code = fe == frontends().end() ? notbuilt(call, nt) : fe->second(call);
      posted = true;
      if (!existf(call.logfile)) {
        // A call that had nothing to tell files its report all the same.
        TNetcallLog report;
        report.open(call.logfile);
        report.log('-', formatline(getres2(3300, code == fe_complete ? 3 : 4), {boxname}));
      }
      postreport(call.logfile);
      switch (code) {
        case fe_complete: result = netcall_connect = true; break;
        case fe_sentonly:
        case fe_sendfailed:
        case fe_loginfailed: netcall_connect = true; break;
        case fe_noconnect:
        case fe_failed: break;
        default: result = true;
      }
      if (result && netcallunmark) marked.clear();
      if (existf(call.ppfile) && _filesize(dospath(call.ppfile)) == 0) _era(call.ppfile);
      deletefile(call.logfile);
    }
    std::string names;
    for (const std::string& s : call.incomingfiles) names += (names.empty() ? "" : " ") + s;
    log("Netcall finished. Incoming: " + names, 4);
    // The import of what came in; the received spool files go once their
    // messages are in.
    log("DeleteSpoolFiles.Count: " + std::to_string(call.deletespoolfiles.size()), 4);
    InboundBatch batch;
    batch.buffers = call.incomingfiles;
    batch.consumed = call.consumedfiles;
    batch.spool = call.deletespoolfiles;
    importinbound(journal, *boxpar, batch);
  } catch (const std::exception& e) {
    failed = true;
    reason = failuretext(e);  // in the user's language where it can be
  } catch (...) {
    failed = true;
    reason = "?";
  }
  if (failed) {
    log("netcall failed: " + reason, 1);
    // The log stays on disk; it is posted as the report when that did not
    // happen yet.
    if (!posted) try {
        // With the reason: what ended the call (a full disk while
        // converting what came, say) is read in the report too.
        {
          TNetcallLog report;
          report.open(call.logfile);
          report.log('%', reason);
        }
        postreport(call.logfile);
      } catch (const std::exception& e) {
        log(std::string("report not posted: ") + e.what(), 1);
        keepreport(call.logfile, boxpar->boxname);
      }
    forcerecipient.clear();
    call = FrontEndCall();
    freeres();
    cursor(curoff);
    holen(saved);
    aufbau = true;
    tfehler(fill(getres(731), {boxname}) + reason, 30);
    log("finished netcall", 3);
    return false;
  }
  forcerecipient.clear();
  call.incomingfiles.clear();
  call.consumedfiles.clear();
  call.deletespoolfiles.clear();
  freeres();
  cursor(curoff);
  holen(saved);
  aufbau = true;
  // A call that reached the server is recorded.
  if (netcall_connect && !fidocrash) {
    wrtiming("NETCALL " + boxname);
    aponetnews();
  }
  log("finished netcall", 3);
  return result;
}

void einzelnetcall(std::string boxname)
{
  if (boxname.empty()) boxname = ncdialogs->pickbox(defaultbox);
  if (boxname.empty()) return;
  readboxpar(ntboxnetztyp(boxname), boxname);
  const uint8_t i = exclude_time();
  if (i == 0) {
    netcall(true, boxname, false, false, false);
    return;
  }
  // The minute after the window's end.
  const std::string& end = boxpar->exclude[i - 1][1];
  int h = std::atoi(end.substr(0, 2).c_str()), m = std::atoi(end.substr(3, 2).c_str()) + 1;
  if (m == 60) {
    m = 0;
    ++h;
  }
  if (h == 24) h = 0;
  auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  ncroutines->netcall_at(two(h) + ":" + two(m), boxpar->boxname);
}

void resetnetcalldriver()
{
  frontends().clear();
  netcall_connect = false;
  komment.clear();
  crashgettime = false;
}

}  // namespace dunrik
