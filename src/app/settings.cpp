/*
 * Defines program-wide settings as plain globals and gives them their defaults in resetsettings().
 * A constant at the end of the file calls it during static initialisation, so the values stand
 * before main() begins; it must stay below the objects it fills, which are constructed in order of
 * definition. A later call restores the defaults but leaves ownpath and tamrixexepath alone.
 */
#include "app/settings.h"

namespace dunrik {

std::string ownpath;
std::string temppath;
std::string extractpath;
std::string logpath;
std::string tamrixexepath;

int screenwidth;
int screenlines;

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

std::string _days_;
int _daylen_;

uint8_t destailbyte;
std::array<std::string, 5> comdevice;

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

void resetsettings()
{
  // Built from ownpath as it is at the call. At program start ownpath is still empty, which gives
  // the relative names "TEMP\", "FILES\" and "LOG\"; for paths below the program directory it must
  // be set first, with its trailing separator.
  temppath = ownpath + "TEMP\\";
  extractpath = ownpath + "FILES\\";
  logpath = ownpath + "LOG\\";

  screenwidth = 80;
  screenlines = 25;

  defaultbox.clear();
  deffidobox.clear();
  fidoto.clear();
  ntused.fill(0);
  domainlist.clear();
  // Both group numbers stay 0 until test_defaultgruppen() has read or created the groups.
  netzgruppe = 0;
  intgruppe = 0;
  fidobin = false;

  aufbau = false;
  trennall = true;
  readmode = 2;
  readdate = 0;
  parddebug = false;

  stdhaltezeit = 14;
  stduhaltezeit = 0;
  neuusergruppe = 1;
  newuseribm = true;
  useraufnahme = 3;
  userboxname = true;
  newbrettende = false;
  brettkomm = true;

  replaceetime = false;
  noarchive = false;
  zc_mime = false;
  smallnames = false;
  ombrelverkettung = false;
  adrpmonly = false;
  zc_xposts = true;
  maxcrosspost = 10;
  maildelxpost = false;
  grosswandeln = true;
  ignoresupcancel = false;
  empfbest = true;
  empfbkennung = "##";

  usepgp = false;
  pgp_autoam = false;
  pgp_autopm = true;
  pgp_uucp = false;
  pgp_fido = false;

  extrakttyp = 1;
  quotechar = "> ";
  quotebreak = 79;
  varlister.clear();
  listscroller = false;
  exteditor = 1;
  vareditor = "Q.EXE";
  druckprog = "lpt";
  mheadercustom = {};
  // Emptying the whole table first also clears entries 3 to 6, which get no default below.
  viewers = {};
  viewers[0] = {"GIF", "VPIC.EXE $FILE"};
  viewers[1] = {"LBM", "VPIC.EXE $FILE"};
  viewers[2] = {"PCX", "VPIC.EXE $FILE"};
  pmcrypt = {};
  pmcrypt[0].name = "PC-DES";
  // One command line serves both directions. The other two entries stay without name and command,
  // but the loop marks them binary too.
  pmcrypt[0].encode = pmcrypt[0].decode = "echo $KEY|pc-des $INFILE";
  for (auto& p : pmcrypt) p.binary = true;
  extraktheader = {};
  // setheader() uses anz as the index of the last entry, so 0 covers v[0]; its own empty list is
  // -1.
  extraktheader.anz = 0;

  vorwahl = "49-631";
  intvorwahl = "00";
  natvorwahl = "0";

  _days_.clear();
  _daylen_ = 0;

  destailbyte = 0xA5;  // "DESTailByte"
  // Index 0 is the general modem device; from 1 on the number is one higher than the port's, so
  // index 1 is ttyS0.
  comdevice = {"/dev/modem", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};

  deutsch = true;
  languageopt = false;
  pardebug = false;
  savetype = 0;        // "SaveType"
  auswahlcursor = false;  // "Auswahlcursor"
  dispusername = false;   // "ShowUsername"
  _maus = true;        // "Maus"
  mausshinit = false;  // "MausInit"
  parmaus = false;
  // testautostart() can set quit but never clears it, so a fresh run depends on this value.
  quit = false;
  startup = true;
}

namespace {
// The globals hold their defaults from the start of the program.
const bool initialised = (resetsettings(), true);
}  // namespace

}  // namespace dunrik
