/*
 * Supplies the fallback behaviour that lets the frame run without the floors above it. Most
 * methods only hand a short text, some with the caller's argument, to notinforce(), which writes
 * it to the debug log. Where a caller expects an answer, it gets the one that leads to no further
 * work. The seams at the end of the code each start out with one of these null objects.
 */
#include "app/upcalls.h"

#include "base/debug.h"
#include "app/listfile.h"
#include "app/menuframe.h"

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

// Exit code 103 gives 3, and the codes 100 to 110 give 0 to 10. A code above 227 would no longer
// fit the int8_t.
void NullAppBrowser::extlistkeys(int code) { listexit = static_cast<std::int8_t>(code - 100); }

void NullAppBrowser::msgreorgscan(bool, bool, bool& brk)
{
  notinforce("msgreorgscan");
  // Nothing was scanned, so the caller must not take the scan as complete. Without this line brk
  // would keep whatever value the caller had put in it.
  brk = true;
}
void NullAppBrowser::msgreorg() { notinforce("msgreorg"); }
void NullAppBrowser::kalender() { notinforce("kalender"); }
void NullAppBrowser::scsaver() { notinforce("scsaver"); }
void NullAppBrowser::screenshot() { notinforce("screenshot"); }

void NullAppStartup::gtest() { notinforce("gtest"); }
void NullAppStartup::baseopened() { notinforce("baseopened"); }
void NullAppStartup::askrta() { notinforce("askrta"); }
void NullAppStartup::initnodelist() { notinforce("initnodelist"); }
void NullAppStartup::closenodeindex() { notinforce("closenodeindex"); }
void NullAppStartup::autosend() { notinforce("autosend"); }

bool NullAppStartup::automode()
{
  notinforce("automode");
  // False lets the program go on; true would tell the caller to end it.
  return false;
}

void NullAppStartup::autostop() { notinforce("autostop"); }
void NullAppStartup::mainwindow() { menuframe(); }

void NullAppServices::nodelistseek() { notinforce("nodelistseek"); }

void NullAppConfigDialogs::setusername(const std::string& boxanduser) { notinforce("setusername " + boxanduser); }
void NullAppConfigDialogs::get_first_box(dbrec*) { notinforce("get_first_box"); }
void NullAppConfigDialogs::readkeydefs() { notinforce("readkeydefs"); }

// resetunder() finds these seams by the common start of their names, so a new seam here needs the
// same prefix to be reset with them.
Seam<AppEditor> appeditor(nullimpl<NullAppEditor>(), "app/upcalls/appeditor");
Seam<AppNetcalls> appnetcalls(nullimpl<NullAppNetcalls>(), "app/upcalls/appnetcalls");
Seam<AppBrowser> appbrowser(nullimpl<NullAppBrowser>(), "app/upcalls/appbrowser");
Seam<AppConfigDialogs> appconfigdialogs(nullimpl<NullAppConfigDialogs>(), "app/upcalls/appconfigdialogs");
Seam<AppServices> appservices(nullimpl<NullAppServices>(), "app/upcalls/appservices");
Seam<AppStartup> appstartup(nullimpl<NullAppStartup>(), "app/upcalls/appstartup");

}  // namespace dunrik
