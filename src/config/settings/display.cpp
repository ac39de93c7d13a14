// The display settings: board list, message list, screen saver and header
// lines, accessibility.
#include <algorithm>
#include <string>
#include <vector>

#include "app/appscreen.h"
#include "app/config.h"
#include "app/startchecks.h"
#include "base/resource.h"
#include "base/settings.h"
#include "config/settings/settingschecks.h"
#include "config/settings/settingsdialogs.h"
#include "config/settings/settingsframe.h"
#include "config/upcalls.h"
#include "editor/parstore.h"
#include "msgbase/viewstate.h"
#include "ui/cursor.h"
#include "ui/fileselector.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/maske.h"

namespace dunrik {

using namespace settings;

namespace {

// The field order letters of the message and user lists, either case.
constexpr const char* kMsgFields = ">FGDAEBfgdaeb";
// Four letters (F, G, A, B) are shared with the message list; H and K stand here where the message
// list has D and E, so the two sets are not interchangeable.
constexpr const char* kUserFields = ">FHGBAKfhgbak";

// The one-letter text that a yes/no field holds: index 0 of yesno is the yes letter, index 1 the
// no letter. The field routines below compare against it because they get the field's text, not a
// bool.
std::string letter(int i) { return std::string(1, yesno[static_cast<std::size_t>(i)]); }

// Clamps n into the list, so a stored setting outside the range still shows a text: with three
// entries, 7 gives the last and -1 the first. The list needs at least one entry, as the upper
// bound would otherwise be -1.
std::string textat(const std::vector<std::string>& list, int n)
{
  return list[static_cast<std::size_t>(std::clamp<int>(n, 0, static_cast<int>(list.size()) - 1))];
}

}  // namespace

// The switches are bound straight to their settings. The two numeric settings are edited as local
// texts, which are turned back into numbers only when the form reports a change.
void brett_config()
{
  const std::vector<std::string> modes = pagelines(258, 1, 3);       // n = 0..2
  const std::vector<std::string> separators = pagelines(258, 21, 23);  // n = 1..3
  std::string mode = textat(modes, brettanzeige);
  // trennkomm counts from 1 while the list counts from 0. A stored 3 shows separators[2], and
  // saving index 2 gives 3 again.
  std::string separator = textat(separators, trennkomm - 1);
  opendialog(pagewidth(258), 10, getres2(258, 5));
  maddbool(3, 2, getres2(258, 6), userslash);
  mhnr(270);
  maddbool(3, 3, getres2(258, 7), trennall);
  // Newsgroup names for all boards imply newsgroup names at all.
  maddbool(3, 4, getres2(258, 9), newsgroupdisp);
  // Anything but yes here is copied to field 4, the switch for all boards. The numbers follow the
  // order in which the fields are added, so a field inserted above these two shifts both numbers.
  mset1func([](std::string& s) {
    if (s != letter(0)) setfield(4, s);
    return true;
  });
  mhnr(273);
  maddbool(3, 5, getres2(258, 11), newsgroupdispall);
  // The opposite direction: anything but no is copied to field 3. As each routine passes on only
  // one of the two values, "names yes, all boards no" remains possible, while "names no, all
  // boards yes" is corrected.
  mset1func([](std::string& s) {
    if (s != letter(1)) setfield(3, s);
    return true;
  });
  mhnr(275);
  maddbool(3, 6, getres2(258, 12), showungelesen);
  maddstring(3, 8, getres2(258, 8), mode, 7, fits(modes, 7), "<");
  choices(modes);
  mhnr(272);
  maddstring(3, 9, getres2(258, 10), separator, 7, fits(separators, 10), "");
  choices(separators);
  mhnr(274);
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    // A text found in none of the choices gives a negative index; max turns it into the first
    // entry, where the cast alone would make a large number of it.
    brettanzeige = static_cast<std::uint8_t>(std::max(choiceindex(modes, mode), 0));
    trennkomm = static_cast<std::uint8_t>(std::max(choiceindex(separators, separator), 0) + 1);
    aufbau = true;
  }
  closedialog(end);
}

void nachrichtenanzeigecfg()
{
  // The position in this list is the stored value of sabsender itself, so the order of texts 259/0
  // to 259/6 must not change without converting the setting.
  const std::vector<std::string> senders = pagelines(259, 0, 6);
  std::string sender = textat(senders, sabsender);
  opendialog(65, 10, getres2(259, 10));
  maddbool(3, 2, getres2(259, 11), showmsgdatum);
  mhnr(840);
  maddstring(35, 2, getres2(259, 12), sender, 11, fits(senders, 11), "");
  choices(senders);
  maddbool(3, 4, getres2(259, 13), baumadresse);
  maddbool(3, 5, getres2(259, 14), showrealnames);
  maddbool(3, 6, getres2(259, 15), showfidoempf);
  maddbool(3, 7, getres2(259, 16), msgnewfirst);
  // The same setting is also offered in accessibilityoptions; letters, length and proposed order
  // have to stay alike in both places.
  maddstring(3, 9, getres2(260, 15), msgfeldtausch, 6, 6, kMsgFields);
  mappsel(false, "FGDAEB");
  mhnr(1032);
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    // Stored before the upcall below, so that whatever it runs already finds the new value.
    sabsender = static_cast<std::uint8_t>(std::max(choiceindex(senders, sender), 0));
    cfgbrowser->komshowadr();
    aufbau = true;
  }
  closedialog(end);
}

void miscanzeigecfg()
{
  // The form edits dispusername directly, so its old value has to be kept here to tell later
  // whether this very switch was changed.
  const bool showname = dispusername;
  opendialog(36, 13, "");
  maddint(3, 2, getres2(260, 1), scrsaver, 5, 5, 0, 10000);
  msetvfunc(scstest);
  mhnr(280);
  maddbool(3, 4, getres2(260, 2), softsaver);
  mhnr(281);
  maddbool(3, 5, getres2(260, 6), blacksaver);
  mhnr(282);
  maddbool(3, 7, getres2(260, 3), ss_passwort);
  mhnr(284);
  maddbool(3, 9, getres2(260, 4), dispusername);
  mhnr(285);
  maddstring(3, 11, getres2(260, 13), mheadercustom[0], 19, 60, "");
  mhnr(286);
  maddstring(3, 12, getres2(260, 14), mheadercustom[1], 19, 60, "");
  mhnr(287);
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    // The form edits scrsaver; the value in scsavetime is a separate copy and has to be brought
    // into line after a change.
    scsavetime = scrsaver;
    if (dispusername != showname) showusername();
    // Takes one trailing colon off each custom header name: "Organization:" becomes
    // "Organization", while "X::" keeps one colon. The test for empty comes first because back()
    // must not be called on an empty string.
    for (std::string& h : mheadercustom)
      if (!h.empty() && h.back() == ':') h.pop_back();
  }
  closedialog(end);
}

void accessibilityoptions()
{
  opendialog(41, 11, getres2(260, 11));
  maddbool(3, 2, getres2(260, 5), auswahlcursor);
  mhnr(1030);
  maddbool(3, 3, getres2(260, 8), blind);
  maddstring(3, 5, getres2(260, 15), msgfeldtausch, 6, 6, kMsgFields);
  mappsel(false, "FGDAEB");
  maddstring(3, 6, getres2(260, 16), usrfeldtausch, 6, 6, kUserFields);
  mappsel(false, "FHGBAK");
  maddbool(3, 8, getres2(260, 10), termbios);
  maddbool(3, 9, getres2(260, 12), tonsignal);
  maddbool(3, 10, getres2(260, 7), soundflash);
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    // The one switch is held in four places: the input masks and the window selection take a
    // cursor kind, mcursor and the editor take the bool. They are set together so that the cursor
    // behaves alike in all of them.
    maskselcursor(auswahlcursor ? curon : curoff);
    setwinselcursor(auswahlcursor ? curon : curoff);
    mcursor = auswahlcursor;
    editor::edselcursor = auswahlcursor;
    aufbau = true;
    // Has to follow the form, since usrfeldtausch may hold a new order by then. It runs after a
    // change to any field of the dialog, not just that one.
    getusrfeldpos();
  }
  closedialog(end);
}

}  // namespace dunrik
