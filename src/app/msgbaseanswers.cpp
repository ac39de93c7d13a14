// The application's answers to the message base (msgbase/upcalls.h): its
// boxes, file dialogs, printer and clipboard, its start-up, and the
// progress lines on the screen.
#include "app/msgbaseanswers.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/filehelpers.h"
#include "app/infoboxes.h"
#include "app/printjob.h"
#include "app/startpassword.h"
#include "base/printer.h"
#include "base/settings.h"
#include "msgbase/schema.h"
#include "msgbase/upcalls.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

// Passes each request on to the program's function of the same purpose. The dunrik:: prefix is
// needed where both share a name: inside the class the plain name would find the member itself.
class AppMsgbaseDialogs final : public MsgbaseDialogs {
 public:
  bool readjn(const std::string& text, bool def) override { return dunrik::readjn(text, def); }
  bool readjnesc(const std::string& text, bool def, bool& brk) override { return dunrik::readjnesc(text, def, brk); }
  int readbutton(const std::string& title, const std::vector<std::string>& lines, const std::string& buttons) override
  {
    // This request carries no default button, so button 1 is given where choose() passes its def.
    return buttonbox(title, lines, buttons, 1);
  }
  int choose(const std::string& title, const std::string& buttons, int def) override
  {
    return buttonbox(title, {}, buttons, def);
  }
  bool readfilename(const std::string& text, std::string& name, bool& useclip) override
  {
    return dunrik::readfilename(text, name, true, useclip);
  }
  bool overwrite(const std::string& name, bool replace, bool& brk) override
  {
    return dunrik::overwrite(name, replace, brk);
  }
  // Clamped before the cast to 16 bits, which would otherwise turn 65536 into 0 and -1 into 65535.
  void wkey(int seconds) override { dunrik::wkey(static_cast<std::uint16_t>(std::clamp(seconds, 0, 65535)), false); }
  void pushhp(int page) override { dunrik::pushhp(static_cast<std::uint16_t>(page)); }
  void pophp() override { dunrik::pophp(); }
  void logerror(const std::string& text) override { dunrik::logerror(text); }
  void writeclipfile(const std::string& fn) override { dunrik::writeclipfile(fn); }
  void setzcftime(const std::string& fn, const std::string& zdate) override { dunrik::setzcftime(fn, zdate); }
  bool initprinter() override
  {
    dunrik::initprinter();
    // The program's initprinter() returns nothing, so success is read from whether the output is
    // open afterwards.
    return lst().isopen();
  }
  void printpage() override { dunrik::printpage(); }
  void printtext(const std::string& text) override
  {
    // Goes straight to the output, past printline(): no left margin or line end is added and
    // printlines does not count it, so no page break follows by itself.
    lst().write(text);
    ioresult();
  }
  void exitprinter() override { dunrik::exitprinter(); }
};

class AppMsgbaseStartup final : public MsgbaseStartup {
 public:
  void initpwsystem() override { dunrik::initpwsystem(); }
  void dw32welcome() override { dunrik::dw32welcome(); }
  std::string readpointname(const std::string& dateiname) override
  {
    BoxRec b;
    readbox(0, dateiname, &b);
    return b.pointname;
  }
  ImportBoxPar importboxpar(const std::string& box) override
  {
    const std::string name = box.empty() ? defaultbox : box;
    const auto row = boxenlookup(fnupper(name));
    // Must run before boxpar is read below, as it loads the parameters of this box. A box without
    // a table row is read with network type 0.
    readboxpar(row ? row->netztyp : 0, name);
    return ImportBoxPar{boxpar->replacedupes, boxpar->replaceown, boxpar->chsysbetr};
  }
};

class AppMsgbaseProgress final : public MsgbaseProgress {
 public:
  void wrt(int x, int y, const std::string& text) override { dunrik::wrt(x, y, text); }
  void idle() override { multi2(); }
  void delay(int ms) override { mdelay(static_cast<std::uint16_t>(ms)); }
  void wherexy(int& x, int& y) override
  {
    x = wherex;
    y = wherey;
  }
  void desprogress(int x, int y, const std::string& text) override
  {
    // wrt() is given no colour, so the attribute has to be set before it.
    attrtxt(col.colmboxhigh);
    dunrik::wrt(x, y, text);
  }
  void savescreen() override
  {
    // The empty slot goes onto the stack first and sichern() then fills it in place.
    saved_.emplace_back();
    sichern(saved_.back());
  }
  void restorescreen() override
  {
    // A restore without a matching save does nothing; back() on an empty vector would be
    // undefined.
    if (saved_.empty()) return;
    holen(saved_.back());
    saved_.pop_back();
  }

 private:
  // Used as a stack, so nested saves are restored in reverse order, the latest first.
  std::vector<std::unique_ptr<SavedScreen>> saved_;
};

// The hooks are given the addresses of these objects, which therefore have static lifetime.
AppMsgbaseDialogs appdialogs;
AppMsgbaseStartup appstartup;
AppMsgbaseProgress appprogress;

}  // namespace

void installappdialogs() { mbdialogs.set(&appdialogs); }

void installappmsgbasehooks()
{
  installappdialogs();
  mbstartup.set(&appstartup);
  mbprogress.set(&appprogress);
}

}  // namespace dunrik
