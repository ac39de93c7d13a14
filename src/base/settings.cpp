#include "base/settings.h"

#include <limits>
#include <type_traits>

#include "platform/path.h"

namespace dunrik {

std::string ownpath;
std::string temppath;
std::string extractpath;
std::string logpath;
std::string tamrixexepath;

int32_t screenwidth;
int32_t screenlines;

std::string defaultbox;
std::string deffidobox;
std::string fidoto;
std::array<int32_t, 100> ntused;
std::vector<std::string> domainlist;
int32_t netzgruppe;
int32_t intgruppe;
bool fidobin;

bool aufbau;
bool trennall;
int32_t readmode;
int32_t readdate;
bool parddebug;

int16_t stdhaltezeit;
int16_t stduhaltezeit;
int16_t neuusergruppe;
bool newuseribm;
uint8_t useraufnahme;
bool userboxname;
bool newbrettende;
bool brettkomm;

bool replaceetime;
bool noarchive;
bool zc_mime;
bool smallnames;
bool ombrelverkettung;
bool adrpmonly;
bool zc_xposts;
uint8_t maxcrosspost;
bool maildelxpost;
bool grosswandeln;
bool ignoresupcancel;
bool empfbest;
std::string empfbkennung;

bool usepgp;
bool pgp_autoam;
bool pgp_autopm;
bool pgp_uucp;
bool pgp_fido;

uint8_t extrakttyp;
std::string quotechar;
uint8_t quotebreak;
std::string varlister;
bool listscroller;
uint8_t exteditor;
std::string vareditor;
std::string druckprog;
std::array<std::string, 2> mheadercustom;
std::array<ViewerEntry, 7> viewers;
std::array<PmCryptEntry, 3> pmcrypt;
ExtHeaderType extraktheader;

std::string vorwahl;
std::string intvorwahl;
std::string natvorwahl;

int32_t maxlinelength;

uint8_t destailbyte;
std::array<std::string, 5> comdevice;
std::string supportname;
std::string supportadresse;
int32_t dwctlfaktordatum;
int32_t dwctlfaktormsgid;
int32_t dwctldivisor;
uint8_t termcom;
int32_t termbaud;
std::string terminit;
bool termstatus;

std::string _days_;
int32_t _daylen_;

bool deutsch;
bool languageopt;
bool pardebug;
uint8_t savetype;
bool auswahlcursor;
bool dispusername;
bool _maus;
bool mausshinit;
bool parmaus;
bool quit;
bool startup;

namespace {

using Def = SettingDef;

// Integer settings are clamped to the range of their variable's type until
// the configuration gives a narrower one.
template <class T>
Def number(std::string_view key, T* var, int64_t def)
{
  return Def{key, var, def, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

Def flag(std::string_view key, bool* var, bool def) { return Def{key, var, def}; }

Def text(std::string_view key, std::string* var, std::string_view def) { return Def{key, var, def}; }

}  // namespace

const std::vector<SettingDef>& settingstable()
{
  static const std::vector<SettingDef> table = {
      number("", &screenwidth, 80),
      number("", &screenlines, 25),

      text("", &defaultbox, ""),
      text("", &deffidobox, ""),
      text("", &fidoto, ""),
      number("", &netzgruppe, 0),
      number("", &intgruppe, 0),
      flag("", &fidobin, false),

      flag("", &aufbau, false),
      flag("TrennzeilenAlle", &trennall, true),
      number("", &readmode, 2),
      number("", &readdate, 0),
      flag("", &parddebug, false),

      number("StdHaltezeit", &stdhaltezeit, 14),
      number("StdUserHaltezeit", &stduhaltezeit, 0),
      number("NeuUserGruppe", &neuusergruppe, 1),
      flag("NewUserIBM", &newuseribm, true),
      number("Useraufnahme", &useraufnahme, 3),
      flag("UserbrettBox", &userboxname, true),
      flag("NeueBrEnde", &newbrettende, false),
      flag("Brettkommentar", &brettkomm, true),

      flag("12:00", &replaceetime, false),
      flag("NoArchive", &noarchive, false),
      flag("ZC-MIME", &zc_mime, false),
      flag("Kleinschreibung", &smallnames, false),
      flag("OmbrelVerkettung", &ombrelverkettung, false),
      flag("AdrPMonly", &adrpmonly, false),
      flag("", &zc_xposts, true),  // "ZCrossPostings" is read and ignored
      number("Maxcrosspost", &maxcrosspost, 10),
      flag("MailDelXPost", &maildelxpost, false),
      flag("GrossWandeln", &grosswandeln, true),
      flag("IgnoreSupCancel", &ignoresupcancel, false),
      flag("EmpfangsBestaetigung", &empfbest, true),
      text("EmpfBestKennung", &empfbkennung, "##"),

      flag("UsePGP", &usepgp, false),
      flag("PGP-AutoAM", &pgp_autoam, false),
      flag("PGP-AutoPM", &pgp_autopm, true),
      flag("uucp-pgp", &pgp_uucp, false),
      flag("fido-pgp", &pgp_fido, false),

      number("ExtraktTyp", &extrakttyp, 1),
      text("Quote", &quotechar, "> "),
      number("QuoteBreak", &quotebreak, 79),
      text("Lister", &varlister, ""),
      flag("ListScroller", &listscroller, false),
      number("ExtEditor", &exteditor, 1),
      text("Editor", &vareditor, "Q.EXE"),
      text("DruckProg", &druckprog, "lpt"),
      text("HeaderCustom1", &mheadercustom[0], ""),
      text("HeaderCustom2", &mheadercustom[1], ""),

      text("Vorwahl", &vorwahl, "49-631"),
      text("IntVorwahl", &intvorwahl, "00"),
      text("NatVorwahl", &natvorwahl, "0"),

      Def{"", &maxlinelength, int64_t{1} << 20, 1024, INT32_MAX},

      number("DESTailByte", &destailbyte, 0xA5),

      number("TermCOM", &termcom, 0),
      number("TermBaud", &termbaud, 0),
      text("TermInit", &terminit, "ATZ"),
      flag("TermStatus", &termstatus, true),

      text("SupportName", &supportname, ""),
      text("SupportAdresse", &supportadresse, ""),
      number("DwCtlFaktorDatum", &dwctlfaktordatum, 7),
      number("DwCtlFaktorMsgid", &dwctlfaktormsgid, 13),
      Def{"DwCtlDivisor", &dwctldivisor, 3, 1, INT32_MAX},

      text("", &_days_, ""),
      number("", &_daylen_, 0),

      flag("", &deutsch, true),
      flag("", &languageopt, false),
      flag("", &pardebug, false),
      number("SaveType", &savetype, 0),
      flag("Auswahlcursor", &auswahlcursor, false),
      flag("ShowUsername", &dispusername, false),
      flag("Maus", &_maus, true),
      flag("MausInit", &mausshinit, false),
      flag("", &parmaus, false),
      flag("", &quit, false),
      flag("", &startup, true),
  };
  return table;
}

const SettingDef* findsetting(std::string_view key)
{
  if (key.empty()) return nullptr;
  const std::string wanted = fnupper(key);
  for (const SettingDef& s : settingstable())
    if (fnupper(s.key) == wanted) return &s;
  return nullptr;
}

void resetsettings()
{
  for (const SettingDef& s : settingstable()) {
    std::visit(
        [&](auto* var) {
          using T = std::remove_pointer_t<decltype(var)>;
          if constexpr (std::is_same_v<T, std::string>)
            *var = std::get<std::string_view>(s.def);
          else if constexpr (std::is_same_v<T, bool>)
            *var = std::get<bool>(s.def);
          else
            *var = static_cast<T>(std::get<int64_t>(s.def));
        },
        s.var);
  }

  temppath = ownpath + "TEMP\\";
  extractpath = ownpath + "FILES\\";
  logpath = ownpath + "LOG\\";

  ntused.fill(0);
  domainlist.clear();
  viewers = {};
  viewers[0] = {"GIF", "VPIC.EXE $FILE"};
  viewers[1] = {"LBM", "VPIC.EXE $FILE"};
  viewers[2] = {"PCX", "VPIC.EXE $FILE"};
  pmcrypt = {};
  pmcrypt[0].name = "PC-DES";
  pmcrypt[0].encode = pmcrypt[0].decode = "echo $KEY|pc-des $INFILE";
  for (auto& p : pmcrypt) p.binary = true;
  extraktheader = {};
  extraktheader.anz = 0;
  comdevice = {"/dev/modem", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};  // "COMn-Device"
}

namespace {
// The globals hold their defaults from the start of the program.
const bool initialised = (resetsettings(), true);
}  // namespace

}  // namespace dunrik
