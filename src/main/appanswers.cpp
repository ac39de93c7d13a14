// The program's answers to the application frame (app/upcalls.h): the
// editor, the netcall control, the browser, the configuration dialogs and
// the start-up steps of the floors above, each implemented once where the
// floors meet.
#include "app/extprog.h"
#include "app/upcalls.h"
#include "browser/reader.h"
#include "browser/calendar.h"
#include "browser/reorg.h"
#include "browser/screensaver.h"
#include "browser/view.h"
#include "config/phone/charges.h"
#include "config/listedit/keymacros.h"
#include "config/lists/firstbox.h"
#include "editor/ted.h"
#include "main/install.h"
#include "msgbase/storepack.h"
#include "netcall/autoexec.h"
#include "netcall/automode.h"
#include "netcall/automsg.h"
#include "netcall/inbound.h"
#include "netcall/netcalldriver.h"
#include "netcall/speciallists.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelistupd.h"
#include "nodelist/nodelookup.h"
#include "send/replyall.h"
#include "services/nodebrowser.h"

namespace dunrik {

namespace {

// The members carry the same names as the functions they forward to and hide them inside the
// class; without the namespace in front, a call would find the member itself and recurse.
class ProgramEditor final : public AppEditor {
 public:
  void ted(const std::string& name, bool reedit, std::uint8_t keeplines, bool convert, bool message,
           bool send) override
  {
    editor::ted(name, reedit, keeplines, convert, message, send);
  }
  void edittext() override { editor::edittext(); }
  void notepad() override { editor::notepad(); }
};

class ProgramNetcalls final : public AppNetcalls {
 public:
  void einzelnetcall(const std::string& box) override { dunrik::einzelnetcall(box); }
  // The frame names the server first, the driver wants performdial first. The last three arguments
  // are all bool, so swapping them would still compile.
  void netcall(const std::string& box, bool performdial, bool dialonlyonce, bool relogin, bool fidocrash) override
  {
    dunrik::netcall(performdial, box, dialonlyonce, relogin, fidocrash);
  }
  void autoexec(bool startbatch) override { dunrik::autoexec(startbatch); }
};

// The lister, key and brk go through as references, so what the browser's routines change in them
// reaches the frame's caller.
class ProgramBrowser final : public AppBrowser {
 public:
  void listext(TLister& lister, std::string& key) override { dunrik::listext(lister, key); }
  void extlistkeys(int code) override { dunrik::extlistkeys(code); }
  void msgreorgscan(bool del, bool repair, bool& brk) override { dunrik::msgreorgscan(del, repair, brk); }
  void msgreorg() override { dunrik::msgreorg(); }
  void kalender() override { dunrik::kalender(); }
  void scsaver() override { dunrik::scsaver(); }
  void screenshot() override { dunrik::screenshot(); }
};

class ProgramServices final : public AppServices {
 public:
  void nodelistseek() override { dunrik::nodelistseek(); }
};

class ProgramConfigDialogs final : public AppConfigDialogs {
 public:
  void setusername(const std::string& boxanduser) override { dunrik::setusername(boxanduser); }
  void get_first_box(dbrec* boxen) override { dunrik::get_first_box(boxen); }
  void readkeydefs() override { dunrik::readkeydefs(); }
  // The target has a name of its own, so this call needs no qualification, unlike its neighbours.
  std::string getmacro(const std::string& macro) override { return _getmacro(macro); }
};

class ProgramStartup final : public AppStartup {
 public:
  void gtest() override { dunrik::gtest(); }
  // Both recoveries run each time the frame reports the base as opened, the one for the
  // reorganisation before the one for the pack.
  void baseopened() override
  {
    recoverreorg();
    recoverpack();
  }
  // Also after the server list was edited.
  void askrta() override { send::askrta(true); }
  void initnodelist() override { dunrik::initnodelist(); }
  // Closing the index does not depend on a node list object: nodelist may be null, and only an
  // existing one has its fopen flag cleared to match the closed index.
  void closenodeindex() override
  {
    dunrik::closenodeindex();
    if (nodelist) nodelist->fopen = false;
  }
  // The order matters: the netcall marks are removed first, then leftover received data is brought
  // into the base, and only then does the automatic sending start.
  void autosend() override
  {
    removenetcallmarks();
    // What a netcall the program did not live to finish received goes into
    // the base first.
    {
      // Lives only for this inner block, so it covers recoverinbound() and is gone before
      // autosend() runs.
      const UnattendedPrograms unattended;
      recoverinbound();
    }
    dunrik::autosend();
  }
  bool automode() override { return dunrik::automode(); }
  void autostop() override { dunrik::autostop(); }
  // The browser: the program opens on the board list.
  void mainwindow() override { dunrik::mainwindow(); }
};

// The answer objects hold no data, so one of each serves the whole program. They have static
// storage because installappanswers() hands out their addresses.
ProgramEditor programeditor;
ProgramNetcalls netcalls;
ProgramBrowser browser;
ProgramConfigDialogs configdialogs;
ProgramServices services;
ProgramStartup startup;

}  // namespace

// Pairs each seam of the frame with its object, the same six pairs as in installappanswers(); an
// interface added to one list belongs in the other too.
ScopedAppAnswers::ScopedAppAnswers()
    : editor_(appeditor, programeditor),
      netcalls_(appnetcalls, netcalls),
      browser_(appbrowser, browser),
      configdialogs_(appconfigdialogs, configdialogs),
      services_(appservices, services),
      startup_(appstartup, startup)
{
}

// Called from installprogramhooks() at start-up. Calling it again merely sets the same addresses,
// and nothing in it takes them back.
void installappanswers()
{
  appeditor.set(&programeditor);
  appnetcalls.set(&netcalls);
  appbrowser.set(&browser);
  appconfigdialogs.set(&configdialogs);
  appservices.set(&services);
  appstartup.set(&startup);
}

}  // namespace dunrik
