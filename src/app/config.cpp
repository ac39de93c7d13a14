/*
 * Turns the text lines of the configuration files into the program's global settings variables and
 * back. On reading, defaults come first, then the main file passes line by line through readfile()
 * and readline(), derive() computes the dependent values, and the second file and the directories
 * follow before screen size, menus and swap file name are set. On saving, configlines() walks
 * layout() and writekey() forms the text of each key. Both directions take a plain key's variable
 * from the settings table; a key with a format of its own needs matching code in readline() and
 * writekey().
 */
#include "app/config.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <type_traits>

#include "app/appscreen.h"
#include "app/cfgline.h"
#include "app/cmdline.h"
#include "app/extramenu.h"
#include "app/runstate.h"
#include "app/startchecks.h"
#include "app/tamrixcfg.h"
#include "base/appservices.h"
#include "base/datetime.h"
#include "base/debug.h"
#include "base/fatal.h"
#include "base/fileio.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/dberror.h"
#include "dwlib/charsets/charset.h"
#include "msgbase/headerview.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/fileselector.h"
#include "ui/buttons.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "base/resets.h"

namespace dunrik {

std::vector<std::string> badconfiglineslist;
bool dwfirststart = false;
bool cfgmodified = false;

// Covers just the three globals of this unit; the settings variables go back to their defaults
// through resetconfigsettings(), which readconfig() calls.
void resetconfig()
{
  badconfiglineslist.clear();
  dwfirststart = false;
  cfgmodified = false;
}

namespace {

// --- the vocabulary of the files ----------------------------------------------

// The keys of "DUNRIK.CFG" in the order the writer writes them, sections
// 3 to 10. "pmCrypt", "FKey" and "COM" stand for their line families.
const std::vector<std::vector<std::string_view>>& layout()
{
  // Saving uses these spellings as they stand, while reading compares upper-case forms, so letter
  // case affects only the look of the file. A name added here must either exist in the settings
  // table or get its own branch in writekey(); otherwise the next save ends in fatalerror()
  // through setting().
  static const std::vector<std::vector<std::string_view>> sections = {
      {"Enable-UTF8", "ExtraktTyp", "Brettanzeige", "ShowUngelesen", "ShowMsgDatum", "Lister",
       "ListVollbild", "ListUhr", "ListEndCR", "ListWrap", "ViewerSave", "ViewerLister", "ViewerVirscan",
       "DelViewTmp", "Editor", "ExtEditor", "AutoCPgDn", "StdHaltezeit", "StdUserHaltezeit", "QuoteBreak",
       "Quote", "OtherQuoteChars", "ScreenLines", "ScreenCols", "ScreenSaver", "SoftSaver", "BlackSaver",
       "VESA-DPMS", "Useraufnahme", "NeuUserGruppe", "MaxBinarySave", "MaxNetMsgs", "MaxNetPM",
       "MaxLocalPM", "ReHochN", "TempDir", "ExtractDir", "SendfileDir", "LogDir", "FileDir", "ShowLogin",
       "ArchivBretter", "ArchivLoeschen", "ArchivVermerk", "Shell25", "Edit25", "MinMB", "AskQuit", "UnARC",
       "UnLZH", "UnZOO", "UnZIP", "UnARJ", "UnPAK", "UnDWC", "UnHYP", "UnSQZ", "UnRAR", "LPT",
       "PrinterName", "DruckProg", "DruckerInit", "DruckerExit", "Seitenlaenge", "FormFeed", "DruckRand",
       "Dunrik-Tearline", "UserSlash", "EditBackup", "EditCharset", "KeepEdName", "AbsenderAnzeige",
       "Environment", "ReadMode", "AutoAdvance", "ScrollLock", "HayesBefehle", "GrossWandeln",
       "EigeneMsgsHalten", "EigenePMsHalten", "ShowUsername", "SaveUnversandt", "EmpfangsBestaetigung",
       "12:00", "Trennzeichen", "AutoArchiv", "NeueBrEnde", "TrennzeilenAlle", "BezugsBaumAdr", "Maus",
       "SwapMaus", "Doppelklick", "MausInit", "MausWheel", "ISO2IBM", "NewUserIBM", "UserSortBox",
       "KommPfeile", "ListScroller", "ListAutoScroll", "UserbrettBox", "Organisation", "PufferLoeschen",
       "Auswahlcursor", "SoundFlash", "ShowRealnames", "ScrSaverPW", "LeaveConfig", "NetcallLogfile",
       "ListHighlight", "ListFixedHead", "OmbrelVerkettung", "Header", "HeaderCustom1", "HeaderCustom2",
       "TimeZone", "SaveType", "Maxcrosspost", "MailDelXPost", "Waehrung", "GebNoconn", "GebCfos",
       "Feiertage", "Shell-Showpar", "Shell-Waitkey", "UsePGP", "PGP-Batchmode", "PGP-UserID",
       "PGP-AutoPM", "PGP-AutoAM", "PGP-WaitKey", "PGP-Logfile", "PGP-SignAll", "PGP-Version",
       "PGP-GPGEncodingOptions", "PGP-MIME", "IgnoreSupCancel", "UserAutoCreate", "MessageBeep",
       "NetcallUnmark", "DefaultNokop", "Blindensupport", "QuoteColors", "TrennKommentar", "TerminalBIOS",
       "Tonsignal", "MsgNewFirst", "MsgFeldTausch", "UsrFeldTausch", "Magics", "Brettkommentar",
       "RTA-Mode", "RTA-Standard", "RTA-OwnAddresses", "RTA-NoOwnAddresses"},
      {"Kleinschreibung", "InterruptLogin", "ZC-ISO", "ZC-MIME", "Post", "Telefon", "Homepage", "AdrPMonly",
       "pmCrypt"},
      {"MausLimit", "LeseBestaetigung", "MausStatus", "BinMIME"},
      {"MIMEqp", "RFC1522", "NoArchive", "RFCAppendOldSubject", "NewsgroupAnzeige", "NewsgroupAnzeigeAlle",
       "BinMultipart"},
      {"Vorwahl", "IntVorwahl", "NatVorwahl", "AutoDiff", "BrettEmpfaenger", "ShowFidoto", "FidoDelEmpty",
       "KeepVia", "AutoTIC", "KeepRequests"},
      {"FKey"},
      {"COM", "ISDN1-Int", "ISDN1-EAZ", "ISDN1-Controller", "ISDN1-MSN-Incoming", "ISDN1-MSN-Outgoing"},
      {"AutoUpload", "AutoDownload", "TermPort", "TermBaud", "TermStatus", "TermInit"},
  };
  return sections;
}

// Keys the main file accepts for older files but never writes.
constexpr std::string_view kReadOnly[] = {
    "fido-pgp",     "uucp-pgp",  "UnEscape",      "EditVollbild", "ShowMsgPath", "ShowMsgID",
    "ShowMsgSize",  "askreplyto", "DefaultBox",   "EmpfBestKennung", "4D-Pointlist", "LongNames",
    "UShrinkHeader", "Pointliste", "Pointdiff"};
// Keys whose value is read and dropped, by their kind.
constexpr std::string_view kDroppedTexts[] = {"AKAs", "Name_O'Maps"};
constexpr std::string_view kDroppedWords[] = {"editorkb", "listerkb"};
constexpr std::string_view kDroppedFlags[] = {"IgnoreCancel", "MessageIDs",   "NurZNetz",
                                              "NewsMIME",     "RenameCALLED", "ZCrossPostings"};
// The keys of "DUNRIK2.CFG" in the writer's order.
constexpr std::string_view kFile2Keys[] = {"DefaultBox",   "DefaultFidoBox",    "BetragProZeile",
                                           "EmpfBestKennung", "ShrinkNodelist", "Nstat-MinFlags",
                                           "Nstat-AnzahlNetze", "CountDown",     "FileSuche",
                                           "TL-NetcallAlle"};
// Directory keys: with the Linux build they live in "TAMRIX.CFG", in the
// order they are read there (a first start writes them in this order).
struct DirKey {
  std::string_view key;
  // Points at the global itself, so reading and saving the directories work on the live value.
  std::string* var;
  int resid;  // comment block in the directories file
};
const std::vector<DirKey>& dirkeys()
{
  static const std::vector<DirKey> keys = {{"TempDir", &temppath, 31013},
                                           {"FileDir", &filepath, 31017},
                                           {"ExtractDir", &extractpath, 31014},
                                           {"SendfileDir", &sendpath, 31015},
                                           {"LogDir", &logpath, 31016}};
  return keys;
}
constexpr int kTermDeviceRes = 31018;

// The position in this list is the first index of fkeys, for reading and writing alike, so the
// order must stay. "Shift" stands at 1, and "FKey-Shift3" therefore means fkeys[1][2].
constexpr const char* kFKeyGroups[] = {"Z", "Shift", "Ctrl", "Alt", "#Z"};

bool contains(const auto& list, std::string_view key)
{
  return std::any_of(std::begin(list), std::end(list), [&](std::string_view k) { return cfgupper(k) == cfgupper(key); });
}

const SettingDef& setting(std::string_view key)
{
  // A failed lookup means that a key list of this unit and the settings table disagree. That is an
  // error in the program and not in the user's file, so it ends the run instead of being reported
  // as a bad line.
  const SettingDef* d = findsetting(key);
  if (!d) fatalerror("configuration key without a setting: " + std::string(key));
  return *d;
}

// Keys of the settings table that no file layout names: written at the
// end of section 3, so that a new setting is kept without further work.
const std::vector<const SettingDef*>& extrakeys()
{
  static const std::vector<const SettingDef*> keys = [] {
    std::set<std::string> known;
    for (const auto& sec : layout())
      for (std::string_view k : sec) known.insert(cfgupper(k));
    for (std::string_view k : kReadOnly) known.insert(cfgupper(k));
    for (std::string_view k : kFile2Keys) known.insert(cfgupper(k));
    // The terminal device is kept with the directories and stands in none of the lists above.
    // Without this entry, a table key of that name would count as an extra one and be written to
    // the main file as well.
    known.insert("TERMDEVICE");
    std::vector<const SettingDef*> out;
    for (const SettingDef& s : settingstable())
      if (!s.key.empty() && !known.count(cfgupper(s.key))) out.push_back(&s);
    return out;
  }();
  return keys;
}

// The generic keys the main file reads: upper-case key -> setting.
const std::map<std::string, const SettingDef*>& mainkeys()
{
  static const std::map<std::string, const SettingDef*> keys = [] {
    std::map<std::string, const SettingDef*> m;
    // Names for which the table has no entry are passed over, so readline() has to handle those
    // before it looks in this map. The read-only keys go through setting() instead, where a
    // missing entry is fatal.
    for (const auto& sec : layout())
      for (std::string_view k : sec)
        if (const SettingDef* d = findsetting(k)) m[cfgupper(k)] = d;
    for (std::string_view k : kReadOnly) m[cfgupper(k)] = &setting(k);
    for (const SettingDef* d : extrakeys()) m[cfgupper(d->key)] = d;
    return m;
  }();
  return keys;
}

// Reads one line into a setting with the getter of its kind.
bool readsetting(const SettingDef& d, const std::string& s, const std::string& su, std::string_view key)
{
  // The type of the variable picks the getter. Numbers and flags are read from the upper-case
  // line; text also gets the line as typed, so that its value keeps its letter case.
  return std::visit(
      [&](auto* var) -> bool {
        using T = std::remove_pointer_t<decltype(var)>;
        if constexpr (std::is_same_v<T, bool>) return getx(su, key, *var);
        else if constexpr (std::is_same_v<T, uint8_t>) return getb(su, key, *var);
        else if constexpr (std::is_same_v<T, int16_t>) return geti16(su, key, *var);
        else if constexpr (std::is_same_v<T, uint16_t>) return getw(su, key, *var);
        else if constexpr (std::is_same_v<T, int32_t>) return geti(su, key, *var);
        else return gets(s, su, key, *var);
      },
      d.var);
}

// The value of a setting as the writer writes it.
std::string settingtext(const SettingDef& d)
{
  return std::visit(
      [](auto* var) -> std::string {
        using T = std::remove_pointer_t<decltype(var)>;
        if constexpr (std::is_same_v<T, bool>) return std::string(1, jnf(*var));
        else if constexpr (std::is_same_v<T, std::string>) return *var;
        else return std::to_string(static_cast<int64_t>(*var));
      },
      d.var);
}

// Clamps a number setting to the range of its table entry.
void clamptotable(const SettingDef& d)
{
  std::visit(
      [&](auto* var) {
        using T = std::remove_pointer_t<decltype(var)>;
        if constexpr (!std::is_same_v<T, bool> && !std::is_same_v<T, std::string>) {
          // An entry whose two bounds are equal has no range and keeps the value it was given.
          if (d.min < d.max) *var = static_cast<T>(std::clamp<int64_t>(*var, d.min, d.max));
        }
      },
      d.var);
}

// IVAL: a number, 0 when malformed.
int32_t ival(std::string_view s)
{
  int64_t v = 0;
  // A number outside 32 bits also becomes 0, and the caller gets no sign of it. readfkey()
  // therefore clamps what it receives to the range of its field.
  if (!cfgnumber(s, true, INT32_MIN, INT32_MAX, v)) return 0;
  return static_cast<int32_t>(v);
}

// --- reading "DUNRIK.CFG" --------------------------------------------------------

// What the reader collects for the derivations after the file.
struct ReadState {
  // These texts stay empty when the file has no such line. derive() then leaves the three advance
  // flags alone, but takes the default header and stores 2 in useraufnahme.
  std::string autoadvance;
  std::string header;
  std::string useraufnahme;
  bool sibling = false;
};

// "FKey-" + group + slot: a program on a function key or in the extra
// menu. Counts as recognised whatever follows.
void readfkey(const std::string& s, const std::string& su)
{
  // The name between "FKey-" and "=" is split at its trailing digits: "SHIFT3" gives group "SHIFT"
  // and slot 3, which is stored at index 2. An unknown group or a slot outside 1 to 10 shows an
  // error and changes no entry.
  const std::size_t eq = su.find('=');
  const std::string name = su.substr(5, eq - 5);
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  int group = -1;
  for (int g = 0; g < 5; ++g)
    if (cfgupper(kFKeyGroups[g]) == name.substr(0, digits)) group = g;
  const std::string num = name.substr(digits);
  // More than two digits give slot 0, which the range check below refuses just like a missing
  // number. This also keeps std::stoi away from numbers too large for it.
  const int slot = num.empty() || num.size() > 2 ? 0 : std::stoi(num);
  if (group < 0 || slot < 1 || slot > 10) {
    tfehler(getres(218) + s.substr(0, 45), 60);
    return;
  }
  FKeyEntry& e = fkeys[group][slot - 1];
  // Skips the three characters "=P " that writekey() puts before the menu text; a shorter line
  // leaves nothing to split.
  std::string rest = eq + 3 <= s.size() ? s.substr(eq + 3, 200) : std::string();
  // Cuts one field off the front of rest together with its "~"; p must be the position of that
  // "~".
  auto take = [&rest](std::size_t p) {
    std::string field = rest.substr(0, p);
    rest.erase(0, p + 1);
    return field;
  };
  std::size_t p = rest.find('~');
  if (p == std::string::npos) return;
  e.menue = take(p);
  // A "~" of a short DOS name ("PROGRA~1\") belongs to the program: it is
  // followed later by a "\" and by another "~".
  p = rest.find('~');
  // With "C:\PROGRA~1\X.EXE~500~1~JNNJN" the first "~" is followed by a "\" and by another "~", so
  // the search moves on to the one before 500. No "\" comes after that, and the program becomes
  // "C:\PROGRA~1\X.EXE".
  while (p != std::string::npos && rest.find('\\', p + 1) != std::string::npos &&
         rest.find('~', p + 1) != std::string::npos)
    p = rest.find('~', p + 1);
  if (p != std::string::npos) {
    e.prog = take(p);
    p = rest.find('~');
    if (p != std::string::npos) {
      e.speicher = static_cast<uint16_t>(std::clamp<int32_t>(ival(take(p).substr(0, 40)), 0, 65535));
      p = rest.find('~');
      if (p != std::string::npos) {
        e.ntyp = static_cast<uint8_t>(std::clamp<int32_t>(ival(take(p)), 0, 3));
        // The added blanks make o[0] to o[4] readable even when flags are missing. A missing flag
        // counts as off, except vollbild, which is on unless an "N" stands there: "JN" gives bname
        // and vollbild on, the other three off.
        const std::string o = cfgupper(rest) + "     ";
        e.bname = o[0] == 'J';
        e.warten = o[1] == 'J';
        e.listout = o[2] == 'J';
        e.vollbild = o[3] != 'N';
        e.autoexec = o[4] == 'J';
      }
    }
  }
  // Also reached by lines that break off after the menu text, where speicher still has its earlier
  // value. A stored 0 becomes 50 and 900 becomes 700.
  e.speicher = std::clamp<uint16_t>(e.speicher, 50, 700);
}

// "pmCrypt" + 1..3: name "~" encode "~" decode "~" J/N.
void readpmcrypt(const std::string& s, int n)
{
  PmCryptEntry& e = pmcrypt[n - 1];
  // Emptied first, so that a line which breaks off early leaves no commands from before. The name
  // changes only if a "~" follows it, and binary only after all three texts were found; it is then
  // on unless the last field starts with "N".
  e.encode.clear();
  e.decode.clear();
  std::string rest = s.substr(9, 200);
  std::string* fields[] = {&e.name, &e.encode, &e.decode};
  for (std::string* f : fields) {
    const std::size_t p = rest.find('~');
    if (p == std::string::npos) return;
    *f = rest.substr(0, p);
    rest.erase(0, p + 1);
  }
  e.binary = cfgupper(rest.substr(0, 1)) != "N";
}

// "COMn-" + field: serial port n (1..4).
bool readcom(const std::string& s, const std::string& su)
{
  // The two arrays count differently: comn starts at 0 and comdevice at 1, so "COM2-" means
  // comn[1] but comdevice[2].
  ComRec& c = comn[su[3] - '1'];
  const std::string l = s.substr(5), lu = su.substr(5);
  std::string port;
  if (gets(l, lu, "Port", port)) {
    if (port.empty()) return true;
    int64_t v;
    // The writer puts out the port as bare hex digits, so "$" is set in front to have them read as
    // hex. "3F8" becomes 0x3F8; a value above 0xFFFF is refused, and an empty one is accepted and
    // leaves the port as it was.
    if (!cfgnumber("$" + cfgstrip(port), false, 0, INT64_MAX, v) || v > 0xFFFF) return false;
    c.cport = static_cast<uint16_t>(v);
    return true;
  }
  // The first getter that accepts ends the chain, so the fields of a port may stand in any order
  // in the file. When none accepts, the line goes into the list of unrecognised ones.
  return getx(lu, "fossil", c.fossil) || getb(lu, "IRQ", c.cirq) || gets(l, lu, "Init", c.minit) ||
         gets(l, lu, "Exit", c.mexit) || gets(l, lu, "Dial", c.mdial) || gets(l, lu, "CommInit", c.mcomminit) ||
         getb(lu, "Warten", c.warten) || getx(lu, "IgnoreCD", c.igcd) || getx(lu, "IgnoreCTS", c.igcts) ||
         getx(lu, "UseRTS", c.userts) || getx(lu, "RING", c.ring) || getx(lu, "16550", c.u16550) ||
         getb(lu, "triggerlevel", c.tlevel) || getx(lu, "Waehlsperre", c.postsperre) ||
         gets(l, lu, "Device", comdevice[su[3] - '0']);
}

// "MaxNetPM=" / "MaxLocalPM=": up to six numbers, one per net family.
void readlimits(const std::string& su, std::size_t eq, int column)
{
  // The added blank gives the last number a separator too. "10 20" sets the first two rows of the
  // column to 10 and 20, then rest is empty and the remaining rows keep their values.
  std::string rest = cfgstrip(su.substr(eq + 1)) + " ";
  for (auto& row : pmlimits) {
    const std::size_t b = rest.find(' ');
    if (b == std::string::npos) break;
    row[column] = ival(rest.substr(0, b));
    rest.erase(0, b + 1);
    if (rest.empty()) break;
  }
}

bool isdigit14(char c, char last) { return c >= '1' && c <= last; }

// One line with "=": true when a key or family accepted it.
bool readline(const std::string& s, const std::string& su, ReadState& st)
{
  // Refuses lines by their first character before any key is compared; the digits admit "12:00"
  // and "4D-Pointlist". A new key starting with J, X, Y or another digit needs this test widened,
  // or its line is treated as unrecognised.
  const char first = su[0];
  if (!(first == '1' || first == '4' || (first >= 'A' && first <= 'Z' && first != 'J' && first != 'X' && first != 'Y')))
    return false;
  const std::size_t eq = su.find('=');
  // The families are tested before the map, because their names contain a group or number and so
  // do not match a whole key there.
  if (su.rfind("FKEY-", 0) == 0) {
    readfkey(s, su);
    return true;
  }
  if (su.size() >= 9 && su.rfind("PMCRYPT", 0) == 0 && isdigit14(su[7], '3') && su[8] == '=') {
    readpmcrypt(s, su[7] - '0');
    return true;
  }
  if (su.size() >= 8 && su.rfind("VIEWER", 0) == 0 && isdigit14(su[6], '4') && su[7] == '=') {
    const std::size_t comma = su.find(',', 8);
    if (comma != std::string::npos) {
      // The numbered lines fill the entries after the first three: "Viewer1=" sets viewers[3] and
      // "Viewer4=" sets viewers[6]. The first three are reached further down through their
      // extension. The extension is taken in upper case, the program as typed.
      ViewerEntry& v = viewers[su[6] - '1' + 3];
      v.ext = su.substr(8, comma - 8);
      v.prog = s.substr(comma + 1);
    }
    return true;
  }
  if (su.size() >= 5 && su.rfind("COM", 0) == 0 && isdigit14(su[3], '4')) return readcom(s, su);
  const std::string key = su.substr(0, eq);
  if (key == "MAXNETPM" || key == "MAXLOCALPM") {
    readlimits(su, eq, key == "MAXNETPM" ? 0 : 1);
    return true;
  }
  if (key == "USERAUFNAHME") return gets(s, su, key, st.useraufnahme);
  if (key == "AUTOADVANCE") return gets(s, su, key, st.autoadvance);
  if (key == "HEADER") return gets(su, su, key, st.header);
  if (key == "UNESCAPE") return gets(su, su, key, unescape);
  if (key == "ISDN1-EAZ") {
    char c;
    if (!getc(su, key, c)) return false;
    isdn_eaz = std::string(1, c);
    return true;
  }
  if (key == "RFC_ADDOLDBETREFF") return getx(su, key, rfcappendoldsubject);
  for (int i = 0; i < 3; ++i)
    if (key == cfgupper(viewers[i].ext) + "VIEWER") return gets(s, su, key, viewers[i].prog);
  std::string text;
  uint16_t word;
  bool flag;
  // Accepting these keys keeps their lines out of badconfiglineslist, so they disappear from the
  // file with the next save. The value goes into a local variable that nobody reads.
  if (contains(kDroppedTexts, key)) return gets(s, su, key, text);
  if (contains(kDroppedWords, key)) return getw(su, key, word);
  if (contains(kDroppedFlags, key)) return getx(su, key, flag);
  const auto& keys = mainkeys();
  const auto it = keys.find(key);
  if (it == keys.end()) return false;
  const bool ok = readsetting(*it->second, s, su, key);
  // Only the extra keys are held to the table's range here. The keys named in layout() keep the
  // number as read, and derive() limits some of them later.
  if (ok && std::find(extrakeys().begin(), extrakeys().end(), it->second) != extrakeys().end())
    clamptotable(*it->second);
  return ok;
}

void readfile(TextFile& f, ReadState& st)
{
  std::string raw;
  while (f.readln(raw)) {
    const std::string s = cfgstrip(raw);
    if (s.empty() || s[0] == '#') {
      // The mark is looked for in comment lines, which are otherwise skipped. Saving forms the
      // comment lines anew from the resources, so the old ones are not carried over.
      if (s.find("[Quorvel]") != std::string::npos) st.sibling = true;
      continue;
    }
    // Both forms must have the same length, because readline() and its helpers find positions in
    // su and cut s at the same places.
    const std::string su = cfgupper(s);
    // A refused line with "=" is kept for the next save, while one without it is merely logged and
    // is gone once the file is rewritten.
    if (su.find('=') != std::string::npos) {
      if (!readline(s, su, st)) badconfiglineslist.push_back(s);
    } else {
      debuglog("dw2cfg", "Invalid config line: " + cfgloggable(s), 2);
    }
  }
}

// The values derived after reading an existing file.
void derive(const ReadState& st)
{
  // Bit 2 of rtamode and askreplyto say the same thing, and either one switches both on. With
  // rtamode 1 and askreplyto set, rtamode becomes 3; with rtamode 2, askreplyto becomes true
  // whatever the file said.
  if (askreplyto && !(rtamode & 2)) rtamode += 2;
  askreplyto = (rtamode & 2) != 0;
  // Both lists must end in a dot: ".EXE.COM" becomes ".EXE.COM.", and an empty list becomes ".".
  for (std::string* v : {&viewer_save, &viewer_lister})
    if (v->empty() || v->back() != '.') *v += '.';
  for (std::string& h : mheadercustom)
    if (!h.empty() && h.back() == ':') h.pop_back();
  getusrfeldpos();
  extrakttyp = defextrakttyp;
  // Takes off the one pair of quotes that writekey() puts around the text; further quotes inside
  // it stay.
  if (!quotechar.empty() && quotechar.front() == '"') quotechar.erase(0, 1);
  if (!quotechar.empty() && quotechar.back() == '"') quotechar.pop_back();
  otherqcback = otherquotechars;
  listwrapback = listwrap;
  usersortbox = _usersortbox;
  checker[13] = static_cast<uint8_t>(extrakttyp + 1);
  const std::string ua = cfgupper(st.useraufnahme);
  // The reverse of uaufnahme_string(). A missing line or an unknown word gives 2, which is saved
  // as "Keine".
  useraufnahme = ua == "ALLE" ? 0 : ua == "Z-NETZ" ? 1 : ua == "PMS" ? 3 : 2;
  scsavetime = scrsaver;
  drucklpt = std::clamp<int32_t>(drucklpt, 1, 5);
  if (!st.autoadvance.empty()) {
    // Padded so that a short value can be indexed: "J" switches on aamsg and leaves the other two
    // off. Without the line, all three keep the values they had.
    const std::string aa = cfgupper(st.autoadvance) + "   ";
    aamsg = aa[0] == 'J';
    aabrett = aa[1] == 'J';
    aauser = aa[2] == 'J';
  }
  mausswapped = swapmauskeys;
  // The limit applies to the working copy alone: with mausdblclck at 80, dbcl becomes 50 and
  // mausdblclck stays 80.
  dbcl = static_cast<uint8_t>(std::clamp<int>(mausdblclck, 1, 50));
  setmausemu();
  mauswheelstep = std::clamp<int32_t>(mauswheelstep, 1, 120);
  fidoto = brettalle;
  if (auswahlcursor) {
    mcursor = true;
    setwinselcursor(curon);
    maskselcursor(curon);
  }
  if (st.header.empty()) setdefaultheader();
  else setheader(st.header);
  editvollbild = false;
  editcharset = mimecharsetcanonicalname(editcharset);
  // The check comes after the conversion to the canonical name, so an alias is looked up under its
  // proper name before IBM437 takes its place.
  if (!isknowncharset(editcharset)) editcharset = "IBM437";
}

// --- "TAMRIX.CFG" -----------------------------------------------------------------

std::string tamrixpath() { return ownpath + kTamrixFile; }

void readdirectories()
{
  if (!opencfg(tamrixpath())) {
    fatalcleanupnow();  // the line belongs on the restored terminal
    std::printf("Interner Fehler: open(%s)\n", tamrixpath().c_str());
    std::fflush(stdout);
    fatalexit(2);
  }
  const TCfgSection mine = cfgsection(mysection);
  for (const DirKey& d : dirkeys()) {
    // A value in the file wins over what the variable holds by now. A missing or empty one is
    // filled in from the variable, so the file has an entry for each directory afterwards.
    const std::string v = getcfg(d.key, mine);
    if (!v.empty()) *d.var = v;
    else putcfg(d.key, *d.var, mine, d.resid);
  }
  // This entry has a fixed section, while the directories use the one that belongs to mysection.
  const std::string dev = getcfg("TermDevice", TCfgSection::csLinux);
  if (!dev.empty()) termdevice = dev;
  else putcfg("TermDevice", termdevice, TCfgSection::csLinux, kTermDeviceRes);
  closecfg();
}

bool savedirectories()
{
  if (!opencfg(tamrixpath())) {
    rfehler1(107, kTamrixFile);
    return false;
  }
  const TCfgSection mine = cfgsection(mysection);
  for (const DirKey& d : dirkeys()) putcfg(d.key, *d.var, mine, d.resid);
  putcfg("TermDevice", termdevice, TCfgSection::csLinux, kTermDeviceRes);
  return closecfg();
}

// --- "DUNRIK2.CFG" ----------------------------------------------------------------

void readconfig2()
{
  const std::string fn = ownpath + kConfigFile2;
  if (!existf(fn)) {
    // Some keys of the second file, such as "DefaultBox", are also accepted in the main file but
    // not written there. Saving both files here moves such values, which have just been read, from
    // the first file to the second.
    saveconfig();
    saveconfig2();
    return;
  }
  TextFile f(fn);
  if (!f.reset()) {
    ioresult();
    return;
  }
  std::string raw;
  while (f.readln(raw)) {
    const std::string s = cfgstrip(raw);
    if (s.empty() || s[0] == '#') continue;
    const std::string su = cfgupper(s);
    bool ok = false;
    if (su.find('=') != std::string::npos) {
      uint8_t einh;
      for (std::string_view key : kFile2Keys) {
        // "EinhProZeile" is accepted so that it causes no message, but its value is dropped. It
        // has no list entry of its own and is therefore tried together with "BetragProZeile".
        if (key == "BetragProZeile" && getb(su, "EinhProZeile", einh)) {
          ok = true;
          break;
        }
        if ((ok = readsetting(setting(key), s, su, key))) break;
      }
    }
    // Unlike in the main file, a line that no key accepted is not kept here; it is reported once
    // and is missing after the next saveconfig2().
    if (!ok) tfehler(getres(219) + cfgloggable(s).substr(0, 40), 60);
  }
  f.close();
  ioresult();
}

// --- writing ----------------------------------------------------------------------

std::string limitsline(int column)
{
  std::string s;
  for (const auto& row : pmlimits) s += (s.empty() ? "" : " ") + std::to_string(row[column]);
  return s;
}

void writekey(std::string_view key, std::vector<std::string>& out)
{
  const std::string k(key);
  auto line = [&out](const std::string& l) { out.push_back(l); };
  // readfile() strips the whole line, so the quotes protect blanks at the ends of the text.
  // derive() removes them again.
  if (key == "Quote") return line(k + "=\"" + quotechar + "\"");
  if (key == "Useraufnahme") return line(k + "=" + uaufnahme_string());
  if (key == "MaxNetPM" || key == "MaxLocalPM") return line(k + "=" + limitsline(key == "MaxNetPM" ? 0 : 1));
  if (key == "AutoAdvance") return line(k + "=" + jnf(aamsg) + jnf(aabrett) + jnf(aauser));
  if (key == "RTA-Standard") {
    // Written only when switched off; no line at all stands for on.
    if (!rtastandard) line(k + "=N");
    return;
  }
  // A zone equal to the system's is not kept: the next start takes the
  // system's again, summer time included.
  if (key == "TimeZone") {
    if (dwtimezone() != defaulttimezone(wallclock())) line(k + "=" + dwtimezone());
    return;
  }
  if (key == "ISDN1-Int") return line(k + "=$" + hex(isdn_int, 2));
  if (key == "ISDN1-EAZ") return line(k + "=" + isdn_eaz.substr(0, 1));
  if (key == "Header") {
    std::string h;
    // anz is the index of the last item and not their number, hence the "<=".
    for (int i = 0; i <= extraktheader.anz; ++i) {
      const std::string w = headeritemword(extraktheader.v[i]);
      if (!w.empty()) h += w + " ";
    }
    return line(k + "=" + h);
  }
  for (const DirKey& d : dirkeys())
    if (key == d.key) {
      // With the Linux build the directories live in "TAMRIX.CFG".
      if (kOstype == 1) return;
      if ((key == "ExtractDir" || key == "SendfileDir") && d.var->empty()) return;
      if (key == "FileDir" && fileuppercase(*d.var) == fileuppercase(ownpath + "FILES\\")) return;
      return line(k + "=" + *d.var);
    }
  if (key == "pmCrypt") {
    for (int n = 0; n < 3; ++n) {
      const PmCryptEntry& p = pmcrypt[n];
      line("pmCrypt" + std::to_string(n + 1) + "=" + p.name + "~" + p.encode + "~" + p.decode + "~" + jnf(p.binary));
    }
    return;
  }
  if (key == "FKey") {
    for (int g = 0; g < 5; ++g)
      for (int n = 0; n < 10; ++n) {
        const FKeyEntry& e = fkeys[g][n];
        // Unused slots get no line. A used one is written with "P " before the menu text, which
        // readfkey() relies on when it skips three characters after the position of "=".
        if (e.menue.empty() && e.prog.empty()) continue;
        line("FKey-" + std::string(kFKeyGroups[g]) + std::to_string(n + 1) + "=P " + e.menue + "~" + e.prog + "~" +
             std::to_string(e.speicher) + "~" + std::to_string(e.ntyp) + "~" + jnf(e.bname) + jnf(e.warten) +
             jnf(e.listout) + jnf(e.vollbild) + jnf(e.autoexec));
      }
    return;
  }
  if (key == "COM") {
    for (int n = 0; n < 4; ++n) {
      const ComRec& c = comn[n];
      const std::string p = "COM" + std::to_string(n + 1) + "-";
      line(p + "FOSSIL=" + jnf(c.fossil));
      // At least three digits, and four from 0x1000 on: 0x3F8 gives "3F8" and 0x1F90 gives "1F90".
      // There is no "$", since readcom() adds it.
      line(p + "Port=" + hex(c.cport, c.cport >= 0x1000 ? 4 : 3));
      line(p + "IRQ=" + std::to_string(c.cirq));
      line(p + "Init=" + c.minit);
      line(p + "Exit=" + c.mexit);
      line(p + "Dial=" + c.mdial);
      line(p + "CommInit=" + c.mcomminit);
      line(p + "Warten=" + std::to_string(c.warten));
      line(p + "IgnoreCD=" + jnf(c.igcd));
      line(p + "IgnoreCTS=" + jnf(c.igcts));
      line(p + "UseRTS=" + jnf(c.userts));
      line(p + "RING=" + jnf(c.ring));
      line(p + "16550=" + jnf(c.u16550));
      line(p + "TriggerLevel=" + std::to_string(c.tlevel));
      line(p + "Waehlsperre=" + jnf(c.postsperre));
      line(p + "Device=" + comdevice[n + 1]);
      if (n < 3) line("");
    }
    return;
  }
  // Forming the line also makes the present value the one to fall back to, so configlines()
  // changes state and is not a pure query.
  if (key == "ListWrap") listwrapback = listwrap;
  if (key == "OtherQuoteChars") otherqcback = otherquotechars;
  line(k + "=" + settingtext(setting(key)));
}

}  // namespace

std::string uaufnahme_string()
{
  switch (useraufnahme) {
    case 0: return "Alle";
    case 1: return "Z-Netz";
    case 2: return "Keine";
    default: return "PMs";
  }
}

std::vector<std::string> configlines()
{
  std::vector<std::string> out = {"## " + getres2(214, 1), "## " + getres2(214, 2)};
  // Parts 1 and 2 of resource 214 are the file's heading, so the first list of layout() takes part
  // 3 as its title and the eighth part 10. A new list needs a further part there.
  int section = 3;
  for (const auto& keys : layout()) {
    out.push_back("");
    out.push_back("## " + getres2(214, section));
    out.push_back("");
    for (std::string_view key : keys) writekey(key, out);
    if (section == 3) {
      for (const SettingDef* d : extrakeys()) out.push_back(std::string(d->key) + "=" + settingtext(*d));
      // Reading ignores the sections, so the unrecognised lines can stand here whatever their
      // place in the old file was.
      out.insert(out.end(), badconfiglineslist.begin(), badconfiglineslist.end());
    }
    ++section;
  }
  freeres();
  return out;
}

bool saveconfig()
{
  dblog("-- Konfiguration sichern");
  if (!replacelines(ownpath + kConfigFile, configlines(), 0600)) {
    rfehler1(107, kConfigFile);
    return false;
  }
  // The main file has already been replaced at this point. If the directories fail, the result is
  // false and cfgmodified stays set, although the settings in the main file are new.
  if (usenewcfg && !savedirectories()) return false;
  cfgmodified = false;
  return true;
}

bool saveconfig2()
{
  dblog("-- Konfiguration #2 sichern");
  std::vector<std::string> out = {"## " + getres2(214, 1), "## " + getres(216), ""};
  freeres();
  for (std::string_view key : kFile2Keys) out.push_back(std::string(key) + "=" + settingtext(setting(key)));
  if (!replacelines(ownpath + kConfigFile2, out, 0600)) {
    rfehler1(107, fileuppercase(kConfigFile2));
    return false;
  }
  return true;
}

void readconfig()
{
  dblog("-- Konfiguration einlesen");
  // Must come before the file is read, because a key that is missing there keeps its default.
  resetconfigsettings();
  ReadState st;
  const std::string fn = ownpath + kConfigFile;
  if (existf(fn)) {
    dwfirststart = false;
    TextFile f(fn);
    if (f.reset()) {
      readfile(f, st);
      f.close();
    }
    ioresult();
    derive(st);
  } else {
    dwfirststart = true;
    // Needed before saving, since the "Header" line is formed from the header list; derive(),
    // which sets it otherwise, does not run on a first start.
    setdefaultheader();
    saveconfig();
  }
  trennkomm = std::clamp<uint8_t>(trennkomm, 1, 3);
  // The screen takes the terminal's size, at start as on every change of
  // it; the configured size is what Display, Lines set last.
  int32_t maxlines = 25, maxcols = 80;
  sysgetmaxscreensize(maxlines, maxcols);
  screenlines = std::min<int32_t>(maxlines, 255);
  screenwidth = std::min<int32_t>(maxcols, 255);
  // "/z:" sets the screen lines for this run; the configured number stays
  // what is saved.
  if (parzeilen != 0) screenlines = std::min<int32_t>(parzeilen, std::max<int32_t>(maxlines, 25));
  readconfig2();
  if (usenewcfg) readdirectories();
  // Has to follow readconfig2() and readdirectories(), because saving writes the directories too
  // and would otherwise store values from before they were read.
  if (st.sibling) {
    safedeletefile(ownpath + "FIDO\\NODELIST.IDX");
    safedeletefile(ownpath + "FIDO\\NODEUSER.IDX");
    saveconfig();
  }
  // The menus from the resource, less the entries the user hid.
  setmenus();
  readmenudat();
  // The check mark of the screen-line menu: the entries are six columns
  // wide behind a five-column head.
  const std::size_t at = menu[11].find(std::to_string(screenlines));
  // Turns the position into one counted from 1, with 0 for "not found". A number at index 16 gives
  // 17 and then (17 - 5) / 6 = 2; one that is not in the menu gives 0.
  const int p = at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  checker[11] = static_cast<uint8_t>(std::max(0, (p - 5) / 6));
  setextraktmenu();
  setaltfkeys();
  masksetmausarrows(true);
  // The swap file gets a name of its own in the temporary directory.
  const std::string tmp = tempfile(temppath);
  std::string dir, name, ext;
  fsplit(tmp, dir, name, ext);
  if (!tmp.empty()) ::remove(dospath(tmp).c_str());
  swapfilename = (name.empty() ? std::string("DUNRIK") : name) + ".SWP";
}

void globalmodified()
{
  if (savetype == 0) saveconfig();
  else if (savetype == 1 || savetype == 2) cfgmodified = true;
}

void cfgsave()
{
  if (readmask_active()) {
    rfehler(205);
    return;
  }
  message(getres(217));
  saveconfig();
  closebox();
}

bool asksave()
{
  if (savetype != 2 || !cfgmodified) return true;
  bool esc = false;
  const bool yes = readjnesc(getres(224), true, esc);
  // Tested before the answer, so whatever is returned along with Escape does not count. Answering
  // no lets the program end and leaves the changes unsaved.
  if (esc) return false;
  if (yes) cfgsave();
  return true;
}

namespace {

// Makes resetconfig() known under this unit's name; a new global of this unit is covered once
// resetconfig() handles it.
const ResetRegistration registeredreset1{"app/config", resetconfig};

}  // namespace

}  // namespace dunrik
