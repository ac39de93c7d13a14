/*
 * Takes the program from its module starts to its exit code. starttamrix() calls the functions
 * held in startsteps in a fixed order, and the StartSteps constructor binds them to the real
 * routines. runerror ties the ends together: it starts out true, the orderly ends clear it, and
 * the exit handler set by initdwxunit() prints an error line if it is still true. Exceptions that
 * are no orderly end go through writecrashreport() and on to the caller.
 */
#include "app/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/dbhandles.h"
#include "app/files.h"
#include "app/infoboxes.h"
#include "app/language.h"
#include "app/lastmsg.h"
#include "app/toolkit.h"
#include "app/runstate.h"
#include "app/startchecks.h"
#include "app/startpassword.h"
#include "app/upcalls.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "database/dberror.h"
#include "base/fatal.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "dwlib/console.h"
#include "msgbase/handles.h"
#include "msgbase/import.h"
#include "msgbase/initdatabase.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "ui/terminal_session.h"
#include "ui/windows.h"
#include "base/resets.h"

namespace dunrik {

bool runerror = true;
std::uint8_t errlevel = 0;
// Must stay defined above versionset, whose initializer writes to it: objects of one source file
// are initialized in the order of their definition.
std::string verstr;
std::string supportaddress = "support@dunrik.invalid";
std::vector<std::string> startargs;
int startargc = 0;
char** startargv = nullptr;

namespace {

// Joined with kBuild to form verstr, here "0.1.0".
constexpr const char* kRelease = "0.1";
constexpr int kBuild = 0;

// Calls through startsteps, so a replaced step takes effect here too. initdwxunit comes last and
// is the one that registers the exit handler, so a failure in an earlier step ends without its
// report.
void moduleinits()
{
  startsteps.initinoutunit();
  startsteps.initkeysunit();
  startsteps.initresourceunit();
  startsteps.initwindwunit();
  startsteps.initmaskeunit();
  startsteps.initdatabaseunit();
  startsteps.initdw1unit();
  startsteps.initdwxunit();
}

void deletestartfiles()
{
  safedeletefile("NETCALL.ALL");
  safedeletefile("NETCALL.END");
  deltmpfiles("*.$$$");
  // A run killed while a message was written left its text: it becomes
  // the last message.
  if (const int n = recoverstartfiles(); n > 0)
    debuglog("startup", std::to_string(n) + " start texts of messages not sent found", 2);
  // A run killed while a PGP or cipher program worked left plain text in
  // its private directory.
  if (const int n = removestaleprivatetempdirs(); n > 0)
    debuglog("startup", "removed " + std::to_string(n) + " private temporary directories of ended runs", 2);
  if (delviewtmp) {
    erase_mask("TMP-????.*");
    std::error_code ec;
    // The mask is applied to the current directory, so the program moves to temppath for the
    // second pass and then back to ownpath. If the move fails, that pass is skipped.
    std::filesystem::current_path(dospath(temppath), ec);
    if (!ec) erase_mask("TMP-????.*");
    std::filesystem::current_path(dospath(ownpath), ec);
  }
}

void openscreen()
{
  std::string error;
  // stop() does not return, so the lines below can count on an open screen.
  if (!startterminalscreen(error)) stop("no terminal: " + error);
  installappscreenresize();
  cursor(curoff);
}

void closescreen(std::int8_t kind)
{
  // The closing lines belong on the user's terminal, after the full
  // screen is gone.
  stopterminalscreen();
  dosoutput();
  // This is the free function; the step of the same name in startsteps is what leads here.
  exitscreen(kind);
}

void startdatabase()
{
  // The close handler is registered before recoverimport(), so the tables are also closed when the
  // process exits during that recovery. The static makes the registration happen once, however
  // often the database is opened.
  initdatabase();
  // The tables are closed whenever the process ends, also an end that
  // skips the shutdown steps. Chained after the engine's own state exists,
  // so that this runs before that state is torn down.
  static const bool chained = (std::atexit([] {
                                 try {
                                   // An exception must not leave a function run by atexit, as that
                                   // would call std::terminate; it is logged instead.
                                   exitdw1unit();
                                 } catch (const std::exception& e) {
                                   debuglogexception(e);
                                 }
                               }),
                               true);
  (void)chained;
  recoverimport();
}

std::string exitreport(int status)
{
  const std::string text = ioerror(status, "");
  // An empty text from ioerror() is replaced, so the line never ends after the colon.
  return "Fehler: " + (text.empty() ? std::string("<interner Fehler>") : text);
}

// The exit handler as the C library calls it.
void onexit(int status, void*)
{
  // Collected in a string first, so that an orderly end writes nothing at all.
  std::ostringstream out;
  exitdwxunit(status, out);
  if (!out.str().empty()) toolwrite(out.str());
}

// resetstartup() leaves this set: a function given to on_exit cannot be taken back, and a second
// registration would print the report twice.
bool exithandlerset = false;

}  // namespace

StartSteps startsteps;

// Inside the constructor the member names hide the routines of the same name, hence the dunrik::
// prefix. The hooks appstartup, appnetcalls and appconfigdialogs are read when a step runs, not
// when it is bound, so they may be set after this global object is built.
StartSteps::StartSteps()
    : initinoutunit([] { dunrik::initinoutunit(); }),
      initkeysunit([] { dunrik::initkeysunit(); }),
      initresourceunit([] { dunrik::initresourceunit(); }),
      initwindwunit([] { dunrik::initwindwunit(); }),
      initmaskeunit([] { dunrik::initmaskeunit(); }),
      // The database engine keeps no process state to set up.
      initdatabaseunit([] {}),
      initdw1unit([] { dunrik::initdw1unit(); }),
      initdwxunit([] { dunrik::initdwxunit(); }),
      readpar([] {
        // The argc/argv form wins when startargv is set; otherwise the vector startargs is read.
        if (startargv)
          dunrik::readpar(startargc, startargv);
        else
          dunrik::readpar(startargs);
      }),
      loadresource([] { dunrik::loadresource(); }),
      lockhome([] { dunrik::lockhome(); }),
      initvar([] { dunrik::initvar(); }),
      testautostart([] { dunrik::testautostart(); }),
      openscreen([] { dunrik::openscreen(); }),
      defaultcolors([] { dunrik::defaultcolors(); }),
      setcolors([] { dunrik::setcolors(); }),
      readconfig([] { dunrik::readconfig(); }),
      gtest([] { appstartup->gtest(); }),
      test_pfade([] { dunrik::test_pfade(); }),
      readkeydefs([] { appconfigdialogs->readkeydefs(); }),
      readcolors([] { dunrik::readcolors(); }),
      showscreen([] { dunrik::showscreen(); }),
      deletestartfiles([] { dunrik::deletestartfiles(); }),
      testdiskspace([] { dunrik::testdiskspace(); }),
      initdatabase([] {
        // baseopened() is called only after openbaseatstart() has returned, so an exception while
        // opening skips it.
        openbaseatstart(startdatabase);
        appstartup->baseopened();
      }),
      password([] { return dunrik::password(); }),
      exitscreen([](std::int8_t kind) { closescreen(kind); }),
      test_defaultbox([] { dunrik::test_defaultbox(); }),
      readdomainlist([] { dunrik::readdomainlist(); }),
      closedatabases([] {
        // A table that took a failed write (a full disk) keeps its repair
        // mark, and the next start recovers it: no crash at the end.
        try {
          // Table errors stop here so that the shutdown steps after this one still run.
          dunrik::closedatabases();
        } catch (const DbIoError& e) {
          // The error log says so in the user's words.
          debuglog("start", std::string("tables closed, a repair is due: ") + e.what(), 1);
          logerror(getreps2(2900, 1, ioerror(e.code(), e.what())));
          freeres();
        } catch (const DbError& e) {
          // Other table errors go to the debug log only, without a line in the error log.
          debuglog("start", std::string("tables closed, a repair is due: ") + e.what(), 1);
        }
      }),
      betamessage([] { dunrik::betamessage(); }),
      askrta([] { appstartup->askrta(); }),
      test_defaultgruppen([] { dunrik::test_defaultgruppen(); }),
      test_systeme([] { dunrik::test_systeme(); }),
      testtelefon([] { dunrik::testtelefon(telefonnr); }),
      check_date([] { dunrik::check_date(); }),
      initnodelist([] { appstartup->initnodelist(); }),
      showusername([] { dunrik::showusername(); }),
      autosend([] { appstartup->autosend(); }),
      autoexec([](bool startbatch) { appnetcalls->autoexec(startbatch); }),
      automode([] { return appstartup->automode(); }),
      mainwindow([] { appstartup->mainwindow(); }),
      autostop([] { appstartup->autostop(); }),
      delete_tempfiles([] { dunrik::delete_tempfiles(); }),
      set_checkdate([] { dunrik::set_checkdate(); }),
      closenodeindex([] { appstartup->closenodeindex(); }),
      closeresource([] {
        // Several ends of the run share this step, so it has to do nothing when no resource is
        // open.
        if (resisopen()) dunrik::closeresource();
      }),
      tablefailure([](int code, const std::string& what) { endontablefailure(code, what); })
{
}

// Assigns into the existing object, so pointers handed out by steplist() stay valid and lead to
// the fresh steps.
void StartSteps::reset() { *this = StartSteps(); }

// The pointers lead into startsteps itself, so assigning through one replaces the step for the
// next run. password, exitscreen, autoexec, automode and tablefailure are missing because their
// signatures differ from Step. A new plain step has to be entered here by hand.
std::vector<NamedStep> steplist()
{
  StartSteps& s = startsteps;
  return {
      {"initinoutunit", &s.initinoutunit}, {"initkeysunit", &s.initkeysunit},
      {"initresourceunit", &s.initresourceunit}, {"initwindwunit", &s.initwindwunit},
      {"initmaskeunit", &s.initmaskeunit}, {"initdatabaseunit", &s.initdatabaseunit},
      {"initdw1unit", &s.initdw1unit}, {"initdwxunit", &s.initdwxunit},
      {"readpar", &s.readpar}, {"loadresource", &s.loadresource}, {"lockhome", &s.lockhome},
      {"initvar", &s.initvar}, {"testautostart", &s.testautostart},
      {"openscreen", &s.openscreen}, {"defaultcolors", &s.defaultcolors},
      {"setcolors", &s.setcolors}, {"readconfig", &s.readconfig},
      {"gtest", &s.gtest}, {"test_pfade", &s.test_pfade},
      {"readkeydefs", &s.readkeydefs}, {"readcolors", &s.readcolors},
      {"showscreen", &s.showscreen}, {"deletestartfiles", &s.deletestartfiles},
      {"testdiskspace", &s.testdiskspace}, {"initdatabase", &s.initdatabase},
      {"test_defaultbox", &s.test_defaultbox}, {"readdomainlist", &s.readdomainlist},
      {"closedatabases", &s.closedatabases}, {"betamessage", &s.betamessage},
      {"askrta", &s.askrta}, {"test_defaultgruppen", &s.test_defaultgruppen},
      {"test_systeme", &s.test_systeme}, {"testtelefon", &s.testtelefon},
      {"check_date", &s.check_date}, {"initnodelist", &s.initnodelist},
      {"showusername", &s.showusername}, {"autosend", &s.autosend},
      {"mainwindow", &s.mainwindow}, {"autostop", &s.autostop},
      {"delete_tempfiles", &s.delete_tempfiles}, {"set_checkdate", &s.set_checkdate},
      {"closenodeindex", &s.closenodeindex}, {"closeresource", &s.closeresource},
  };
}

// --- the resource file -------------------------------------------------------

void openrememberedresource()
{
  // A resource that is already open is kept, and deutsch stays as it is.
  if (resisopen()) return;
  namespace fs = std::filesystem;
  // With an error code the file system calls report failure instead of throwing; a link that
  // cannot be read leaves exe empty, and the fallbacks beside the program are then skipped.
  std::error_code ec;
  std::string chosen;
  std::ifstream rsp(dospath((fs::path(programdirectory()) / "tamrix.rsp").string()));
  if (rsp && std::getline(rsp, chosen)) {
    while (!chosen.empty() && (chosen.back() == '\r' || chosen.back() == ' ')) chosen.pop_back();
    chosen = dospath(chosen);
  }
  // The choice names a language file beside the program (older choice
  // files a whole path).
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Only the file name of a missing choice is kept: "/old/place/X.RES" is looked for as X.RES in
  // the directory of the executable.
  if (!chosen.empty() && !fs::is_regular_file(chosen, ec) && !exe.empty())
    chosen = dospath((exe.parent_path() / fs::path(chosen).filename()).string());
  // Second fallback, also reached when the choice file is missing or its first line is empty.
  if (chosen.empty() || !fs::is_regular_file(chosen, ec))
    chosen = exe.empty() ? std::string() : dospath((exe.parent_path() / "TAMRIX-D.RES").string());
  if (chosen.empty() || !fs::is_regular_file(chosen, ec)) return;
  openresource(chosen);
  // The third line of the file names its language.
  std::ifstream f(chosen, std::ios::binary);
  std::string line;
  // The body is empty on purpose: each pass overwrites the line, which leaves the third one.
  for (int i = 0; i < 3 && std::getline(f, line); ++i) {
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  deutsch = fnlower(line) == "deutsch";
}

// --- the run ---------------------------------------------------------------

int starttamrix()
{
  StartSteps& s = startsteps;
  // The shared last part of the orderly ends. runerror is cleared after closeresource(), so an
  // exception from that step still counts as an abnormal end.
  auto commonend = [&] {
    s.closeresource();
    runerror = false;
    return static_cast<int>(errlevel);
  };
  try {
    moduleinits();
    s.readpar();
    s.loadresource();
    s.lockhome();
    s.initvar();
    s.testautostart();
    // The screen is not open yet, so this end needs no exitscreen.
    if (quit) return commonend();
    s.openscreen();
    s.defaultcolors();
    s.setcolors();
    s.readconfig();
    if (parg1 || parg2) {
      s.gtest();
      return commonend();
    }
    s.test_pfade();
    s.readkeydefs();
    s.readcolors();
    // Called a second time because readcolors() has run since the first call.
    s.setcolors();
    s.showscreen();
    s.deletestartfiles();
    s.testdiskspace();
    // Has to come before password(), which reads its checksums from the open message table.
    s.initdatabase();
    bool ok = false;
    // Up to three tries, ending at the first success. A password given on the command line is
    // compared again each time with the same result, as no box is shown for it.
    for (int i = 0; i < 3 && !ok; ++i) ok = s.password();
    if (!ok) {
      // The message base is closed by the exit handler of the handles.
      s.exitscreen(2);
      return commonend();
    }
    s.test_defaultbox();
    s.readdomainlist();
    // quit may have been set by the two steps above. The tables are open by now, so from here on
    // an early end closes them before the screen.
    if (quit) {
      s.closedatabases();
      s.exitscreen(0);
      return commonend();
    }
    // With partiming set, this message and askrta are passed over.
    if (!parnobeta && partiming == 0) {
      s.betamessage();
      if (quit) {
        s.closedatabases();
        s.exitscreen(0);
        return commonend();
      }
    }
    if (partiming == 0) s.askrta();
    s.test_defaultgruppen();
    s.test_systeme();
    s.testtelefon();
    s.check_date();
    s.initnodelist();
    startup = false;
    s.showusername();
    s.autosend();
    s.autoexec(true);
    // A true result from automode means the work is done, so the main window is skipped and the
    // shutdown follows directly.
    if (!s.automode()) s.mainwindow();
    s.autostop();
    s.closedatabases();
    // The kind is 0 for a plain end and 1 for a normal end without parnojoke; 2 is used above for
    // a failed password.
    s.exitscreen(parnojoke ? 0 : 1);
    s.delete_tempfiles();
    s.set_checkdate();
    s.closenodeindex();
    return commonend();
  } catch (const DbIoError& e) {
    // A table that could not be written (a full disk) is no crash: the
    // program says why and ends in order. Any other I/O error of a table
    // is reported as the crash it is.
    if (e.code() != 101) {
      writecrashreport(e);
      // Rethrows the same exception with its full type. runerror stays true, so the exit handler
      // reports the end as well.
      throw;
    }
    // The bound routine ends the process itself; the return below serves a replaced step that
    // comes back.
    s.tablefailure(e.code(), e.what());
    return commonend();
  } catch (const std::exception& e) {
    writecrashreport(e);
    throw;
  }
}

// --- module start and exit handler -------------------------------------------

std::string shellrefusal(const std::string& prompt, bool german)
{
  // A prompt shorter than four characters compares as different, so it gives an empty text,
  // meaning no refusal.
  if (prompt.compare(0, 4, "[DW]") != 0) return {};
  // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
  // and the "c" of "ck" is one.
  return german ? "Zur\x81" "ck zu " + dw_dw + " mit EXIT." : "Type EXIT to return to " + dw_dw + ".";
}

void initdwxunit()
{
  const std::string refusal = shellrefusal(getenv("PROMPT"), _deutsch());
  // Tested before the banner and the directories, so a refused start prints only this text and
  // leaves initdirs() undone.
  if (!refusal.empty()) stop(refusal);
  std::ostringstream banner;
  logo(banner);
  toolwrite(banner.str());
  initdirs();
  // Keeps a repeated module start from adding the exit handler and the cleanup again.
  if (!exithandlerset) {
    exithandlerset = true;
    on_exit(onexit, nullptr);
    // A fatal end is an orderly stop: no "Fehler:" line after its own.
    addfatalcleanup([] { runerror = false; });
  }
}

void exitdwxunit(int status, std::ostream& out)
{
  std::error_code ec;
  // The change of directory happens after every kind of end. ownpath is used when shellpath is
  // empty or can no longer be entered.
  if (!shellpath.empty()) std::filesystem::current_path(dospath(shellpath), ec);
  if (shellpath.empty() || ec) std::filesystem::current_path(dospath(ownpath), ec);
  if (!runerror) return;
  out << "\r\n" << exitreport(status) << "\r\n";
}

void orderlyexit(int code)
{
  // Has to come before endprocess(), which may end the process at once; the exit handler then
  // finds the flag already cleared.
  runerror = false;
  appterminal->endprocess(code);
  std::exit(code);  // only when a test's catcher returns
}

void hangupshutdown()
{
  // The closing steps may themselves come to a place that waits for a key and so call this
  // function again. The second call skips them and goes straight to the exit, which prevents an
  // endless recursion.
  static bool running = false;
  if (!running) {
    running = true;
    debuglog("start", "the terminal hung up: shutting down", 1);
    StartSteps& s = startsteps;
    try {
      s.closedatabases();
      s.delete_tempfiles();
    } catch (const std::exception& e) {
      // Logged and not passed on, so that orderlyexit() is reached in any case. If closedatabases
      // throws, delete_tempfiles is skipped.
      debuglogexception(e);
    }
  }
  orderlyexit(1);
}

void stop(const std::string& text)
{
  // The full screen goes first, so that the text appears on the terminal the user returns to.
  stopterminalscreen();
  toolwrite("\r\n" + text + "\r\n");
  orderlyexit(1);
}

std::string buildline()
{
  // In the language chosen once a resource is open (the tools print it
  // after opening theirs); English before that.
  std::string line = resisopen() ? getres2(3300, 5) : std::string("Compiled at %s on %s with Compiler g++ %s for %s");
  // The values go in one after another in the order time, date, compiler version, target, so a
  // translated text must keep its placeholders in that order.
  for (const std::string& v : {std::string(buildtime()), std::string(builddate()), std::string(__VERSION__),
                               std::string(buildtarget())})
    line = reps(line, v);
  return line;
}

// Writes to a stream, so the caller decides where the banner goes; initdwxunit() collects it and
// passes it to toolwrite().
void logo(std::ostream& out)
{
  out << "\r\n"
      << dw_dw << ' ' << verstr << " (Linux) beta\r\n"
      // In the language chosen once a resource is open (the tools open it
      // before they print); English before that.
      << (resisopen() ? getres2(520, 31) : std::string("Mail and news point program")) << "\r\n"
      << (resisopen() ? getres2(520, 32) : std::string("Free software, no warranty")) << "\r\n"
      << "\r\n";
}

// --- crash report ----------------------------------------------------------

std::vector<std::string> crashheader()
{
  return {
      "Last debug logs recorded before crash with " + verstr + " beta" + " Snapshot",
      "If failure is reproduceable, email this file to " + supportaddress + ".",
      "Be sure to delete all passwords that may be contained herein before.",
      std::string(70, '-'),
  };
}

std::vector<std::string> writecrashreport(const std::exception& e)
{
  // Logged before lastlogmessages() is read, so that the exception itself can be among the
  // reported lines.
  debuglogexception(e);
  std::vector<std::string> lines = crashheader();
  for (const std::string& l : lastlogmessages()) lines.push_back(l);
  TextFile f("ERROR.TXT");
  // If the file cannot be created, the report is still returned to the caller.
  if (dwrewrite(f, cmUser)) {
    for (const std::string& l : lines) f.writeln(l);
    f.close();
  }
  ioresult();
  return lines;
}

// Also installs new default steps, which drops any replacements. supportaddress is not touched.
void resetstartup()
{
  runerror = true;
  errlevel = 0;
  verstr = std::string(kRelease) + "." + std::to_string(kBuild);
  startargs.clear();
  startargc = 0;
  startargv = nullptr;
  startsteps.reset();
}

namespace {
// The version string is set before every other module starts.
const bool versionset = [] {
  verstr = std::string(kRelease) + "." + std::to_string(kBuild);
  return true;
}();
}  // namespace

namespace {

// Registers resetstartup() during static initialization, so no other code here has to call it.
const ResetRegistration registeredreset{"app/startup", resetstartup};

}  // namespace

}  // namespace dunrik
