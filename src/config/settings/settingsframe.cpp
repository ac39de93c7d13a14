/*
 * Gives the settings dialogs their common course and the table that finds them by name. A dialog
 * calls opendialog, adds its fields, calls runform, does its follow-ups and passes the result to
 * closedialog. The helpers in between turn resource text into widths, choice lists and labels, and
 * turn a chosen text back into its position.
 */
#include "config/settings/settingsframe.h"

#include <algorithm>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/config.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/settings/settingsdialogs.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/menu.h"

namespace dunrik {

const std::vector<SettingsDialog>& settingsdialogs()
{
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. A dialog missing here cannot be found by name.
  static const std::vector<SettingsDialog> table = {
      {"options", options},
      {"ui_options", ui_options},
      {"msgoptions", msgoptions},
      {"adroptions", adroptions},
      {"netcalloptions", netcalloptions},
      {"listoptions", listoptions},
      {"xlistoptions", xlistoptions},
      {"editoptions", editoptions},
      {"shelloptions", shelloptions},
      {"brett_config", brett_config},
      {"nachrichtenanzeigecfg", nachrichtenanzeigecfg},
      {"miscanzeigecfg", miscanzeigecfg},
      {"accessibilityoptions", accessibilityoptions},
      {"modemconfig", modemconfig},
      {"path_config", path_config},
      {"arcoptions", arcoptions},
      {"druckconfig", druckconfig},
      {"terminaloptions", terminaloptions},
      {"vieweroptions", vieweroptions},
      {"pmcoptions", pmcoptions},
      {"fidooptions", fidooptions},
      {"netoptions", netoptions},
      {"sizeoptions", sizeoptions},
      {"netenable", netenable},
      {"gebuehroptions", gebuehroptions},
      {"pgp_options", pgp_options},
  };
  return table;
}

namespace settings {

void opendialog(std::int32_t width, std::int32_t height, const std::string& title)
{
  std::int32_t x = 0, y = 0;
  dialog(width, height, title, x, y);
}

std::int32_t pagewidth(int page) { return ival(trim(getres2(page, 0))); }

// Leaves the box open whatever the result, so closedialog must follow even after Esc. Esc is
// tested first: a form that was edited and then left with Esc counts as cancelled, not changed.
FormEnd runform()
{
  bool brk = false;
  freeres();
  readmask(brk);
  if (brk) return FormEnd::cancelled;
  return mmodified() ? FormEnd::changed : FormEnd::unchanged;
}

// Saving is triggered while the box is still open. The restart flag is assigned on each close, so
// an accepted form also clears one left by an earlier Esc.
void closedialog(FormEnd end)
{
  if (end == FormEnd::changed) globalmodified();
  enddialog();
  menurestart = end == FormEnd::cancelled;
}

void choices(const std::vector<std::string>& texts)
{
  for (const std::string& t : texts) mappsel(true, t);
}

// With n = 8, a longest text of 11 bytes gives 11, and one of 5 leaves 8.
std::int32_t fits(const std::vector<std::string>& texts, std::int32_t n)
{
  for (const std::string& t : texts) n = std::max(n, static_cast<std::int32_t>(t.size()));
  return n;
}

// The first match wins when texts repeat. Test for -1 before using the result as an index.
int choiceindex(const std::vector<std::string>& texts, const std::string& text)
{
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (upper437(trim(texts[i])) == upper437(trim(text))) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> pagelines(int page, int first, int last)
{
  std::vector<std::string> v;
  for (int i = first; i <= last; ++i) v.push_back(getres2(page, i));
  return v;
}

void unitlabel(std::int32_t x, std::int32_t y, const std::string& text) { maddtext(x, y, text, col.coldialog); }

}  // namespace settings

}  // namespace dunrik
