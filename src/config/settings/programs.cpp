// The netcall, lister, editor and shell settings.
#include <algorithm>
#include <string>
#include <vector>

#include "app/boxes.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/settings/settingschecks.h"
#include "config/settings/settingsdialogs.h"
#include "config/settings/settingsframe.h"
#include "ui/buttons.h"
#include "ui/maske.h"
#include "ui/mouse.h"

namespace dunrik {

using namespace settings;

namespace {

// Switching the Hayes commands off: a warning; true when confirmed.
bool confirmhayesoff()
{
  // Works like confirmwarning in the net settings, but with fixed texts: msgbox fills in x and y,
  // texts 254/9 to 254/11 go to rows 2 to 4 and text 254/12 to row 6.
  std::int32_t x = 0, y = 0;
  boxes::msgbox(71, 10, getres2(254, 8), x, y);
  for (int i = 0; i < 3; ++i) mwrt(x + 3, y + 2 + i, getres2(254, 9 + i));
  mwrt(x + 3, y + 6, getres2(254, 12));
  errsound();
  errsound();
  taste k;
  const std::int32_t answer = readbutton(x + 3, y + 8, 2, getres2(254, 13), 2, true, k);
  closebox();
  // Only the first button agrees to the switch-off; all other answers count as a refusal.
  return answer == 1;
}

}  // namespace

// Apart from the Hayes switch, which can put up a warning, the fields only edit their settings,
// and nothing has to be converted after the form.
void netcalloptions()
{
  bool hayes = hayescomm;  // as the dialog found it, until a confirmed switch-off
  opendialog(59, 10, getres2(254, 1));
  maddbool(3, 2, getres2(254, 2), showlogin);
  mhnr(560);
  maddbool(3, 3, getres2(254, 3), breaklogin);
  maddbool(34, 2, getres2(254, 4), hayescomm);
  // The routine refers to the local hayes, which lives until the form has ended. It asks only when
  // the field is set to no while hayes is still true; a switch that was off from the start brings
  // no warning.
  msetvfunc([&hayes](std::string& s) {
    if (s != std::string(1, yesno[1]) || !hayes) return true;
    if (confirmhayesoff()) {
      // Remembers the consent, so that switching on and off again within this dialog does not ask
      // a second time.
      hayes = false;
      return true;
    }
    // A refused switch-off puts yes back into the field before the value is rejected, so the field
    // shows what still applies.
    s = std::string(1, yesno[0]);
    return false;
  });
  maddbool(3, 5, getres2(254, 6), ndelpuffer);
  mhnr(564);
  maddbool(3, 6, getres2(254, 7), grosswandeln);
  maddbool(3, 7, getres2(254, 14), netcalllogfile);
  maddbool(3, 9, getres2(254, 15), netcallunmark);
  closedialog(runform());
}

void listoptions()
{
  opendialog(pagewidth(255), 16, getres2(255, 1));
  maddbool(3, 2, getres2(255, 4), listvollbild);
  mhnr(232);
  maddbool(3, 3, getres2(255, 14), listuhr);
  mhnr(8062);
  maddbool(3, 4, getres2(255, 5), listwrap);
  mhnr(233);
  maddbool(3, 5, getres2(255, 6), komarrows);
  maddbool(3, 6, getres2(255, 7), listfixedhead);
  maddbool(3, 8, getres2(255, 8), conviso);
  maddbool(3, 9, getres2(255, 15), enable_utf8);
  mhnr(8077);
  maddbool(3, 10, getres2(255, 9), listhighlight);
  mhnr(237);
  maddbool(3, 11, getres2(255, 12), quotecolors);
  mhnr(8060);
  maddbool(3, 13, getres2(255, 10), listscroller);
  mhnr(238);
  maddbool(3, 14, getres2(255, 11), listautoscroll);
  maddbool(3, 16, getres2(255, 13), listendcr);
  mhnr(8061);
  const FormEnd end = runform();
  // listwrapback is a second copy of listwrap. It is renewed only on a change, so leaving the
  // dialog unchanged does not touch it.
  if (end == FormEnd::changed) listwrapback = listwrap;
  closedialog(end);
}

void xlistoptions()
{
  // As with the address data, the dialog's width is a number kept in the text resources.
  opendialog(ival(trim(getres2(255, 20))), 3, getres2(255, 21));
  maddstring(3, 2, getres2(255, 22), varlister, 21, 40, "");
  mhnr(230);
  msetvfunc(unlesskept(varlister, testexecutable));
  closedialog(runform());
}

void editoptions()
{
  const std::vector<std::string> kinds = pagelines(256, 1, 3);
  // exteditor counts from 1. It is clamped before 1 is subtracted, so a stored 0 shows the first
  // kind and a stored 5 the third, and the index never leaves the list.
  std::string kind = kinds[static_cast<std::size_t>(std::clamp<int>(exteditor, 1, 3) - 1)];
  opendialog(pagewidth(256), 13, getres2(256, 5));
  maddstring(3, 2, getres2(256, 6), vareditor, 28, 40, "");
  msetvfunc(unlesskept(vareditor, testexist_st));
  mhnr(300);
  maddstring(3, 4, getres2(256, 8), editorbakext, 3, 3, ">");
  maddstring(3, 6, getres2(256, 14), editcharset, 12, 255, "");
  mappsel(false, getres2(256, 16));
  msetvfunc(testvalidcharset);
  mhnr(308);
  maddstring(3, 8, getres2(256, 9), kind, 18, fits(kinds, 18), "");
  choices(kinds);
  mhnr(303);
  maddbool(3, 10, getres2(256, 10), autocpgd);
  maddbool(3, 11, getres2(256, 12), keepedname);
  mhnr(306);
  maddbool(3, 12, getres2(256, 13), edit25);
  const FormEnd end = runform();
  // The kind is taken from the field on every accept.
  if (end != FormEnd::cancelled) {
    const int n = choiceindex(kinds, kind);
    // Undoes the subtraction above; a text not in the list leaves the setting as it was. An accept
    // without changes also stores the clamped value: a 0 that was shown as the first kind becomes
    // 1.
    if (n >= 0) exteditor = static_cast<std::uint8_t>(n + 1);
  }
  closedialog(end);
}

void shelloptions()
{
  opendialog(pagewidth(257), 8, getres2(257, 1));
  maddbool(3, 2, getres2(257, 2), shell25);
  mhnr(310);
  const std::string envlabel = getres2(257, 3);
  maddint(3, 4, envlabel, envspace, 5, 4, 0, 9999);
  msetvfunc(testenv);
  // The unit is placed by the length of the label: 3 for the start column, 5 for the field and 3
  // for the gaps make the 11. A wider number field needs a larger offset, or the unit would be
  // written over it.
  unitlabel(static_cast<std::int32_t>(envlabel.size()) + 11, 4, getres(13));
  maddbool(3, 6, getres2(257, 4), shellshowpar);
  maddbool(3, 7, getres2(257, 5), shellwaitkey);
  closedialog(runform());
}

}  // namespace dunrik
