// The settings of particular net types and of message handling: private
// mail ciphers, Fido, the net-type options, size limits, charges and PGP.
#include <random>
#include <string>
#include <vector>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/dbhandles.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/servers/servernames.h"
#include "config/settings/netchecks.h"
#include "config/settings/settingsdialogs.h"
#include "config/settings/settingsframe.h"
#include "config/upcalls.h"
#include "msgbase/bezugrebuild.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

using namespace settings;

namespace {

// Separates the entries of a selection list that is handed to mappsel as one string; it must not
// occur inside an entry.
const char kSel = '\xF9';

// Looks at the first character only and ignores case; an empty text counts as no.
bool isyes(const std::string& s) { return !s.empty() && upcase437(s[0]) == upcase437(yesno[0]); }

// A warning with lines of page 253 (row of each) and the button row at
// buttonrow; true when the first button is chosen.
bool confirmwarning(std::int32_t height, const std::vector<std::pair<int, int>>& lines, std::int32_t buttonrow)
{
  // msgbox fills in x and y; the text and button rows are counted from there.
  std::int32_t x = 0, y = 0;
  boxes::msgbox(69, height, getres2(253, 5), x, y);
  for (const auto& [line, row] : lines) mwrt(x + 3, y + row, getres2(253, line));
  errsound();
  errsound();
  taste k;
  // Only the first button confirms. Any other answer, whatever it stands for, makes the result
  // false, so the caller refuses the switch.
  const std::int32_t answer = readbutton(x + 3, y + buttonrow, 2, getres2(253, 8), 2, true, k);
  closebox();
  return answer == 1;
}

// A switch that warns when turned on while its value at the dialog's
// start (remembered, until confirmed) is off.
testfunc warnonswitch(bool& remembered, std::function<bool()> confirm)
{
  // The returned routine keeps a reference to remembered, so the caller's variable has to outlive
  // the form; confirm is moved into the routine and needs no such care.
  return [&remembered, confirm = std::move(confirm)](std::string& s) {
    // No question when the switch goes off, or when it was on at the start or has been confirmed
    // already. After one confirmation the user can turn it off and on again in the same dialog
    // without a second warning.
    if (!isyes(s) || remembered) return true;
    if (confirm()) {
      remembered = true;
      return true;
    }
    // Puts the field back to no before refusing, so a declined warning does not leave yes standing
    // in it.
    s = std::string(1, yesno[1]);
    return false;
  };
}

}  // namespace

std::string sname(int n)
{
  static const char* const kNames[6] = {"Z-Netz", "Fido", "RFC", "MausTausch", "MagicNET", "QM/GS"};
  // Counts from 1: 2 gives "Fido". A number outside 1 to 6 gives an empty name rather than reading
  // past the table.
  return n >= 1 && n <= 6 ? kNames[n - 1] : "";
}

void setvorwahl(std::string& s)
{
  // "69" becomes "49-69", and blanks around it are dropped. A text that already has a "-" is left
  // exactly as typed, and an empty or blank one stays so, as a prefix alone would be no area code.
  if (!trim(s).empty() && s.find('-') == std::string::npos) s = "49-" + trim(s);
}

bool setpgpdialog(std::string& s)
{
  const bool gnupg = trim(s) == "GnuPG";
  // While the number is 0 there is no options field to act on, as when the form is still being
  // built; the call then only accepts the text.
  if (pgpgpgfield > 0) {
    setfieldenable(pgpgpgfield, gnupg);
    setfieldnodisp(pgpgpgfield, !gnupg);
  }
  return true;
}

// Holds a field number only while pgp_options runs its form, and 0 at all other times. The number
// is valid for that one form alone.
std::int32_t pgpgpgfield = 0;

const std::vector<std::string>& gpgencodingpresets()
{
  // Each is an option set GnuPG 2 takes (the old-format preset of the
  // PGP 2 days it refuses).
  static const std::vector<std::string> presets = {"--compress-algo 1 --cipher-algo cast5",
                                                   "--compress-algo 2 --cipher-algo aes256"};
  // The list is built on the first call and lives until the program ends, so callers may keep the
  // reference.
  return presets;
}

void pmcoptions()
{
  HelpPage help(490);
  opendialog(77, 9, getres2(265, 1));
  maddtext(10, 2, getres2(265, 2), col.coldialog);
  // Leaves out 126, 127, 176 to 223 and 255. In code page 437 the block from 176 to 223 holds the
  // shading, line and block characters.
  const std::string chars = charrange(32, 125) + charrange(128, 175) + charrange(224, 254);
  for (int i = 0; i < 3; ++i) {
    // A reference, so that the fields below edit the entry in pmcrypt itself; a copy would be gone
    // after the loop step while the form still used it.
    PmCryptEntry& p = pmcrypt[static_cast<std::size_t>(i)];
    // Every second row, below the column headings: the entries stand at rows 4, 6 and 8.
    const std::int32_t row = 2 * (i + 1) + 2;
    maddtext(3, row, "pmc-" + std::to_string(i + 1), col.coldialog);
    maddstring(10, row, "", p.name, 11, 15, chars);
    maddstring(24, row, "", p.encode, 20, 40, chars);
    maddstring(47, row, "", p.decode, 20, 40, chars);
    maddbool(71, row, "", p.binary);
  }
  closedialog(runform());
}

void fidooptions()
{
  // The dialog asks the question the other way round from the setting: keepvia true shows as no.
  // The value is turned around again when it is stored.
  bool via = !keepvia;
  opendialog(pagewidth(267), 14, getres2(267, 1));
  const std::string digits = "0123456789-,@";
  maddstring(3, 2, getres2(267, 2), intvorwahl, 8, 15, digits);
  mhnr(720);
  maddstring(3, 3, getres2(267, 3), natvorwahl, 8, 10, digits);
  maddstring(3, 4, getres2(267, 4), vorwahl, 8, 15, digits);
  mset3proc(setvorwahl);
  maddbool(3, 6, getres2(267, 7), autodiff);
  mhnr(725);
  maddbool(3, 7, getres2(267, 10), fidodelempty);
  maddbool(3, 8, getres2(267, 12), autotic);
  maddbool(3, 9, getres2(267, 13), keeprequests);
  maddbool(3, 11, getres2(267, 15), via);
  mhnr(718);
  maddstring(3, 13, getres2(267, 9), brettalle, ival(trim(getres2(267, 8))), 20, "");
  msetvfunc(notempty);
  mhnr(729);
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    keepvia = !via;
    // fidoto is a second copy of brettalle and follows it on a change.
    fidoto = brettalle;
  }
  closedialog(end);
}

void netoptions()
{
  // These start as the values of the two switches that carry a warning and become true once it is
  // confirmed. The field routines refer to them, so they must exist until the form has ended.
  bool zcmime = zc_mime, small = smallnames;
  const bool oldchain = ombrelverkettung;
  // The German form has two more groups. Without them the last field is at row 13, with them at
  // row 20, so the height has to grow with any row added below.
  opendialog(57, deutsch ? 21 : 14, getres2(253, 1));
  std::int32_t row = 2;
  // Returns the current row and moves on to the next. heading does not move on, so a heading in
  // column 3 shares its row with the first field of the group in column 14; the single ++row
  // between groups makes the blank line.
  auto yi = [&row] { return row++; };
  auto heading = [&row](const std::string& text) { maddtext(3, row, text, col.coldiahigh); };
  heading(getres2(253, 25));
  maddtext(3, row + 1, getres2(253, 26), col.coldiahigh);
  maddbool(14, yi(), getres2(253, 11), mimeqp);
  mhnr(7988);
  maddbool(14, yi(), getres2(253, 12), rfc1522);
  maddbool(14, yi(), getres2(253, 15), multipartbin);
  maddbool(14, yi(), getres2(253, 16), rfcappendoldsubject);
  mhnr(7991);
  ++row;
  heading("Fido (FTN)");
  maddbool(14, yi(), getres2(253, 17), magics);
  mhnr(8103);
  maddbool(14, yi(), getres2(253, 18), dw_tearline);
  ++row;
  heading(getres2(253, 2));
  maddbool(14, yi(), getres2(253, 10), zc_iso);
  mhnr(790);
  maddbool(14, yi(), getres2(253, 20), zc_mime);
  // Attached to the field added just before. If zc_mime is on already, zcmime is true and no
  // warning appears.
  msetvfunc(warnonswitch(zcmime, [] { return confirmwarning(10, {{21, 2}, {22, 3}, {23, 4}, {7, 6}}, 8); }));
  mhnr(791);
  ++row;
  heading(getres2(253, 4));
  maddbool(14, yi(), getres2(253, 3), smallnames);
  msetvfunc(warnonswitch(small, [] { return confirmwarning(7, {{6, 2}, {7, 3}}, 5); }));
  mhnr(792);
  if (deutsch) {
    ++row;
    heading("Maus");
    // The escapes are code page 437 characters, here those of "Größe". The literal is split after
    // \xE1 because a hex escape takes in all hex digits that follow, and the "e" would become part
    // of it.
    maddbool(14, yi(), "OUTFILE-Gr\x94\xE1" "e begrenzen", maxmaus);
    mhnr(793);
    // Split for the same reason: "c" is a hex digit. In "f\x81r" no split is needed, since "r" is
    // not.
    maddbool(14, yi(), "R\x81" "ckfrage f\x81r Nachrichtenstatus", mauslesebest);
    maddbool(14, yi(), "Bearbeitungsstatus anfordern", mauspsa);
    maddbool(14, yi(), "Bin\x84rnachrichten als \"Attachments\"", mausmpbin);
    mhnr(8102);
    ++row;
    heading("MagicNET");
    // Drawn once and kept, so that label and help number belong together. Whichever label appears,
    // the field edits the same setting.
    const bool other = cfgroutines->random() < 0.05;
    maddbool(14, yi(), other ? std::string("Kommentarverknotung") : getres2(253, 14), ombrelverkettung);
    mhnr(other ? 8101 : 8100);
  }
  const FormEnd end = runform();
  // The rebuild is asked for only when this switch really differs from its old value; other
  // changes in the dialog do not cause it.
  if (end == FormEnd::changed && ombrelverkettung != oldchain) cfgroutines->bezugneuaufbau();
  closedialog(end);
}

void sizeoptions()
{
  // Outside the German version only the first three families of sname are offered; the limits of
  // the others keep their values. The height follows from n: the last row is n + 3.
  const int n = deutsch ? 6 : 3;
  opendialog(38, n + 4, getres2(268, 1));
  maddtext(18, 2, getres2(268, 2), col.coldialog);
  maddtext(29, 2, getres2(268, 3), col.coldialog);
  for (int i = 1; i <= n; ++i) {
    // The families count from 1, the table from 0. The reference makes both number fields edit the
    // table itself.
    auto& limits = pmlimits[static_cast<std::size_t>(i - 1)];
    maddint(3, i + 3, forms(sname(i), 13), limits[0], 6, 6, 0, 999999);
    mhnr(870);
    maddint(28, i + 3, "", limits[1], 6, 6, 0, 999999);
    mhnr(870);
  }
  closedialog(runform());
}

// Opens no dialog; it only raises the flag, and acting on it is left to the code that reads
// menurestart.
void netenable() { menurestart = true; }

void gebuehroptions()
{
  opendialog(pagewidth(1023), 6, getres2(1023, 1));
  maddbool(3, 2, getres2(1023, 5), autofeier);
  mhnr(971);
  maddbool(3, 3, getres2(1023, 4), gebcfos);
  maddstring(3, 5, getres2(1023, 3), waehrung, 5, 5, "");
  mhnr(973);
  closedialog(runform());
}

// Trimmed and raised to upper case first, so " n " also removes the row. Any other text, even an
// empty one, keeps it.
bool pgpsignallrow() { return upper437(trim(getres2(29900, 2))) != "N"; }

void pgp_options()
{
  const bool signall = pgpsignallrow();
  opendialog(pagewidth(271), signall ? 19 : 18, getres2(271, 1));
  std::int32_t row = 2;
  auto yi = [&row] { return row++; };
  maddstring(3, yi(), getres2(271, 2), pgpversion, 5, 5, "");
  mappsel(false, std::string("2.6.x") + kSel + "5.x" + kSel + "6.5.x" + kSel + "GnuPG");
  // Ties the version field to the GnuPG options field at the end of the form, which gets its
  // number only after all fields are added.
  mset1func(setpgpdialog);
  mhnr(1010);
  ++row;
  maddbool(3, yi(), getres2(271, 3), usepgp);
  ++row;
  maddbool(3, yi(), getres2(271, 4), pgpbatchmode);
  maddbool(3, yi(), getres2(271, 5), pgp_waitkey);
  maddbool(3, yi(), getres2(271, 6), pgp_log);
  ++row;
  maddbool(3, yi(), getres2(271, 7), pgp_autopm);
  maddbool(3, yi(), getres2(271, 8), pgp_autoam);
  ++row;
  if (signall) {
    maddbool(3, yi(), getres2(271, 9), pgp_signall);
    ++row;
  }
  maddbool(3, yi(), getres2(271, 14), pgp_mime);
  mhnr(1024);
  ++row;
  maddstring(3, yi(), getres2(271, 10), pgp_userid, 35, 80, "");
  mhnr(1018);
  ++row;
  maddstring(3, yi(), getres2(271, 11), pgp_gpgencodingoptions, 31, 120, "");
  std::string offers;
  // Puts the separator in front of each entry but the first, so the list neither starts nor ends
  // with one.
  for (const std::string& p : gpgencodingpresets()) offers += (offers.empty() ? "" : std::string(1, kSel)) + p;
  mappsel(false, offers);
  // The count of fields so far is the number of the field added last, the GnuPG options. It has to
  // be read before any other field is added and before the form runs, or setpgpdialog would act on
  // the wrong field or on none.
  pgpgpgfield = amaskp->felder;
  closedialog(runform());
  // The number means nothing once the form is closed; with 0, a later call of setpgpdialog leaves
  // other forms alone.
  pgpgpgfield = 0;
}

namespace {
void resetnetsettings()
{
  // The same value as at program start, meaning that no PGP form is open.
  pgpgpgfield = 0;
}
const ResetRegistration netsettingsreset("config/settings/netsettings", resetnetsettings);
}  // namespace

}  // namespace dunrik
