/*
 * Defines the program's settings as global variables and ties most of them to a configuration key,
 * a default and a range in one table. resetentries() walks that table and writes the defaults
 * through its typed pointers, while resetrecords() fills the lists and records that have no row.
 * resetsettings() runs both and also clears ntused and domainlist; resetconfigsettings() limits
 * the walk to what belongs to the configuration. A static initialiser near the end runs the full
 * reset during start-up, so it has to stay below the variables it fills.
 */
#include "base/settings.h"

#include <limits>
#include <type_traits>

#include "base/datetime.h"
#include "base/upcalls.h"
#include "platform/path.h"
#include "platform/system.h"
#include "base/resets.h"

namespace dunrik {

// Has no row in the table, so neither reset changes it. Most directory defaults are lambdas that
// read it at the moment of the reset: set it first and reset afterwards, or those directories stay
// built on the old value. The parts are joined without a separator, so it has to end in one:
// "C:\DW\" gives "C:\DW\TEMP\" for temppath.
std::string ownpath;
std::string temppath;
// Starts out equal to filepath, as both defaults are ownpath plus "FILES\"; the separate keys
// ExtractDir and FileDir let them part.
std::string extractpath;
std::string logpath;
std::string sendpath;
std::string filepath;
std::string fidopath;
// Its default comes from ownexedir() instead of ownpath. The row has no key and configderived()
// does not list it, so only the full reset sets it.
std::string docdir;
// No row here either: it is empty at the start and keeps whatever it is given through both resets.
std::string tamrixexepath;

// The keys ScreenCols and ScreenLines fill configscreenwidth and configscreenlines, not these two.
// Their own rows have no key, but configderived() lists them, so a configuration reset brings back
// 80 and 25 as well.
int32_t screenwidth;
int32_t screenlines;

std::string defaultbox;
std::string deffidobox;
std::string fidoto;
// Neither this array nor domainlist is in the table. resetsettings() clears them by hand, and
// resetconfigsettings() leaves their contents alone.
std::array<int32_t, 100> ntused;
std::vector<std::string> domainlist;
int32_t netzgruppe;
int32_t intgruppe;
bool fidobin;

bool trennall;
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
// Has no key, yet counts as part of the configuration through configderived(), so it is true again
// after either reset.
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

// The key ExtraktTyp is read into defextrakttyp, and this value follows from it afterwards. Both
// default to 1, and a configuration reset sets both, so they agree until a file is read.
uint8_t extrakttyp;
std::string quotechar;
uint8_t quotebreak;
std::string quotecharset;
std::string varlister;
bool listscroller;
uint8_t exteditor;
std::string vareditor;
std::string druckprog;
// Each element has a row and a key of its own, HeaderCustom1 and HeaderCustom2. A larger array
// needs further rows, or the new elements are never reset.
std::array<std::string, 2> mheadercustom;
// viewers, pmcrypt and extraktheader are filled by resetrecords(), not by table rows, so
// findsetting() cannot reach them.
std::array<ViewerEntry, 7> viewers;
std::array<PmCryptEntry, 3> pmcrypt;
ExtHeaderType extraktheader;

std::string vorwahl;
std::string intvorwahl;
std::string natvorwahl;

// The defaults are written as shifts: 1 << 20 is 1048576 here, and 64 << 20 is 67108864 for
// maxmsgline. Neither row has a key, so a configuration reset leaves both as they are.
int32_t maxlinelength;
int32_t maxmsgline;
int32_t netcmdtimeout;
int32_t netmaxmsgsize;

uint8_t destailbyte;
std::array<std::string, 5> comdevice;
std::string supportname;
std::string supportadresse;
int32_t dwctlfaktordatum;
int32_t dwctlfaktormsgid;
int32_t dwctldivisor;
std::string supportcfg;
std::string dwctlmarker;
uint8_t termcom;
int32_t termbaud;
std::string terminit;
bool termstatus;

std::string _days_;
int32_t _daylen_;

bool enable_utf8;
uint8_t defextrakttyp;
uint8_t brettanzeige;
bool showungelesen;
bool showmsgdatum;
bool listvollbild;
bool listuhr;
bool listendcr;
bool listwrap;
std::string viewer_save;
std::string viewer_lister;
std::string viewer_scanner;
bool delviewtmp;
bool autocpgd;
// One byte wide, as is configscreenwidth, so number() gives their rows the range 0 to 255, while
// screenlines and screenwidth are 32 bits wide.
uint8_t configscreenlines;
uint8_t configscreenwidth;
uint16_t scrsaver;
bool softsaver;
bool blacksaver;
bool vesa_dpms;
int32_t maxbinsave;
int32_t maxnetmsgs;
bool rehochn;
bool showlogin;
std::string archivbretter;
bool archivloesch;
bool archivtext;
bool shell25;
bool edit25;
uint16_t minmb;
bool askquit;
int32_t drucklpt;
std::string printername;
std::string druckinit;
std::string druckexit;
uint8_t druckformlen;
std::string druckff;
uint8_t drucklira;
bool dw_tearline;
bool userslash;
std::string editorbakext;
std::string editcharset;
bool keepedname;
uint8_t sabsender;
uint16_t envspace;
int32_t defreadmode;
// The three share the one key AutoAdvance, which a table row cannot express. Their rows are
// therefore without a key, and configderived() names each of them so that a configuration reset
// still restores true, true and false.
bool aamsg, aabrett, aauser;
bool scrolllock;
bool hayescomm;
bool haltown;
bool haltownpm;
bool saveuvs;
std::string trennchar;
bool autoarchiv;
bool baumadresse;
bool swapmauskeys;
uint8_t mausdblclck;
int32_t mauswheelstep;
bool conviso;
bool _usersortbox;
bool komarrows;
bool listautoscroll;
std::string orga;
bool ndelpuffer;
bool soundflash;
bool showrealnames;
bool ss_passwort;
uint16_t pwresetkey;
bool leaveconfig;
bool netcalllogfile;
bool listhighlight;
bool listfixedhead;
std::string waehrung;
int32_t gebnoconn;
bool gebcfos;
bool autofeier;
bool shellshowpar;
bool shellwaitkey;
bool pgpbatchmode;
std::string pgp_userid;
bool pgp_waitkey;
bool pgp_log;
bool pgp_signall;
std::string pgpversion;
std::string pgp_gpgencodingoptions;
bool pgp_mime;
bool userautocreate;
bool msgbeep;
bool netcallunmark;
bool defaultnokop;
bool blind;
bool quotecolors;
uint8_t trennkomm;
bool termbios;
bool tonsignal;
bool msgnewfirst;
std::string msgfeldtausch;
std::string usrfeldtausch;
bool magics;
uint8_t rtamode;
bool rtastandard;
std::string rtaownaddresses;
std::string rtanoownaddresses;
bool breaklogin;
bool zc_iso;
std::string postadresse;
std::string telefonnr;
std::string wwwhomepage;
bool maxmaus;
bool mauslesebest;
bool mauspsa;
bool mausmpbin;
bool mimeqp;
bool rfc1522;
bool rfcappendoldsubject;
bool newsgroupdisp;
bool newsgroupdispall;
bool multipartbin;
bool autodiff;
std::string brettalle;
bool showfidoempf;
bool fidodelempty;
bool keepvia;
bool autotic;
bool keeprequests;
uint8_t isdn_int;
std::string isdn_eaz;
uint8_t isdn_controller;
std::string isdn_incoming;
std::string isdn_outgoing;
bool autoupload;
bool autodownload;
std::string unescape;
bool editvollbild;
bool showmsgpath;
bool showmsgid;
bool showmsgsize;
bool askreplyto;
bool pointlist4d;
bool longnames;
bool shrinkuheaders;
std::string pointlistn;
std::string pointdiffn;

int32_t defaultfidonet;
int32_t defaultfidonode;
std::string mysection;
bool usenewcfg;
int32_t shortkeys;
bool kludges;
bool clipboard;
std::string gakas;
std::string autocrash;

std::array<ComRec, 5> comn;
std::array<TFKey, 5> fkeys;
// Each of its commands has a row and a key of its own, so the table walk resets them and
// resetrecords() does not touch this record.
TUnpacker unpacker;
std::array<std::array<int32_t, 2>, 6> pmlimits;
// Decides the computed defaults of brettalle and defboxpasswort. A full reset makes it true before
// those two are computed, so they come out in their German form. A configuration reset skips it,
// as it has no key, and the two then follow the language in force.
bool deutsch;
bool languageopt;
bool pardebug;
uint8_t savetype;
bool auswahlcursor;
bool dispusername;
bool _maus;
bool mausshinit;
bool parmaus;
// Like startup below, this is state of the run: without a key and not listed in configderived(),
// it survives a configuration reset but goes back to false in a full one.
bool quit;
bool startup;
std::string defboxpasswort;
std::string deffilescanpw;
bool otherquotechars;
// Starts false like otherquotechars, just as listwrapback starts true like listwrap. The two
// copies have no key, so a configuration reset restores the settings but not the copies.
bool otherqcback;
bool listwrapback;
// The key UserSortBox belongs to _usersortbox. This one is set back only by the full reset.
bool usersortbox;
std::string swapfilename;
int32_t wpz;
std::string shrinknodes;
int32_t ns_minflags;
int32_t largestnets;
bool countdown;
std::string fidolastseek;
bool xsa_netalle;
std::string termdevice;

namespace {

using Def = SettingDef;

// Integer settings are clamped to the range of their variable's type until
// the configuration gives a narrower one.
template <class T>
Def number(std::string_view key, T* var, int64_t def)
{
  // T is deduced from the variable, so the range follows its declaration: a uint8_t gets 0 to 255,
  // an int16_t -32768 to 32767. Changing the type of a setting therefore also changes the values
  // it accepts.
  return Def{key, var, def, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

Def flag(std::string_view key, bool* var, bool def) { return Def{key, var, def}; }

// The two overloads differ in the default: a literal becomes a string_view, a lambda a TextFn
// called at each reset. A string_view does not own its characters, so a fixed default has to be a
// literal or something else that outlives the table.
Def text(std::string_view key, std::string* var, std::string_view def) { return Def{key, var, def}; }
Def text(std::string_view key, std::string* var, SettingDef::TextFn def) { return Def{key, var, def}; }

// Today, for the date-dependent defaults. While the program's static
// objects are still being built the platform clock may not be there yet,
// so the system time answers then.
constinit bool clockready = false;
// clockready is constant-initialised, so it can be read at any stage of start-up. It turns true
// right after the first resetsettings() near the end of the file, because the comma operator there
// runs the reset first. The time zone default of that first reset thus uses std::time(), and later
// ones use wallclock().
std::time_t todaytime() { return clockready ? wallclock() : std::time(nullptr); }

}  // namespace

// The table is a local static, built on the first call, so it exists whenever it is asked for
// during start-up. The vector is const, so pointers to its rows, such as those findsetting() gives
// out, stay valid while the program runs.
const std::vector<SettingDef>& settingstable()
{
  // A row with an empty key gives its variable a default but cannot be found by name. Keys have to
  // differ even after fnupper(), since findsetting() stops at the first match. Rows written as
  // Def{...} narrow the range of the type: LPT takes 1 to 5, and DwCtlDivisor starts at 1, which
  // keeps zero out. NetMaxMsgSize ends at INT32_MAX / 1024 = 2097151; times 1024 that is
  // 2147482624, which still fits an int32_t.
  static const std::vector<SettingDef> table = {
      number("", &screenwidth, 80),
      number("", &screenlines, 25),

      text("DefaultBox", &defaultbox, ""),
      text("DefaultFidoBox", &deffidobox, ""),
      text("", &fidoto, ""),
      number("", &netzgruppe, 0),
      number("", &intgruppe, 0),
      flag("", &fidobin, false),

      flag("TrennzeilenAlle", &trennall, true),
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

      number("", &extrakttyp, 1),  // from "ExtraktTyp" after reading
      text("Quote", &quotechar, "> "),
      number("QuoteBreak", &quotebreak, 79),
      text("", &quotecharset, ":|"),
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
      Def{"", &maxmsgline, int64_t{64} << 20, 1024, INT32_MAX},
      Def{"NetCmdTimeout", &netcmdtimeout, 600, 1, 86400},
      Def{"NetMaxMsgSize", &netmaxmsgsize, 65536, 1, INT32_MAX / 1024},

      number("DESTailByte", &destailbyte, 0xA5),

      number("TermPort", &termcom, 0),
      number("TermBaud", &termbaud, 0),
      text("TermInit", &terminit, "ATZ"),
      flag("TermStatus", &termstatus, true),

      text("SupportName", &supportname, ""),
      text("SupportAdresse", &supportadresse, ""),
      number("DwCtlFaktorDatum", &dwctlfaktordatum, 7),
      number("DwCtlFaktorMsgid", &dwctlfaktormsgid, 13),
      Def{"DwCtlDivisor", &dwctldivisor, 3, 1, INT32_MAX},
      text("SupportCfg", &supportcfg, ""),
      text("DwCtlMarker", &dwctlmarker, ""),

      text("", &_days_, ""),
      number("", &_daylen_, 0),

      // Directories, from the program directory.
      text("TempDir", &temppath, [] { return ownpath + "TEMP\\"; }),
      text("ExtractDir", &extractpath, [] { return ownpath + "FILES\\"; }),
      text("SendfileDir", &sendpath, [] { return ownpath + "SEND\\"; }),
      text("LogDir", &logpath, [] { return ownpath + "LOG\\"; }),
      text("FileDir", &filepath, [] { return ownpath + "FILES\\"; }),
      text("", &fidopath, [] { return ownpath + "FIDO\\"; }),
      text("", &docdir, [] { return ownexedir(); }),

      // General: display, lists, directories, archivers, printer, editor, mouse.
      flag("Enable-UTF8", &enable_utf8, false),
      number("ExtraktTyp", &defextrakttyp, 1),
      number("Brettanzeige", &brettanzeige, 0),
      flag("ShowUngelesen", &showungelesen, true),
      flag("ShowMsgDatum", &showmsgdatum, true),
      flag("ListVollbild", &listvollbild, true),
      flag("ListUhr", &listuhr, true),
      flag("ListEndCR", &listendcr, false),
      flag("ListWrap", &listwrap, true),
      text("ViewerSave", &viewer_save, ".BMP.GIF.JPG.PCX.IFF.PDF"),
      text("ViewerLister", &viewer_lister, ".TXT.ASC"),
      text("ViewerVirscan", &viewer_scanner, ""),
      flag("DelViewTmp", &delviewtmp, false),
      flag("AutoCPgDn", &autocpgd, true),
      number("ScreenLines", &configscreenlines, 25),
      number("ScreenCols", &configscreenwidth, 80),
      number("ScreenSaver", &scrsaver, 300),
      flag("SoftSaver", &softsaver, true),
      flag("BlackSaver", &blacksaver, false),
      flag("VESA-DPMS", &vesa_dpms, false),
      number("MaxBinarySave", &maxbinsave, 20),
      number("MaxNetMsgs", &maxnetmsgs, 20000),
      flag("ReHochN", &rehochn, false),
      flag("ShowLogin", &showlogin, true),
      text("ArchivBretter", &archivbretter, ""),
      flag("ArchivLoeschen", &archivloesch, false),
      flag("ArchivVermerk", &archivtext, true),
      flag("Shell25", &shell25, false),
      flag("Edit25", &edit25, false),
      number("MinMB", &minmb, 4),
      flag("AskQuit", &askquit, false),
      Def{"LPT", &drucklpt, 1, 1, 5},
      text("PrinterName", &printername, "lp"),
      text("DruckerInit", &druckinit, ""),
      text("DruckerExit", &druckexit, "^L"),
      number("Seitenlaenge", &druckformlen, 65),
      text("FormFeed", &druckff, "^L"),
      number("DruckRand", &drucklira, 0),
      flag("Dunrik-Tearline", &dw_tearline, true),
      flag("UserSlash", &userslash, true),
      text("EditBackup", &editorbakext, "BAK"),
      text("EditCharset", &editcharset, "IBM437"),
      flag("KeepEdName", &keepedname, false),
      number("AbsenderAnzeige", &sabsender, 0),
      number("Environment", &envspace, 0),
      number("ReadMode", &defreadmode, 2),
      flag("", &aamsg, true),  // "AutoAdvance": three J/N letters
      flag("", &aabrett, true),
      flag("", &aauser, false),
      flag("ScrollLock", &scrolllock, false),
      flag("HayesBefehle", &hayescomm, true),
      flag("EigeneMsgsHalten", &haltown, false),
      flag("EigenePMsHalten", &haltownpm, false),
      flag("SaveUnversandt", &saveuvs, false),
      text("Trennzeichen", &trennchar, "-"),
      flag("AutoArchiv", &autoarchiv, false),
      flag("BezugsBaumAdr", &baumadresse, false),
      flag("SwapMaus", &swapmauskeys, false),
      Def{"Doppelklick", &mausdblclck, 7, 1, 50},
      Def{"MausWheel", &mauswheelstep, 3, 1, 120},
      flag("ISO2IBM", &conviso, false),
      flag("UserSortBox", &_usersortbox, false),
      flag("KommPfeile", &komarrows, true),
      flag("ListAutoScroll", &listautoscroll, true),
      text("Organisation", &orga, ""),
      flag("PufferLoeschen", &ndelpuffer, false),
      flag("SoundFlash", &soundflash, false),
      flag("ShowRealnames", &showrealnames, true),
      flag("ScrSaverPW", &ss_passwort, false),
      Def{"PWResetKey", &pwresetkey, int64_t{27947}, 1, 65535},
      flag("LeaveConfig", &leaveconfig, false),
      flag("NetcallLogfile", &netcalllogfile, false),
      flag("ListHighlight", &listhighlight, true),
      flag("ListFixedHead", &listfixedhead, false),
      text("TimeZone", &dwtimezonesetting(), [] { return defaulttimezone(todaytime()); }),
      text("Waehrung", &waehrung, "DM"),
      number("GebNoconn", &gebnoconn, 0),
      flag("GebCfos", &gebcfos, false),
      flag("Feiertage", &autofeier, true),
      flag("Shell-Showpar", &shellshowpar, false),
      flag("Shell-Waitkey", &shellwaitkey, false),
      flag("PGP-Batchmode", &pgpbatchmode, true),
      text("PGP-UserID", &pgp_userid, ""),
      flag("PGP-WaitKey", &pgp_waitkey, false),
      flag("PGP-Logfile", &pgp_log, false),
      flag("PGP-SignAll", &pgp_signall, false),
      text("PGP-Version", &pgpversion, "2.6.x"),
      text("PGP-GPGEncodingOptions", &pgp_gpgencodingoptions, ""),
      flag("PGP-MIME", &pgp_mime, true),
      flag("UserAutoCreate", &userautocreate, false),
      flag("MessageBeep", &msgbeep, false),
      flag("NetcallUnmark", &netcallunmark, true),
      flag("DefaultNokop", &defaultnokop, false),
      flag("Blindensupport", &blind, false),
      flag("QuoteColors", &quotecolors, true),
      Def{"TrennKommentar", &trennkomm, 3, 1, 3},
      flag("TerminalBIOS", &termbios, false),
      flag("Tonsignal", &tonsignal, false),
      flag("MsgNewFirst", &msgnewfirst, false),
      text("MsgFeldTausch", &msgfeldtausch, "FGDAEB"),
      text("UsrFeldTausch", &usrfeldtausch, "FHGBAK"),
      flag("Magics", &magics, false),
      number("RTA-Mode", &rtamode, 0x8D),
      flag("RTA-Standard", &rtastandard, true),
      text("RTA-OwnAddresses", &rtaownaddresses, ""),
      text("RTA-NoOwnAddresses", &rtanoownaddresses, ""),

      // ZConnect and address data.
      flag("InterruptLogin", &breaklogin, false),
      flag("ZC-ISO", &zc_iso, false),
      text("Post", &postadresse, ""),
      text("Telefon", &telefonnr, ""),
      text("Homepage", &wwwhomepage, ""),

      // MausNet.
      flag("MausLimit", &maxmaus, true),
      flag("LeseBestaetigung", &mauslesebest, false),
      flag("MausStatus", &mauspsa, true),
      flag("BinMIME", &mausmpbin, false),

      // RFC mail and news.
      flag("MIMEqp", &mimeqp, false),
      flag("RFC1522", &rfc1522, true),
      flag("RFCAppendOldSubject", &rfcappendoldsubject, false),
      flag("NewsgroupAnzeige", &newsgroupdisp, false),
      flag("NewsgroupAnzeigeAlle", &newsgroupdispall, false),
      flag("BinMultipart", &multipartbin, true),

      // Fido.
      flag("AutoDiff", &autodiff, true),
      text("BrettEmpfaenger", &brettalle, [] { return std::string(deutsch ? "Alle" : "All"); }),
      flag("ShowFidoto", &showfidoempf, true),
      flag("FidoDelEmpty", &fidodelempty, false),
      flag("KeepVia", &keepvia, false),
      flag("AutoTIC", &autotic, true),
      flag("KeepRequests", &keeprequests, true),

      // ISDN.
      number("ISDN1-Int", &isdn_int, 0xF1),
      text("ISDN1-EAZ", &isdn_eaz, "0"),
      number("ISDN1-Controller", &isdn_controller, 0),
      text("ISDN1-MSN-Incoming", &isdn_incoming, ""),
      text("ISDN1-MSN-Outgoing", &isdn_outgoing, ""),

      // Terminal uploads and downloads.
      flag("AutoUpload", &autoupload, true),
      flag("AutoDownload", &autodownload, true),

      // The address completing incomplete Fido addresses (zone 2).
      number("DefaultFidoNet", &defaultfidonet, 240),
      number("DefaultFidoNode", &defaultfidonode, 0),

      // Run-time state set at start.
      text("", &mysection, "Linux"),
      flag("", &usenewcfg, true),
      number("", &shortkeys, 0),
      flag("", &kludges, true),
      flag("", &clipboard, true),
      text("", &gakas, ""),
      text("", &autocrash, ""),

      // Read but never written back.
      text("UnEscape", &unescape, ""),
      flag("EditVollbild", &editvollbild, false),
      flag("ShowMsgPath", &showmsgpath, false),
      flag("ShowMsgID", &showmsgid, false),
      flag("ShowMsgSize", &showmsgsize, true),
      flag("askreplyto", &askreplyto, false),
      flag("4D-Pointlist", &pointlist4d, false),
      flag("LongNames", &longnames, false),
      flag("UShrinkHeader", &shrinkuheaders, false),
      text("Pointliste", &pointlistn, ""),
      text("Pointdiff", &pointdiffn, ""),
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
      text("DefaultBoxPasswort", &defboxpasswort, [] { return std::string(deutsch ? "PLOVAK" : "QAVIRN"); }),
      text("DefaultFilescanPW", &deffilescanpw, "PLOVAK"),

      // Configuration files: further keys, derived values, the second file
      // and the directories file.
      flag("OtherQuoteChars", &otherquotechars, false),
      text("UnARC", &unpacker.unarc, "pkxarc $ARCHIV $DATEI"),
      text("UnLZH", &unpacker.unlzh, "lha e $ARCHIV $DATEI"),
      text("UnZOO", &unpacker.unzoo, "zoo -e $ARCHIV $DATEI"),
      text("UnZIP", &unpacker.unzip, "pkunzip $ARCHIV $DATEI"),
      text("UnARJ", &unpacker.unarj, "arj e $ARCHIV $DATEI"),
      text("UnPAK", &unpacker.unpak, "pak e $ARCHIV $DATEI"),
      text("UnDWC", &unpacker.undwc, "dwc e $ARCHIV $DATEI"),
      text("UnHYP", &unpacker.unhyp, "hyper -x $ARCHIV $DATEI"),
      text("UnSQZ", &unpacker.unsqz, "sqz e $ARCHIV $DATEI"),
      text("UnRAR", &unpacker.unrar, "rar e $ARCHIV $DATEI"),
      flag("", &otherqcback, false),
      flag("", &listwrapback, true),
      flag("", &usersortbox, false),
      text("", &swapfilename, ""),
      number("BetragProZeile", &wpz, 120),
      text("ShrinkNodelist", &shrinknodes, ""),
      number("Nstat-MinFlags", &ns_minflags, 2),
      number("Nstat-AnzahlNetze", &largestnets, 10),
      flag("CountDown", &countdown, false),
      text("FileSuche", &fidolastseek, ""),
      flag("TL-NetcallAlle", &xsa_netalle, true),
      text("TermDevice", &termdevice, ""),
  };
  return table;
}

const SettingDef* findsetting(std::string_view key)
{
  // Without this test an empty key would match the first row that has none, the one for
  // screenwidth.
  if (key.empty()) return nullptr;
  // Both sides are compared in their fnupper() form, so the row keeps the spelling of the file
  // while the caller may use another that folds to the same text.
  const std::string wanted = fnupper(key);
  for (const SettingDef& s : settingstable())
    if (fnupper(s.key) == wanted) return &s;
  // An unknown key is an ordinary result, not an error, so the caller has to test for nullptr.
  return nullptr;
}

// Reduces the four kinds of default to three result types. Numbers come back as int64_t whatever
// the width of the variable, and fixed and computed texts both come back as a std::string, so the
// caller need not tell them apart.
std::variant<bool, int64_t, std::string> settingdefault(const SettingDef& s)
{
  if (const auto* b = std::get_if<bool>(&s.def)) return *b;
  if (const auto* n = std::get_if<int64_t>(&s.def)) return *n;
  if (const auto* t = std::get_if<std::string_view>(&s.def)) return std::string(*t);
  // Whatever is left must be a TextFn; a further kind of default without a branch above would make
  // std::get throw here. The function runs on each call, so the result can change with ownpath,
  // the language or the date.
  return std::get<SettingDef::TextFn>(s.def)();
}

// Builds the zone text from the system's local time at now: S or W for summer time or not, a sign,
// the hours and, if there are any, the minutes. An offset of 7200 seconds in summer time gives
// "S+2", one of 19800 seconds without it "W+5:30".
std::string defaulttimezone(std::time_t now)
{
  ::tzset();
  std::tm tm{};
  // localtime_r need not look at the TZ variable itself, which is why tzset() comes first. If the
  // time cannot be converted, the result is the zero offset without summer time.
  if (!localtime_r(&now, &tm)) return "W+0";
  const long off = tm.tm_gmtoff / 60;
  // The sign is written separately and the division works on the positive amount. For -210 minutes
  // this gives "-", 3 and 30, so "-3:30"; dividing the signed value would put a second minus
  // before the minutes, and -30 minutes would lose its sign in the hour 0.
  const long a = off < 0 ? -off : off;
  // A negative tm_isdst means that it is unknown, which counts as no summer time.
  std::string z = tm.tm_isdst > 0 ? "S" : "W";
  z += off < 0 ? "-" : "+";
  z += std::to_string(a / 60);
  // Full hours get no minutes at all, and minutes below ten get a leading zero: 305 becomes
  // "5:05".
  if (a % 60 != 0) z += (a % 60 < 10 ? ":0" : ":") + std::to_string(a % 60);
  return z;
}

namespace {

// Settings without a key that belong to the configuration all the same:
// they are derived from a key or written in a form of their own.
bool configderived(const SettingDef::Var& var)
{
  // The variant holds pointers of different types. As const void* they can be compared with the
  // addresses below, so the variable itself identifies a row that has no key to go by.
  const void* p = std::visit([](auto* v) -> const void* { return v; }, var);
  // A new setting that is derived from the configuration but has no key must be added here.
  // Otherwise resetconfigsettings() passes it over and it keeps the value from the configuration
  // read before.
  for (const void* d : {static_cast<const void*>(&screenwidth), static_cast<const void*>(&screenlines),
                        static_cast<const void*>(&extrakttyp), static_cast<const void*>(&aamsg),
                        static_cast<const void*>(&aabrett), static_cast<const void*>(&aauser),
                        static_cast<const void*>(&fidopath), static_cast<const void*>(&zc_xposts)})
    if (p == d) return true;
  return false;
}

// Gives the entries of the table their defaults; with configonly only
// those a configuration file holds or derives.
void resetentries(bool configonly)
{
  // Fixed values first, so that the defaults that depend on other
  // settings (the language) see theirs.
  for (const bool dependent : {false, true}) {
    for (const SettingDef& s : settingstable()) {
      // The first pass takes the fixed defaults, the second the computed ones. The row of
      // brettalle stands before that of deutsch, so a single pass would choose "Alle" or "All" by
      // the old language. Within the second pass table order applies, so a computed default must
      // not rely on another one further down.
      if (std::holds_alternative<SettingDef::TextFn>(s.def) != dependent) continue;
      // With configonly, varlister passes because it has a key and screenwidth because it is
      // listed as derived, while quit has neither and keeps its value.
      if (configonly && s.key.empty() && !configderived(s.var)) continue;
      const auto def = settingdefault(s);
      // The lambda is compiled once for each pointer type in the variant, and T selects how the
      // default is taken out and stored.
      std::visit(
          [&](auto* var) {
            using T = std::remove_pointer_t<decltype(var)>;
            // The branches have to be if constexpr, since assigning a string to a number would not
            // compile for the other types. The last one narrows from int64_t without a check, so
            // the default in a row has to fit its variable: 300 for a uint8_t would be stored as
            // 44.
            if constexpr (std::is_same_v<T, std::string>)
              *var = std::get<std::string>(def);
            else if constexpr (std::is_same_v<T, bool>)
              *var = std::get<bool>(def);
            else
              *var = static_cast<T>(std::get<int64_t>(def));
          },
          s.var);
    }
  }
}

// The lists and records of the configuration.
void resetrecords()
{
  // The whole array is emptied first, so entries from an earlier configuration disappear; only
  // three of the seven slots are then filled again.
  viewers = {};
  viewers[0] = {"GIF", "VPIC.EXE $FILE"};
  viewers[1] = {"LBM", "VPIC.EXE $FILE"};
  viewers[2] = {"PCX", "VPIC.EXE $FILE"};
  pmcrypt = {};
  pmcrypt[0].name = "PC-DES";
  // Encoding and decoding start with the same command line, so one assignment serves both.
  pmcrypt[0].encode = pmcrypt[0].decode = "echo $KEY|pc-des $INFILE";
  // Applies to all three slots, including the two that are still empty, and must come after the
  // clearing above.
  for (auto& p : pmcrypt) p.binary = true;
  extraktheader = {};
  extraktheader.anz = 0;
  comdevice = {"/dev/modem", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};  // "COMn-Device"

  // Clearing comes first, because it would undo the vollbild flag that the loops set in each slot,
  // empty ones included.
  fkeys = {};
  for (TFKey& group : fkeys)
    for (FKeyEntry& slot : group) slot.vollbild = true;

  comn = {};
  // I/O base address and interrupt number of the four usual PC serial ports, in the order of comn.
  // The fifth pair is zero, as that record has no such port.
  constexpr std::array<std::pair<uint16_t, uint8_t>, 5> bases = {
      {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}, {0, 0}}};
  // bases is indexed without a check, so it needs at least as many pairs as comn has records; both
  // have five.
  for (size_t i = 0; i < comn.size(); ++i) {
    ComRec& c = comn[i];
    c.cport = bases[i].first;
    c.cirq = bases[i].second;
    c.minit = "ATZ";
    c.mdial = "ATDT";
    // The index counts from 0 but the text from 1: the first record gets "Serial Port:1
    // Speed:115200".
    c.mcomminit = "Serial Port:" + std::to_string(i + 1) + " Speed:115200";
    c.warten = 5;
    c.ring = true;
    c.postsperre = true;
    c.userts = true;
    c.tlevel = 2;
  }
  // The fifth record departs from the common values. These lines must follow the loop, which has
  // just set ring to true for it too.
  comn[4].igcts = true;
  comn[4].userts = true;
  comn[4].ring = false;

  // Six pairs in the order of the array's first index. The array has no table row, so this line is
  // its only source of defaults, for both resets.
  pmlimits = {{{10000, 0}, {16384, 16384}, {0, 0}, {16384, 16384}, {20000, 20000}, {20000, 0}}};
}

}  // namespace

// Puts back run state such as quit and startup along with the configuration, so calling it later
// in the run discards everything loaded so far. Only ownpath and tamrixexepath keep their values.
void resetsettings()
{
  resetentries(false);
  ntused.fill(0);
  domainlist.clear();
  resetrecords();
}

// Run before a configuration is read, this gives keys absent from the file their defaults instead
// of leftovers. The language, the run state, ntused and domainlist stay as they are.
void resetconfigsettings()
{
  resetentries(true);
  resetrecords();
}

namespace {
// The globals hold their defaults from the start of the program.
const bool initialised = (resetsettings(), clockready = true);
}  // namespace

namespace {

// Enrolls the full reset, not the configuration one. Objects of one file are initialised in the
// order of their definition, so the settings already hold their defaults when this is constructed.
const ResetRegistration registeredreset{"base/settings", resetsettings};

}  // namespace

}  // namespace dunrik
