// The settings dialogs of the configuration menus: one small form per
// topic, each field bound to the setting's own global (base/settings.h).
// A dialog writes the settings only when its form is accepted; when a
// field changed it then refreshes the working copies other units read,
// runs its follow-ups and hands the change to globalmodified(), which
// saves "DUNRIK.CFG" at once or marks it by the save mode. Esc stores
// nothing; the menu loop opens the menu again after Esc (menurestart).
//
// Each dialog lives for one call; nothing here outlives it. The working
// copies of the browser are refreshed through cfgbrowser (upcalls.h).
#pragma once

#include <string>
#include <vector>

namespace dunrik {


// General, interface, message and address settings.
void options();
void ui_options();
void msgoptions();
void adroptions();
// Netcall, internal and external lister, editor and shell settings.
void netcalloptions();
void listoptions();
void xlistoptions();
void editoptions();
void shelloptions();
// Board list, message list, screen saver and header lines, accessibility.
void brett_config();
void nachrichtenanzeigecfg();
void miscanzeigecfg();
void accessibilityoptions();
// Modem, paths, unpackers, printer, terminal and viewers.
void modemconfig();
void path_config();
void arcoptions();
void druckconfig();
void terminaloptions();
void vieweroptions();
// Private-mail ciphers, Fido, net types, size limits, the menu's restart,
// charges and PGP.
void pmcoptions();
void fidooptions();
void netoptions();
void sizeoptions();
void netenable();
void gebuehroptions();
void pgp_options();

// The dialogs by the name the menu calls them.
struct SettingsDialog {
  const char* name;
  void (*run)();
};
const std::vector<SettingsDialog>& settingsdialogs();

}  // namespace dunrik
