// The modem, path, unpacker, printer, terminal and viewer settings.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/files.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/settings/devicechecks.h"
#include "config/settings/settingschecks.h"
#include "config/settings/settingsdialogs.h"
#include "config/settings/settingsframe.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

using namespace settings;

namespace {

const char kSel = '\xF9';

// Puts the separator between entries only, so the first entry must not be empty, or the one after
// it would follow without a separator.
std::string joined(const std::vector<std::string>& items)
{
  std::string s;
  for (const std::string& i : items) s += (s.empty() ? "" : std::string(1, kSel)) + i;
  return s;
}

// The unpackers of the dialog, in its order.
struct Unpack {
  const char* label;
  // A pointer to member lets one table serve as the form's plan: arcoptions applies it to
  // unpacker, so each field edits its setting directly.
  std::string TUnpacker::*cmd;
  std::vector<std::string> offers;
};
// Entry i becomes form field i + 1 on row 2 + 2 * i; ZIP, entry 6, is field 7 on row 14. The marks
// rely on this order, and the count of 8 is repeated in disparcs and testarc. Each offered command
// holds both placeholders that testarc demands.
const std::array<Unpack, 8> kUnpackers = {{
    {"ARC ", &TUnpacker::unarc,
     {"pkxarc $ARCHIV $DATEI", "pkunpak -e $ARCHIV $DATEI", "arc e $ARCHIV $DATEI", "arce $ARCHIV $DATEI"}},
    {"ARJ ", &TUnpacker::unarj, {"arj e $ARCHIV $DATEI"}},
    {"LZH ", &TUnpacker::unlzh, {"lharc e $ARCHIV $DATEI", "lha e $ARCHIV $DATEI"}},
    {"PAK ", &TUnpacker::unpak, {"pak e $ARCHIV $DATEI"}},
    {"RAR ", &TUnpacker::unrar, {"rar -std e $ARCHIV $DATEI"}},
    {"SQZ ", &TUnpacker::unsqz, {"sqz e $ARCHIV $DATEI"}},
    {"ZIP ", &TUnpacker::unzip, {"pkunzip $ARCHIV $DATEI", "unzip $ARCHIV $DATEI"}},
    {"ZOO ", &TUnpacker::unzoo, {"zoo -e $ARCHIV $DATEI"}},
}};

// The screen row of the unpacker dialog's first line (for the marks): its
// form's row r is screen row arcdialogy + r - 1.
std::int32_t arcdialogy = 0;

// The mark of unpacker field nr (1..8): a check mark when its program is
// there.
void arcmark(std::int32_t nr, const std::string& cmd)
{
  attrtxt(col.coldialog);
  // Field nr stands on form row 2 * nr. With arcdialogy 4, field 3 is on form row 6 and screen row
  // 4 + 6 - 1 = 9. The blank wipes an earlier mark when the program is no longer found.
  mwrt(arcmarkcolumn(screenwidth), arcdialogy + nr * 2 - 1, executableexists(trim(cmd)) ? "\xFB" : " ");
}

// Reads the texts from the running form and not from the settings, so the marks match what is on
// show, including commands not yet stored.
void disparcs()
{
  for (std::int32_t i = 1; i <= 8; ++i) arcmark(i, getfield(i));
}

}  // namespace

// The marks move with a centred dialog by half the extra width: column 64 on 80 columns, 64 + 52 /
// 2 = 90 on 132.
std::int32_t arcmarkcolumn(std::int32_t width) { return 64 + (width - 80) / 2; }

bool formpath(std::string& s)
{
  namespace fs = std::filesystem;
  std::string p = trim(s);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.size() >= 2 && p[1] == ':') p.erase(0, 2);  // a drive letter of a stored DOS path
  // Without its drive letter "C:\MAIL" is absolute, while "C:MAIL" is relative and goes below the
  // program directory. An empty entry becomes the program directory itself.
  fs::path path = p.empty() || p[0] != '/' ? fs::path(dospath(ownpath)) / p : fs::path(p);
  // Normalising works on the text alone, without looking at the disk: "/SPOOL/../TEMP" becomes
  // "/TEMP/". s is changed before the checks, so the field holds the full path even if the user
  // declines to create it.
  s = adddirsepa(path.lexically_normal().string());
  if (ispath(s)) return true;
  if (!readjn(getreps2(262, 1, s), true)) return false;
  std::error_code ec;
  // Creates missing parent directories too. The error_code form reports a failure without
  // throwing, and the ispath after it confirms the result.
  fs::create_directories(dospath(s), ec);
  if (ec || !ispath(s)) {
    rfehler(208);
    return false;
  }
  return true;
}

bool testarc(std::string& s)
{
  // The search runs on the capital copy, but the replacement is made in s at the same positions.
  // This needs upper437 to keep the length; as each placeholder is replaced by one of equal
  // length, later positions stay valid. "arj e $archiv $Datei" becomes "arj e $ARCHIV $DATEI". An
  // empty command fails with error 209.
  const std::string up = upper437(s);
  if (up.find("$ARCHIV") == std::string::npos || up.find("$DATEI") == std::string::npos) {
    rfehler(209);
    return false;
  }
  // The placeholders as the unpack call looks for them.
  for (const char* ph : {"$ARCHIV", "$DATEI"})
    for (std::size_t p = up.find(ph); p != std::string::npos; p = up.find(ph, p + 1))
      s.replace(p, std::char_traits<char>::length(ph), ph);
  // The mark is redrawn just while the unpacker dialog is open, which arcdialogy above 0 shows;
  // arcoptions sets it back to 0 at the end.
  if (amaskp != nullptr && amaskp->felder >= 8 && arcdialogy > 0) arcmark(fieldpos(), s);
  return true;
}

// An empty text passes. Small letters, blanks and path separators are refused.
bool testfilename(std::string& s)
{
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '.' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// port must be 1 to 5, as it indexes comn without a check. An n other than 1 or 2 gives the FOSSIL
// line.
std::string comminitoffer(int port, int n)
{
  const ComRec& c = comn[static_cast<std::size_t>(port - 1)];
  char hex[8];
  std::snprintf(hex, sizeof hex, c.cport < 0x1000 ? "%03x" : "%04x", c.cport);
  switch (n) {
    case 1: return "Serial Port:" + std::to_string(port) + " Speed:115200";
    case 2: return std::string("Serial IO:") + hex + " IRQ:" + std::to_string(c.cirq) + " Speed:115200";
    default: return "Fossil Port:" + std::to_string(port) + " Speed:115200";
  }
}

void modemconfig()
{
  const std::int32_t port = minisel(0, 0, getres2(30001, 1), getres2(30001, 2), 1);
  // Leaving the selection without a valid port opens no dialog, and the range check protects the
  // index into comn.
  if (port <= 0 || port > 5) {
    menurestart = false;
    return;
  }
  // A reference, so the form edits the port's own record and nothing has to be copied back.
  ComRec& c = comn[static_cast<std::size_t>(port - 1)];
  opendialog(pagewidth(261), 15, getreps2(261, 1, std::to_string(port)));
  maddstring(3, 6, getres2(261, 4), c.minit, 32, 200, "");
  mappsel(false, joined({"ATZ", "ATZ\\AT S0=0 Q0 E1 M1 V1 X4 &C1", "ATZ\\ATX3"}));
  mhnr(292);
  maddstring(3, 7, getres2(261, 5), c.mexit, 32, 200, "");
  maddstring(3, 8, getres2(261, 15), c.mdial, 32, 100, "");
  mappsel(false, joined({"ATDT", "ATDP", "ATDT0W", "ATDP0W"}));
  maddstring(3, 9, getres2(261, 19), c.mcomminit, 32, 100, "");
  mappsel(false, joined({comminitoffer(port, 1), comminitoffer(port, 2), comminitoffer(port, 3)}));
  maddbool(3, 11, getres2(261, 16), c.postsperre);
  closedialog(runform());
}

void path_config()
{
  // Runs first, while temppath still has the value it had before this dialog.
  delete_tempfiles();
  opendialog(pagewidth(262), 11, "");
  // The order must match the texts 2 to 6 of resource 262, which label the fields on rows 2 to 10.
  std::string* const paths[5] = {&temppath, &extractpath, &sendpath, &logpath, &filepath};
  // The fields show each directory as the disk has it (slashes only); a
  // stored form takes them so.
  std::string shown[5];
  for (int i = 0; i < 5; ++i) {
    shown[i] = paths[i]->empty() ? std::string() : adddirsepa(shownpath(*paths[i]));
    maddstring(3, 2 + 2 * i, getres2(262, 2 + i), shown[i], 31, 255, "");
    msetvfunc(formpath);
    if (i == 0) mhnr(260);
  }
  const FormEnd end = runform();
  // Only a changed form is copied back, so Esc leaves the stored spelling alone. After a change
  // all five paths take the form shown, including fields that were not edited.
  if (end == FormEnd::changed)
    for (int i = 0; i < 5; ++i) *paths[i] = shown[i];
  closedialog(end);
}

void arcoptions()
{
  std::int32_t x = 0;
  // dialog returns its top row in arcdialogy, which the marks need for their position. The last of
  // the eight fields is on row 2 + 2 * 7 = 16, within the height of 17.
  dialog(53, 17, getres(263), x, arcdialogy);
  for (std::size_t i = 0; i < kUnpackers.size(); ++i) {
    const Unpack& u = kUnpackers[i];
    maddstring(3, 2 + 2 * static_cast<std::int32_t>(i), u.label, unpacker.*u.cmd, 38, 50, "");
    msetvfunc(testarc);
    mappsel(false, joined(u.offers));
  }
  msetuserdisp(disparcs);
  closedialog(runform());
  arcdialogy = 0;
}

void druckconfig()
{
  debuglog("dw2c", "DruckConfig gestartet ", 4);
  const std::vector<std::string> ports = {"LPT1", "LPT2", "LPT3", "LPT4"};
  // A stored port outside 1 to 4 shows as an empty field instead of indexing past the list.
  std::string lpt = drucklpt >= 1 && drucklpt <= 4 ? ports[static_cast<std::size_t>(drucklpt - 1)] : "";
  debuglog("dw2c", "lpt = " + lpt, 4);
  opendialog(pagewidth(264), 13, getres2(264, 1));
  maddstring(3, 2, getres2(264, 2), lpt, 4, 4, ">");
  choices(ports);
  mhnr(470);
  maddint(31, 2, getres2(264, 3), druckformlen, 3, 3, 0, 255);
  const std::string printable = range(32, 255);
  maddstring(3, 4, getres2(264, 9), druckprog, 30, 80, printable);
  mappsel(false, joined({"lpt", "/usr/bin/lpr -P", "/usr/bin/lp", "/bin/lp"}));
  maddstring(3, 6, getres2(264, 4), druckinit, 30, 80, printable);
  maddstring(3, 8, getres2(264, 5), druckexit, 30, 80, printable);
  maddstring(3, 10, getres2(264, 6), druckff, 30, 80, printable);
  const std::string lira = getres2(264, 7);
  maddint(3, 12, lira, drucklira, 3, 2, 0, 50);
  unitlabel(static_cast<std::int32_t>(lira.size()) + 10, 12, getres2(264, 8));
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    // The list counts from 0 and the setting from 1, so "LPT3" has index 2 and is stored as 3. A
    // text that is not in the list leaves the port unchanged.
    const int n = choiceindex(ports, lpt);
    if (n >= 0) drucklpt = n + 1;
  }
  closedialog(end);
}

void terminaloptions()
{
  std::uint8_t com = termcom;
  std::int32_t baud = termbaud;
  // Missing values are borrowed from the default server, which loads that server's parameters into
  // the shared boxpar. They go into local copies, so closing the form without a change does not
  // store them as terminal settings.
  if ((com == 0 || baud == 0) && !defaultbox.empty()) {
    readboxpar(0, defaultbox);
    if (com == 0) com = boxpar->bport;
    if (baud == 0) baud = boxpar->baud;
  }
  const std::vector<std::string> ports = {"COM1", "COM2", "COM3", "COM4"};
  // A port still at 0, as without a default server, is shown as COM1 because of the clamp.
  std::string port = "COM" + std::to_string(std::clamp<int>(com, 1, 5));
  opendialog(pagewidth(270), 10, getres2(270, 1));
  maddstring(3, 2, getres2(270, 2), port, 6, 6, ">");
  choices(ports);
  mhnr(990);
  const std::string baudlabel = getres2(270, 3);
  maddint(3, 3, baudlabel, baud, 6, 6, 150, 115200);
  mappsel(false, joined({"300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
  unitlabel(static_cast<std::int32_t>(baudlabel.size()) + 14, 3, getres2(270, 4));
  maddstring(3, 5, getres2(270, 5), terminit, 16, 40, "");
  mappsel(false, joined({"ATZ", "AT", "ATZ\\ATX3"}));
  maddbool(3, 7, getres2(270, 6), autodownload);
  maddbool(3, 8, getres2(270, 7), autoupload);
  maddbool(3, 9, getres2(270, 8), termstatus);
  const FormEnd end = runform();
  if (end == FormEnd::changed) {
    termbaud = baud;
    const std::string p = trim(port);
    // The port is taken from the last character, so "COM2" gives 2. If that is not a digit from 1
    // to 9, termcom keeps its value.
    if (!p.empty() && p.back() >= '1' && p.back() <= '9') termcom = static_cast<std::uint8_t>(p.back() - '0');
  }
  closedialog(end);
}

void vieweroptions()
{
  // The stored lists end in a dot, so that in ".BMP.GIF." each extension stands between two dots.
  // The form shows the list without that last dot.
  auto strip = [](std::string s) {
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  std::string save = strip(viewer_save), lister = strip(viewer_lister);
  opendialog(pagewidth(273), 18, getres2(273, 1));
  maddtext(3, 2, getres2(273, 6), col.coldiahigh);
  maddbool(3, 4, getres2(273, 7), delviewtmp);
  mhnr(8071);
  maddtext(3, 7, getres2(273, 2), col.coldiahigh);
  maddtext(3, 9, getres2(273, 3), col.coldialog);
  maddstring(3, 10, "", save, 50, 255, ">");
  mappsel(false, ".BMP.GIF.JPG.PCX.IFF.PDF");
  mset1func(testfilename);
  maddtext(3, 12, getres2(273, 4), col.coldialog);
  maddstring(3, 13, "", lister, 50, 255, ">");
  mappsel(false, ".TXT.ASC");
  mset1func(testfilename);
  maddtext(3, 15, getres2(273, 5), col.coldialog);
  maddstring(3, 16, "", viewer_scanner, 50, 70, "");
  msetvfunc(unlesskept(viewer_scanner, testexecutable));
  const FormEnd end = runform();
  // The closing dots are put back however the form ends, since save and lister lost them before it
  // opened. An empty list is stored as a single dot.
  viewer_save = save + ".";
  viewer_lister = lister + ".";
  closedialog(end);
}

}  // namespace dunrik
