// The general settings and the interface settings.
#include <algorithm>
#include <string>
#include <vector>

#include "app/appscreen.h"
#include "app/dbhandles.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "config/settings/settingschecks.h"
#include "config/settings/settingsdialogs.h"
#include "config/settings/settingsframe.h"
#include "config/upcalls.h"
#include "ui/maske.h"
#include "ui/mouse.h"

namespace dunrik {

using namespace settings;

// The admission mode is edited as a text and mapped back to its number afterwards; the other
// fields are bound to their settings. Two of those settings have a second variable, which is
// brought up to date only when the form ends with a change.
void options()
{
  const std::vector<std::string> admission = pagelines(108, 0, 3);
  std::string aufnahme = aufnahme_string();
  opendialog(56, 20, getres2(250, 1));
  // The allowed range begins at 32, so blanks are legal in the quote characters; that is why
  // trimming is switched off for this field.
  maddstring(3, 2, getres2(250, 2), quotechar, 5, 5, range(32, 126));
  mnotrim();
  mset3proc(testqc);
  mhnr(210);
  maddint(3, 3, getres2(250, 3), quotebreak, 3, 5, 40, 119);
  maddstring(3, 5, getres2(250, 4), aufnahme, fits(admission, 7), fits(admission, 7), "");
  choices(admission);
  maddint(3, 6, getres2(250, 23), neuusergruppe, 4, 2, 1, 99);
  mhnr(8068);
  maddbool(32, 2, getres2(250, 10), askquit);
  mhnr(214);
  maddstring(3, 8, getres2(250, 12), archivbretter, 35, 80, ">");
  msetvfunc(testbrett);
  mhnr(217);
  maddbool(3, 10, getres2(250, 13), archivloesch);
  maddbool(3, 11, getres2(250, 24), archivtext);
  mhnr(8070);
  maddbool(3, 12, getres2(250, 14), newbrettende);
  mhnr(219);
  maddbool(3, 13, getres2(250, 15), userboxname);
  maddbool(3, 14, getres2(250, 19), brettkomm);
  maddbool(3, 15, getres2(250, 20), newuseribm);
  maddbool(3, 16, getres2(250, 22), _usersortbox);
  maddbool(3, 17, getres2(250, 21), otherquotechars);
  // No drive letters here: the label names the disk of the program directory.
  const std::string minmbtext = getres2(250, 16);
  maddint(3, 19, minmbtext, minmb, 5, 3, 1, 999);
  // The column is worked out from the label's length, so the unit stays behind the number whatever
  // the text resource holds. The 11 covers the start column 3, the field width 5 and the gaps: a
  // label of 20 characters puts the unit at column 31.
  unitlabel(static_cast<std::int32_t>(minmbtext.size()) + 11, 19, getres2(250, 17));
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    const int i = choiceindex(admission, aufnahme);
    // Index 2 and a text that is not in the list both end as 2. Without this, a negative index
    // would be cast to a large unsigned value.
    useraufnahme = static_cast<std::uint8_t>(i == 0 || i == 1 || i == 3 ? i : 2);
    // The form works on _usersortbox and otherquotechars; these copies hand the accepted values to
    // the variables beside them, which would otherwise keep the old state.
    usersortbox = _usersortbox;
    otherqcback = otherquotechars;
  }
  closedialog(end);
}

// Four settings are edited as texts and converted back after a change. The mouse settings are then
// applied at once, in an order that lets the switching on or off see the new speed and button
// setting.
void ui_options()
{
  const std::vector<std::string> readmodes = pagelines(251, 5, 8);
  const std::vector<std::string> extracttypes = pagelines(251, 0, 3);
  const std::vector<std::string> speeds = pagelines(251, 10, 12);
  const std::vector<std::string> savemodes = pagelines(251, 40, 42);
  auto textof = [](const std::vector<std::string>& list, int n) {
    // Keeps a stored number outside the list from reading past it: with four entries, 9 shows the
    // last one.
    return list[static_cast<std::size_t>(std::clamp<int>(n, 0, static_cast<int>(list.size()) - 1))];
  };
  std::string readmode = textof(readmodes, defreadmode);
  std::string extracttype = textof(extracttypes, defextrakttyp);
  std::string savemode = textof(savemodes, savetype);
  // The limits are those of kSpeeds below, so the three stored speeds survive a round trip: 11, 7
  // and 4 show entries 0, 1 and 2. Values in between are rounded down: 9 shows entry 1 and is
  // stored as 7 once anything in the dialog changes.
  std::string speed = speeds[mausdblclck >= 11 ? 0 : mausdblclck >= 7 ? 1 : 2];
  // _maus is edited by the form itself, so the state before it must be remembered to find out
  // whether the mouse has to be started or stopped.
  const bool mouse = _maus;
  opendialog(66, 12, getres2(251, 15));
  maddbool(3, 2, getres2(251, 16), aamsg);
  mhnr(550);
  maddbool(3, 3, getres2(251, 17), aabrett);
  maddbool(3, 4, getres2(251, 18), aauser);
  maddstring(3, 6, getres2(251, 19), readmode, 14, fits(readmodes, 11), "");
  choices(readmodes);
  mhnr(554);
  maddstring(3, 7, getres2(251, 20), extracttype, 14, fits(extracttypes, 14), "");
  choices(extracttypes);
  maddstring(3, 8, getres2(251, 26), savemode, 14, fits(savemodes, 14), "");
  choices(savemodes);
  mhnr(586);
  maddbool(3, 10, getres2(251, 25), leaveconfig);
  mhnr(585);
  maddbool(3, 11, getres2(251, 27), msgbeep);
  mhnr(587);
  maddbool(39, 2, getres2(251, 21), _maus);
  mhnr(556);
  maddbool(39, 3, getres2(251, 22), swapmauskeys);
  maddbool(39, 4, getres2(251, 23), mausshinit);
  maddstring(39, 6, getres2(251, 24), speed, 9, fits(speeds, 9), "<");
  choices(speeds);
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    defreadmode = std::max(choiceindex(readmodes, readmode), 0);
    defextrakttyp = static_cast<std::uint8_t>(std::max(choiceindex(extracttypes, extracttype), 0));
    savetype = static_cast<std::uint8_t>(std::max(choiceindex(savemodes, savemode), 0));
    static constexpr std::uint8_t kSpeeds[3] = {11, 7, 4};
    // The index stays within the three entries: choices come from speeds, which has as many texts,
    // and an unknown text falls back to entry 0.
    mausdblclck = kSpeeds[std::max(choiceindex(speeds, speed), 0)];
    maus_setdblspeed(mausdblclck);
    mausswapped = swapmauskeys;
    // Starting or stopping happens only when the switch itself differs; a change to another field
    // leaves the running mouse as it is.
    if (_maus != mouse) {
      if (_maus) {
        mausinit();
        dw_maus_an(620, 28);
      } else {
        _maus = true;  // switched off with the setting still on
        dw_maus_aus();
        _maus = false;
      }
    }
    // Called after any change and only here, when _maus has its final value again.
    setmausemu();
    cfgbrowser->autoadvance();
  }
  closedialog(end);
}

}  // namespace dunrik
