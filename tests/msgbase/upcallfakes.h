// Fakes of the interfaces the message base asks of the layers above
// (msgbase/upcalls.h): one fake per interface, each method answered by a
// function the test sets, else by the null implementation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "msgbase/control.h"
#include "msgbase/upcalls.h"

namespace dunrik {

// The functions of all six interfaces lie side by side in this one struct, which every fake refers
// to. An empty std::function means "not set" and leads to the default answer of the method.
// Reference parameters are handed through, so a test's function can fill results such as a name or
// a break flag.
struct FakeUpcalls {
  // Dialogs.
  std::function<bool(const std::string&, bool)> readjn;
  std::function<bool(const std::string&, bool, bool&)> readjnesc;
  std::function<int(const std::string&, const std::vector<std::string>&, const std::string&)> readbutton;
  std::function<int(const std::string&, const std::string&, int)> choose;
  // Answers Dialogs::readfilename(); the two names differ, so a search for the method's name alone
  // misses it.
  std::function<bool(const std::string&, std::string&, bool&)> readfilenameclip;
  std::function<bool(const std::string&, bool, bool&)> overwrite;
  std::function<void(int)> wkey, pushhp;
  std::function<void()> pophp;
  std::function<void(const std::string&)> logerror, writeclipfile, printtext;
  std::function<void(const std::string&, const std::string&)> setzcftime;
  std::function<bool()> initprinter;
  std::function<void()> printpage, exitprinter;
  // Start-up.
  std::function<void()> initpwsystem, dw32welcome;
  std::function<std::string(const std::string&)> readpointname;
  std::function<ImportBoxPar(const std::string&)> importboxpar;
  // Progress.
  std::function<void(int, int, const std::string&)> progresswrt, desprogress;
  std::function<void()> progressidle, savescreen, restorescreen;
  std::function<void(int)> progressdelay;
  std::function<void(int&, int&)> wherexy;
  // Lists.
  std::function<bool(int)> select;
  std::function<bool(const std::string&, std::string&, bool&)> boardjoindialog;
  std::function<bool(const std::string&, std::string&)> userjoindialog;
  std::function<std::vector<int32_t>()> replytree;
  std::function<void()> closereplytree, listtotop, xaufbau, print_msg;
  std::function<void(const TMimePart&, const std::string&, bool, bool)> extractmultipart;
  // Composer.
  std::function<bool(const SendRequest&)> dosend;
  std::function<void(const std::string&, const SendRequest&)> pgp_sendkey;
  std::function<void(bool)> pgp_importkey;
  std::function<void(THeader&, bool)> pgp_decodemessage;
  std::function<void()> pgp_beginsavekey, pgp_endsavekey;
  // Network services.
  std::function<void(uint16_t, uint16_t, uint16_t)> setfidodefaults;
  std::function<bool()> nodelistopen;
  std::function<void(const std::string&, nodeinfo&, int)> getnodeinfo;
  std::function<void(const std::string&)> mapsreadlist;
  std::function<void(bool)> fs_readlist;
  std::function<bool(const std::string&, int&)> isserver;
  std::function<void()> getsysfile;
};

namespace fakeupcalls_detail {

// Returns from the method around it when the test has set fn, so whatever follows on the line runs
// only when fn is empty. It needs a member f in the class. In void methods the return is valid as
// well, because the function called returns void.
#define DUNRIK_FAKE(fn, ...) \
  if (f.fn) return f.fn(__VA_ARGS__)

// Holds a reference to the shared functions, not a copy: a function set after this object was
// built is used from the next call on. Methods that name NullMsgbaseDialogs fall back to its
// answer; the others have their own default, which for the void ones is to do nothing.
struct Dialogs : NullMsgbaseDialogs {
  FakeUpcalls& f;
  explicit Dialogs(FakeUpcalls& fakes) : f(fakes) {}
  bool readjn(const std::string& t, bool d) override { DUNRIK_FAKE(readjn, t, d); return NullMsgbaseDialogs::readjn(t, d); }
  bool readjnesc(const std::string& t, bool d, bool& b) override
  {
    DUNRIK_FAKE(readjnesc, t, d, b);
    return NullMsgbaseDialogs::readjnesc(t, d, b);
  }
  int readbutton(const std::string& t, const std::vector<std::string>& l, const std::string& b) override
  {
    DUNRIK_FAKE(readbutton, t, l, b);
    return NullMsgbaseDialogs::readbutton(t, l, b);
  }
  int choose(const std::string& t, const std::string& b, int d) override
  {
    DUNRIK_FAKE(choose, t, b, d);
    return NullMsgbaseDialogs::choose(t, b, d);
  }
  bool readfilename(const std::string& t, std::string& n, bool& c) override
  {
    DUNRIK_FAKE(readfilenameclip, t, n, c);
    return NullMsgbaseDialogs::readfilename(t, n, c);
  }
  bool overwrite(const std::string& n, bool r, bool& b) override
  {
    DUNRIK_FAKE(overwrite, n, r, b);
    return NullMsgbaseDialogs::overwrite(n, r, b);
  }
  void wkey(int s) override { DUNRIK_FAKE(wkey, s); }
  void pushhp(int p) override { DUNRIK_FAKE(pushhp, p); }
  void pophp() override { DUNRIK_FAKE(pophp); }
  // A function set by the test replaces the null implementation; the two never both run for one
  // call.
  void logerror(const std::string& t) override { DUNRIK_FAKE(logerror, t); NullMsgbaseDialogs::logerror(t); }
  void writeclipfile(const std::string& n) override { DUNRIK_FAKE(writeclipfile, n); }
  void setzcftime(const std::string& n, const std::string& d) override { DUNRIK_FAKE(setzcftime, n, d); }
  // Without a function the printer counts as not initialised, so a test that wants to print has to
  // set initprinter to return true.
  bool initprinter() override { DUNRIK_FAKE(initprinter); return false; }
  void printpage() override { DUNRIK_FAKE(printpage); }
  void printtext(const std::string& t) override { DUNRIK_FAKE(printtext, t); }
  void exitprinter() override { DUNRIK_FAKE(exitprinter); }
};

// Unset, the two void methods do nothing, and the other two give an empty name and a
// value-initialised ImportBoxPar.
struct Startup : NullMsgbaseStartup {
  FakeUpcalls& f;
  explicit Startup(FakeUpcalls& fakes) : f(fakes) {}
  void initpwsystem() override { DUNRIK_FAKE(initpwsystem); }
  void dw32welcome() override { DUNRIK_FAKE(dw32welcome); }
  std::string readpointname(const std::string& n) override { DUNRIK_FAKE(readpointname, n); return {}; }
  ImportBoxPar importboxpar(const std::string& b) override { DUNRIK_FAKE(importboxpar, b); return {}; }
};

struct Progress : NullMsgbaseProgress {
  FakeUpcalls& f;
  explicit Progress(FakeUpcalls& fakes) : f(fakes) {}
  void wrt(int x, int y, const std::string& t) override { DUNRIK_FAKE(progresswrt, x, y, t); }
  void idle() override { DUNRIK_FAKE(progressidle); }
  void delay(int ms) override { DUNRIK_FAKE(progressdelay, ms); }
  // Both coordinates are results, so with no function set the null implementation is asked instead
  // of simply returning.
  void wherexy(int& x, int& y) override
  {
    DUNRIK_FAKE(wherexy, x, y);
    NullMsgbaseProgress::wherexy(x, y);
  }
  void desprogress(int x, int y, const std::string& t) override { DUNRIK_FAKE(desprogress, x, y, t); }
  void savescreen() override { DUNRIK_FAKE(savescreen); }
  void restorescreen() override { DUNRIK_FAKE(restorescreen); }
};

// Without functions the dialogs answer false and the reply tree is empty; only extractmultipart
// goes on to the null implementation.
struct Lists : NullMsgbaseLists {
  FakeUpcalls& f;
  explicit Lists(FakeUpcalls& fakes) : f(fakes) {}
  bool select(int m) override { DUNRIK_FAKE(select, m); return false; }
  // When unset, t and r keep what the caller put in them; only the false tells it that nothing was
  // chosen.
  bool boardjoindialog(const std::string& o, std::string& t, bool& r) override
  {
    DUNRIK_FAKE(boardjoindialog, o, t, r);
    return false;
  }
  bool userjoindialog(const std::string& o, std::string& t) override { DUNRIK_FAKE(userjoindialog, o, t); return false; }
  std::vector<int32_t> replytree() override { DUNRIK_FAKE(replytree); return {}; }
  void closereplytree() override { DUNRIK_FAKE(closereplytree); }
  void listtotop() override { DUNRIK_FAKE(listtotop); }
  void xaufbau() override { DUNRIK_FAKE(xaufbau); }
  void print_msg() override { DUNRIK_FAKE(print_msg); }
  void extractmultipart(const TMimePart& p, const std::string& n, bool a, bool u) override
  {
    DUNRIK_FAKE(extractmultipart, p, n, a, u);
    NullMsgbaseLists::extractmultipart(p, n, a, u);
  }
};

// Only dosend() has a fallback in the null implementation, as its caller needs a result; the pgp
// methods do nothing when unset.
struct Composer : NullMsgbaseComposer {
  FakeUpcalls& f;
  explicit Composer(FakeUpcalls& fakes) : f(fakes) {}
  bool dosend(const SendRequest& a) override { DUNRIK_FAKE(dosend, a); return NullMsgbaseComposer::dosend(a); }
  void pgp_sendkey(const std::string& r, const SendRequest& g) override { DUNRIK_FAKE(pgp_sendkey, r, g); }
  void pgp_importkey(bool a) override { DUNRIK_FAKE(pgp_importkey, a); }
  void pgp_decodemessage(THeader& h, bool a) override { DUNRIK_FAKE(pgp_decodemessage, h, a); }
  void pgp_beginsavekey() override { DUNRIK_FAKE(pgp_beginsavekey); }
  void pgp_endsavekey() override { DUNRIK_FAKE(pgp_endsavekey); }
};

struct Services : NullMsgbaseNetServices {
  FakeUpcalls& f;
  explicit Services(FakeUpcalls& fakes) : f(fakes) {}
  void setfidodefaults(uint16_t z, uint16_t n, uint16_t o) override
  {
    DUNRIK_FAKE(setfidodefaults, z, n, o);
    NullMsgbaseNetServices::setfidodefaults(z, n, o);
  }
  bool nodelistopen() override { DUNRIK_FAKE(nodelistopen); return false; }
  // With no function set, n is left exactly as the caller passed it.
  void getnodeinfo(const std::string& a, nodeinfo& n, int p) override { DUNRIK_FAKE(getnodeinfo, a, n, p); }
  void mapsreadlist(const std::string& v) override { DUNRIK_FAKE(mapsreadlist, v); }
  void fs_readlist(bool m) override { DUNRIK_FAKE(fs_readlist, m); }
  // The default is false with t untouched, so a test that answers true should also fill t.
  bool isserver(const std::string& b, int& t) override { DUNRIK_FAKE(isserver, b, t); return false; }
  void getsysfile() override { DUNRIK_FAKE(getsysfile); }
};

#undef DUNRIK_FAKE

// fakes must stay the first member: members are built in order and destroyed in reverse, so it
// exists for as long as the six objects that refer to it. A copy of this struct would still refer
// to the fakes of the original.
struct All {
  FakeUpcalls fakes;
  Dialogs dialogs{fakes};
  Startup startup{fakes};
  Progress progress{fakes};
  Lists lists{fakes};
  Composer composer{fakes};
  Services services{fakes};
};

// Built at the first call and kept until the program ends. As the function is inline, all test
// files linked together share the one object, and its addresses stay fixed, which the comparisons
// with current() below rely on.
inline All& all()
{
  static All a;
  return a;
}

}  // namespace fakeupcalls_detail

// Each puts the fake of one interface in force and gives the functions to
// set; a fake that was not in force (the seams were reset) starts again
// with none of its functions set.
inline FakeUpcalls& fakedialogs()
{
  auto& a = fakeupcalls_detail::all();
  // The check has to come before set(), since afterwards the fake would be in force and old
  // functions would never be dropped. A second call within a test finds it in force and keeps
  // them: one can set readfilenameclip in SetUp and add overwrite later.
  if (mbdialogs.current() != &a.dialogs) {
    // The list has to name every function Dialogs uses. One left out would survive into the next
    // test, where its lambda may still refer to a fixture or local variable that is gone.
    a.fakes.readjn = nullptr;
    a.fakes.readjnesc = nullptr;
    a.fakes.readbutton = nullptr;
    a.fakes.choose = nullptr;
    a.fakes.readfilenameclip = nullptr;
    a.fakes.overwrite = nullptr;
    a.fakes.wkey = nullptr;
    a.fakes.pushhp = nullptr;
    a.fakes.pophp = nullptr;
    a.fakes.logerror = nullptr;
    a.fakes.writeclipfile = nullptr;
    a.fakes.printtext = nullptr;
    a.fakes.setzcftime = nullptr;
    a.fakes.initprinter = nullptr;
    a.fakes.printpage = nullptr;
    a.fakes.exitprinter = nullptr;
  }
  mbdialogs.set(&a.dialogs);
  // The struct returned holds the functions of the other interfaces too, but setting one of those
  // here has no effect while its own fake is not in force, and the first call that puts it in
  // force clears it again.
  return a.fakes;
}

// Clears only the four start-up functions, so dialogs or lists already faked by the same test are
// not disturbed.
inline FakeUpcalls& fakestartup()
{
  auto& a = fakeupcalls_detail::all();
  if (mbstartup.current() != &a.startup) {
    a.fakes.initpwsystem = nullptr;
    a.fakes.dw32welcome = nullptr;
    a.fakes.readpointname = nullptr;
    a.fakes.importboxpar = nullptr;
  }
  mbstartup.set(&a.startup);
  return a.fakes;
}

inline FakeUpcalls& fakeprogress()
{
  auto& a = fakeupcalls_detail::all();
  // Old functions are dropped here, at the next request, and not when the seams are reset. Until
  // then they may linger, but are not called through mbprogress, as the fake is no longer in
  // force.
  if (mbprogress.current() != &a.progress) {
    a.fakes.progresswrt = nullptr;
    a.fakes.desprogress = nullptr;
    a.fakes.progressidle = nullptr;
    a.fakes.savescreen = nullptr;
    a.fakes.restorescreen = nullptr;
    a.fakes.progressdelay = nullptr;
    a.fakes.wherexy = nullptr;
  }
  mbprogress.set(&a.progress);
  return a.fakes;
}

inline FakeUpcalls& fakelists()
{
  auto& a = fakeupcalls_detail::all();
  // A new function for Lists needs three entries: the member in FakeUpcalls, the override that
  // uses it, and a line here.
  if (mblists.current() != &a.lists) {
    a.fakes.select = nullptr;
    a.fakes.boardjoindialog = nullptr;
    a.fakes.userjoindialog = nullptr;
    a.fakes.replytree = nullptr;
    a.fakes.closereplytree = nullptr;
    a.fakes.listtotop = nullptr;
    a.fakes.xaufbau = nullptr;
    a.fakes.print_msg = nullptr;
    a.fakes.extractmultipart = nullptr;
  }
  mblists.set(&a.lists);
  return a.fakes;
}

inline FakeUpcalls& fakecomposer()
{
  auto& a = fakeupcalls_detail::all();
  // Covers dosend and the five pgp functions, the whole set that Composer looks at.
  if (mbcomposer.current() != &a.composer) {
    a.fakes.dosend = nullptr;
    a.fakes.pgp_sendkey = nullptr;
    a.fakes.pgp_importkey = nullptr;
    a.fakes.pgp_decodemessage = nullptr;
    a.fakes.pgp_beginsavekey = nullptr;
    a.fakes.pgp_endsavekey = nullptr;
  }
  mbcomposer.set(&a.composer);
  return a.fakes;
}

inline FakeUpcalls& fakeservices()
{
  auto& a = fakeupcalls_detail::all();
  // After a reset this also brings back the null implementation's setfidodefaults(), until the
  // test sets a function of its own.
  if (mbservices.current() != &a.services) {
    a.fakes.setfidodefaults = nullptr;
    a.fakes.nodelistopen = nullptr;
    a.fakes.getnodeinfo = nullptr;
    a.fakes.mapsreadlist = nullptr;
    a.fakes.fs_readlist = nullptr;
    a.fakes.isserver = nullptr;
    a.fakes.getsysfile = nullptr;
  }
  mbservices.set(&a.services);
  return a.fakes;
}

}  // namespace dunrik
