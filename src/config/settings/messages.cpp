// The message settings and the own address data.
#include <string>
#include <vector>

#include "base/appservices.h"
#include "base/datetime.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "config/settings/settingschecks.h"
#include "config/settings/settingsdialogs.h"
#include "config/settings/settingsframe.h"
#include "ui/maske.h"

namespace dunrik {

using namespace settings;

namespace {

// The reply-to-all modes offered, in the order of texts 252/40 to 252/44.
constexpr std::uint8_t kRtaModes[5] = {64, 15, 13, 3, 0};

// Net types whose servers answer to all recipients.
bool rtanettypes()
{
  // One net type with a count above zero is enough. The numbers are used directly as indexes into
  // ntused.
  for (int nt : {2, 40, 41, 50, 51, 52})
    if (ntused[static_cast<std::size_t>(nt)] > 0) return true;
  return false;
}

}  // namespace

void msgoptions()
{
  // Asked once, before the form is built: the result decides whether the reply-to-all row exists,
  // and dy moves the rows below it down by one. The cross-posting limit, for example, is at row 19
  // without it and at row 20 with it.
  const bool rta = rtanettypes();
  const int dy = rta ? 1 : 0;
  std::vector<std::string> rtatexts = pagelines(252, 40, 44);
  std::string rtatext;
  if (rta) {
    // Stays -1 when rtamode is none of the five modes in the table.
    int n = -1;
    for (int i = 0; i < 5; ++i)
      if (kRtaModes[i] == rtamode) n = i;
    // Gives a mode outside the table a text of its own as a sixth entry, index 5, so the dialog
    // can show it without replacing it. With rtamode 7 no entry matches and this text is shown.
    if (n < 0) rtatexts.push_back(getres2(252, 50));
    rtatext = rtatexts[n < 0 ? 5 : static_cast<std::size_t>(n)];
  }
  opendialog(57, 21 + dy, getres2(252, 5));
  const std::string binlabel = getres2(252, 6);
  maddint(3, 2, binlabel, maxbinsave, 6, 5, 0, 99999);
  mhnr(240);
  unitlabel(static_cast<std::int32_t>(binlabel.size()) + 12, 2, getres2(252, 7));
  const std::string hold = getres2(252, 11), userhold = getres2(252, 13), days = getres2(252, 12);
  maddint(3, 4, hold, stdhaltezeit, 4, 4, 0, 9999);
  unitlabel(static_cast<std::int32_t>(hold.size()) + 11, 4, days);
  maddint(3, 5, userhold, stduhaltezeit, 4, 4, 0, 9999);
  unitlabel(static_cast<std::int32_t>(userhold.size()) + 11, 5, days);
  if (rta) {
    maddstring(3, 6, getres2(252, 39), rtatext, 24, fits(rtatexts, 24), "");
    choices(rtatexts);
    mhnr(258);
  }
  maddbool(3, 7 + dy, getres2(252, 14), haltown);
  mhnr(243);
  maddbool(3, 8 + dy, getres2(252, 31), haltownpm);
  maddbool(3, 9 + dy, getres2(252, 15), replaceetime);
  // The routine below is attached before the zone field exists, so it captures this variable by
  // reference and does nothing while it is 0. The variable must live until runform has returned.
  std::int32_t zonefield = 0;
  // The zone counts only when dates are not replaced by 12:00.
  mset1func([&zonefield](std::string& s) {
    if (zonefield > 0) setfieldenable(zonefield, s == std::string(1, yesno[1]));
    return true;
  });
  maddbool(3, 10 + dy, getres2(252, 16), rehochn);
  mhnr(246);
  maddstring(35, 7 + dy, getres2(252, 23), dwtimezonesetting(), 7, 7, ">SW+-0123456789:");
  mappsel(false, "W+1");
  mappsel(false, "S+2");
  msetvfunc(testtimezone);
  // Sets the starting state, which the routine above cannot do as zonefield is still 0. Both this
  // and fieldpos refer to the field just added, so no other field may be added in between.
  if (replaceetime) mdisable();
  zonefield = fieldpos();
  maddbool(3, 12 + dy, getres2(252, 17), saveuvs);
  mhnr(248);
  maddbool(3, 13 + dy, getres2(252, 18), empfbest);
  maddbool(3, 14 + dy, getres2(252, 19), autoarchiv);
  maddbool(3, 15 + dy, getres2(252, 26), defaultnokop);
  maddbool(3, 16 + dy, getres2(252, 29), noarchive);
  mhnr(253);
  maddbool(3, 17 + dy, getres2(252, 30), ignoresupcancel);
  const std::string xpost = getres2(252, 24);
  maddint(3, 19 + dy, xpost, maxcrosspost, 3, 2, 3, 99);
  unitlabel(static_cast<std::int32_t>(xpost.size()) + 9, 19 + dy, getres2(252, 25));
  maddbool(3, 20 + dy, getres2(252, 27), maildelxpost);
  const FormEnd end = runform();
  if (end == FormEnd::changed && rta) {
    const int n = choiceindex(rtatexts, rtatext);
    // Index 5, the text for a mode outside the table, and a text not found leave rtamode alone: a
    // 7 stays 7 unless one of the five is picked, where index 2 stores 13.
    if (n >= 0 && n < 5) rtamode = kRtaModes[n];
  }
  closedialog(end);
}

void adroptions()
{
  // The width comes from a text resource as a number, so it can be changed together with the
  // labels of that language.
  opendialog(ival(trim(getres2(252, 100))), 8, getres2(252, 101));
  maddstring(3, 2, getres2(252, 102), orga, 47, 80, "");
  mhnr(1040);
  maddstring(3, 3, getres2(252, 103), postadresse, 47, 80, "");
  msetvfunc(testpostanschrift);
  maddstring(3, 4, getres2(252, 104), telefonnr, 47, 100, ">VFBQP +-0123456789");
  msetvfunc(testtelefon);
  maddstring(3, 5, getres2(252, 105), wwwhomepage, 47, 90, range(32, 126));
  msetvfunc(testurl);
  maddbool(3, 7, getres2(252, 109), adrpmonly);
  // No value needs converting or passing on, so the form's result goes straight to closedialog.
  closedialog(runform());
}

}  // namespace dunrik
