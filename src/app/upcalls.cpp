#include "app/upcalls.h"

#include "base/debug.h"
#include "app/listfile.h"
#include "base/resets.h"

namespace dunrik {

namespace {

void notinforce(const std::string& what) { debuglog("app", "not in force: " + what, 1); }

}  // namespace

void NullAppEditor::ted(const std::string& name, bool, std::uint8_t, bool, bool, bool) { notinforce("editor on " + name); }

void NullAppEditor::edittext() { notinforce("edittext"); }
void NullAppEditor::notepad() { notinforce("notepad"); }

void NullAppNetcalls::einzelnetcall(const std::string& box) { notinforce("netcall " + box); }
void NullAppNetcalls::netcall(const std::string& box, bool, bool, bool, bool) { notinforce("netcall " + box); }
void NullAppNetcalls::autoexec(bool) { notinforce("autoexec"); }

void NullAppBrowser::extlistkeys(int code) { listexit = static_cast<std::int8_t>(code - 100); }

void NullAppBrowser::msgreorgscan(bool, bool, bool& brk)
{
  notinforce("msgreorgscan");
  brk = true;
}
void NullAppBrowser::msgreorg() { notinforce("msgreorg"); }
void NullAppBrowser::kalender() { notinforce("kalender"); }
void NullAppBrowser::scsaver() { notinforce("scsaver"); }
void NullAppBrowser::screenshot() { notinforce("screenshot"); }

void NullAppServices::nodelistseek() { notinforce("nodelistseek"); }

void NullAppConfigDialogs::setusername(const std::string& boxanduser) { notinforce("setusername " + boxanduser); }
void NullAppConfigDialogs::get_first_box(dbrec*) { notinforce("get_first_box"); }
void NullAppConfigDialogs::readkeydefs() { notinforce("readkeydefs"); }

namespace {

NullAppEditor nulleditor;
NullAppNetcalls nullnetcalls;
NullAppBrowser nullbrowser;
NullAppConfigDialogs nullconfigdialogs;
NullAppServices nullservices;

}  // namespace

Seam<AppEditor> appeditor(nulleditor);
Seam<AppNetcalls> appnetcalls(nullnetcalls);
Seam<AppBrowser> appbrowser(nullbrowser);
Seam<AppConfigDialogs> appconfigdialogs(nullconfigdialogs);
Seam<AppServices> appservices(nullservices);

void resetappupcalls()
{
  appeditor.reset();
  appnetcalls.reset();
  appbrowser.reset();
  appconfigdialogs.reset();
  appservices.reset();
}

namespace {

const ResetRegistration registeredreset{"app/upcalls", resetappupcalls};

}  // namespace

}  // namespace dunrik
