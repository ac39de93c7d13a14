// The user's settings and the shared run-time globals of the application,
// in the one home every layer can read them from. They are plain globals,
// as every unit reads them. settingstable() names each with its
// configuration key, variable, default and range; resetsettings() gives
// every one its default from that table (what the configuration reader
// starts from), so tests begin from a known state, and the configuration
// reader and writer are driven from the same table. The configuration
// reader, the settings dialogs and start-up change them; the lower units
// only read them unless noted.
//
// A new setting is a variable here and one line in the table in
// settings.cpp (key, variable, default, range); nothing else sets defaults.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dunrik {

// --- Directories and program -------------------------------------------------
extern std::string ownpath;        // program directory, with trailing "\"
extern std::string temppath;       // temporary files, trailing "\"; default ownpath + "TEMP\"
extern std::string extractpath;    // "ExtractDir=", default ownpath + "FILES\"
extern std::string logpath;        // log directory, default ownpath + "LOG\"
extern std::string sendpath;       // "SendfileDir", default ownpath + "SEND\"
extern std::string filepath;       // "FileDir", default ownpath + "FILES\"
extern std::string fidopath;       // Fido files, ownpath + "FIDO\" (no key)
extern std::string docdir;         // help files, shipped beside the program (no key)
extern std::string tamrixexepath;  // the executable's path, recorded at start

// --- Screen -------------------------------------------------------------------
extern int32_t screenwidth;  // columns (80)
extern int32_t screenlines;  // lines (25)

// --- Servers and nets ---------------------------------------------------------
extern std::string defaultbox;   // name of the default server
extern std::string deffidobox;   // the default Fido server
extern std::string fidoto;       // Fido recipient of the message being composed
extern std::array<int32_t, 100> ntused;  // configured servers per net type
extern std::vector<std::string> domainlist;  // own domains, sorted, lower case
extern int32_t netzgruppe;  // INT_NR of the GRUPPEN row "Netz"
extern int32_t intgruppe;   // INT_NR of the GRUPPEN row of the internal boards
extern bool fidobin;        // marker file "fido-bin" exists: binaries for Fido

// --- Browser (its view state: msgbase/viewstate.h) -----------------------------
extern bool trennall;      // "TrennzeilenAlle" (J): separators in every read mode
extern bool parddebug;     // command-line option "dd"

// --- Users and boards ---------------------------------------------------------
extern int16_t stdhaltezeit;    // "StdHaltezeit" (14)
extern int16_t stduhaltezeit;   // "StdUserHaltezeit" (0)
extern int16_t neuusergruppe;   // "NeuUserGruppe" (1)
extern bool newuseribm;         // "NewUserIBM" (J)
extern uint8_t useraufnahme;    // "Useraufnahme" (3: "PMs")
extern bool userboxname;        // "UserbrettBox" (J)
extern bool newbrettende;       // "NeueBrEnde" (N)
extern bool brettkomm;          // "Brettkommentar" (J)

// --- Import and message format ------------------------------------------------
extern bool replaceetime;       // "12:00" (N)
extern bool noarchive;          // "NoArchive" (N)
extern bool zc_mime;            // "ZC-MIME" (N)
extern bool smallnames;         // "Kleinschreibung" (N)
extern bool ombrelverkettung;   // "OmbrelVerkettung" (N)
extern bool adrpmonly;          // "AdrPMonly" (N)
extern bool zc_xposts;          // always on ("ZCrossPostings" is ignored)
extern uint8_t maxcrosspost;    // "Maxcrosspost" (10)
extern bool maildelxpost;       // "MailDelXPost" (N)
extern bool grosswandeln;       // "GrossWandeln" (J)
extern bool ignoresupcancel;    // "IgnoreSupCancel" (N)
extern bool empfbest;           // "EmpfangsBestaetigung" (J)
extern std::string empfbkennung;  // "EmpfBestKennung" ("##")

// --- PGP ----------------------------------------------------------------------
extern bool usepgp;       // "UsePGP" (N)
extern bool pgp_autoam;   // "PGP-AutoAM" (N)
extern bool pgp_autopm;   // "PGP-AutoPM" (J)
extern bool pgp_uucp;     // "uucp-pgp" (N)
extern bool pgp_fido;     // "fido-pgp" (N)

// --- Extraction, quoting, viewers, editors, printer ----------------------------
extern uint8_t extrakttyp;       // the form of saved messages (from "ExtraktTyp", 1)
extern std::string quotechar;    // "Quote" ("> ")
extern uint8_t quotebreak;       // "QuoteBreak" (79)
extern std::string quotecharset; // further quote marks (":|"), counted with "OtherQuoteChars"
extern std::string varlister;    // "Lister" (empty: internal lister)
extern bool listscroller;        // "ListScroller" (N)
extern uint8_t exteditor;        // "ExtEditor" (1; 2 and 3 select an external one)
extern std::string vareditor;    // "Editor" ("Q.EXE")
extern std::string druckprog;    // "DruckProg" ("lpt")
extern std::array<std::string, 2> mheadercustom;  // "HeaderCustom1/2"

struct ViewerEntry {
  std::string ext;   // file extension
  std::string prog;  // command line with "$FILE"
};
// Entries 1 to 7 are [0] to [6]; 1-3 the fixed GIF, LBM and PCX viewers.
extern std::array<ViewerEntry, 7> viewers;

struct PmCryptEntry {
  std::string encode;  // command lines with "$KEY", "$INFILE", "$OUTFILE", "$USER"
  std::string decode;
  std::string name;    // shown to the user
  bool binary = false;
};
// Ciphers 1 to 3 are [0] to [2].
extern std::array<PmCryptEntry, 3> pmcrypt;

// The header-line list of the header view: v[0..anz] are item codes.
struct ExtHeaderType {
  std::array<uint8_t, 41> v{};
  int32_t anz = -1;
};
extern ExtHeaderType extraktheader;

// --- Phone prefixes -------------------------------------------------------------
extern std::string vorwahl;      // "Vorwahl" ("49-631")
extern std::string intvorwahl;   // "IntVorwahl" ("00")
extern std::string natvorwahl;   // "NatVorwahl" ("0")

// --- Serial lines ------------------------------------------------------------
// The device behind serial port n ("COMn-Device"; port 0 is "/dev/modem",
// ports 1 to 4 "/dev/ttyS0" to "/dev/ttyS3"). Ports above 4 are
// "/dev/ttyS" + (n - 1).
extern std::array<std::string, 5> comdevice;

// --- Message extraction and private-mail ciphers ---------------------------------
// "DESTailByte" (0xA5): the byte the DES coder combines with the up to 7
// bytes behind the last whole block; every program exchanging DES-coded
// mail with this one must use the same value.
extern uint8_t destailbyte;

// --- Terminal mode ------------------------------------------------------------
extern uint8_t termcom;        // "TermPort" (0: the default server's port)
extern int32_t termbaud;       // "TermBaud" (0: the default server's speed)
extern std::string terminit;   // "TermInit" ("ATZ"): modem commands sent at start
extern bool termstatus;        // "TermStatus" (J): status line on

// --- Limits of input ---------------------------------------------------------------
extern int32_t maxlinelength;  // longest line read from a file or a peer (1 MiB); longer: damaged input
// Longest line of a message that the converters' readers and the ZConnect
// header reader take from a file (64 MiB): lines have no length limit of
// their own, this bound only keeps memory in check. A longer line makes its
// message damaged; the converters set that one message aside.
extern int32_t maxmsgline;
// The mail and news clients (POP3, IMAP, NNTP, SMTP):
extern int32_t netcmdtimeout;  // "NetCmdTimeout" (600): seconds one command's whole answer may take
extern int32_t netmaxmsgsize;  // "NetMaxMsgSize" (65536): KiB of the largest mail or article fetched

// --- Support configuration and control numbers -----------------------------------
// "SupportName" (""), "SupportAdresse" (""): the support sender by its real
// name (or a part of its address) and its MausTausch address; empty turns
// the support configuration off.
extern std::string supportname;
extern std::string supportadresse;
// "DwCtlFaktorDatum" (7), "DwCtlFaktorMsgid" (13), "DwCtlDivisor" (3): the
// control number of "X-DW-CTL" divided by the divisor must equal the sum of
// the bytes of the date times the first factor and of the message id
// times the second; the sending side must use the same values.
extern int32_t dwctlfaktordatum;
extern int32_t dwctlfaktormsgid;
extern int32_t dwctldivisor;
// "SupportCfg" (""): the file name a message to the support carries;
// "DwCtlMarker" (""): the marker file in the program directory ("%s" is the
// message's date as yymmdd) that must exist for a control number to be
// sent. Either empty: no control number is sent.
extern std::string supportcfg;
extern std::string dwctlmarker;

// --- Localized weekday names (loaded with the language) --------------------------
extern std::string _days_;  // seven names of _daylen_ characters each
extern int32_t _daylen_;

// --- Main configuration file: the remaining keys of "DUNRIK.CFG" ---------------
// Named after their key unless the comment names another; flags default
// to N unless marked (J).
// General: display, lists, directories, archivers, printer, editor, mouse.
extern bool enable_utf8;        // "Enable-UTF8"
extern uint8_t defextrakttyp;   // "ExtraktTyp" (1), copied into extrakttyp after reading
extern uint8_t brettanzeige;    // "Brettanzeige" (0)
extern bool showungelesen;      // (J)
extern bool showmsgdatum;       // (J)
extern bool listvollbild;       // (J)
extern bool listuhr;            // (J)
extern bool listendcr;
extern bool listwrap;           // (J)
extern std::string viewer_save;     // "ViewerSave" (".BMP.GIF.JPG.PCX.IFF.PDF")
extern std::string viewer_lister;   // "ViewerLister" (".TXT.ASC")
extern std::string viewer_scanner;  // "ViewerVirscan" (empty)
extern bool delviewtmp;
extern bool autocpgd;           // "AutoCPgDn" (J)
extern uint8_t configscreenlines;  // "ScreenLines" (25)
extern uint8_t configscreenwidth;  // "ScreenCols" (80)
extern uint16_t scrsaver;       // "ScreenSaver" (300 seconds)
extern bool softsaver;          // (J)
extern bool blacksaver;
extern bool vesa_dpms;          // "VESA-DPMS"
extern int32_t maxbinsave;      // "MaxBinarySave" (20)
extern int32_t maxnetmsgs;      // "MaxNetMsgs" (20000)
extern bool rehochn;            // "ReHochN"
extern bool showlogin;          // (J)
extern std::string archivbretter;  // "ArchivBretter" (empty)
extern bool archivloesch;       // "ArchivLoeschen"
extern bool archivtext;         // "ArchivVermerk" (J)
extern bool shell25;
extern bool edit25;
extern uint16_t minmb;          // "MinMB" (4)
extern bool askquit;
extern int32_t drucklpt;        // "LPT" (1; 1..5)
extern std::string printername; // "PrinterName" ("lp")
extern std::string druckinit;   // "DruckerInit" (empty)
extern std::string druckexit;   // "DruckerExit" ("^L")
extern uint8_t druckformlen;    // "Seitenlaenge" (65)
extern std::string druckff;     // "FormFeed" ("^L")
extern uint8_t drucklira;       // "DruckRand" (0)
extern bool dw_tearline;        // "Dunrik-Tearline" (J)
extern bool userslash;          // (J)
extern std::string editorbakext;  // "EditBackup" ("BAK")
extern std::string editcharset;   // "EditCharset" ("IBM437")
extern bool keepedname;
extern uint8_t sabsender;       // "AbsenderAnzeige" (0)
extern uint16_t envspace;       // "Environment" (0)
extern int32_t defreadmode;     // "ReadMode" (2), the main window's first read mode
extern bool aamsg, aabrett, aauser;  // "AutoAdvance" (J, J, N: three letters)
extern bool scrolllock;
extern bool hayescomm;          // "HayesBefehle" (J)
extern bool haltown;            // "EigeneMsgsHalten"
extern bool haltownpm;          // "EigenePMsHalten"
extern bool saveuvs;            // "SaveUnversandt"
extern std::string trennchar;   // "Trennzeichen" ("-")
extern bool autoarchiv;
extern bool baumadresse;        // "BezugsBaumAdr"
extern bool swapmauskeys;       // "SwapMaus"
extern uint8_t mausdblclck;     // "Doppelklick" (7; 1..50)
extern int32_t mauswheelstep;   // "MausWheel" (3; 1..120)
extern bool conviso;            // "ISO2IBM"
extern bool _usersortbox;       // "UserSortBox"
extern bool komarrows;          // "KommPfeile" (J)
extern bool listautoscroll;     // (J)
extern std::string orga;        // "Organisation" (empty)
extern bool ndelpuffer;         // "PufferLoeschen"
extern bool soundflash;
extern bool showrealnames;      // (J)
extern bool ss_passwort;        // "ScrSaverPW"
extern uint16_t pwresetkey;     // "PWResetKey" (27947): constant of the start password's reset code
extern bool leaveconfig;
extern bool netcalllogfile;
extern bool listhighlight;      // (J)
extern bool listfixedhead;
extern std::string waehrung;    // "Waehrung" ("DM")
extern int32_t gebnoconn;       // "GebNoconn" (0)
extern bool gebcfos;
extern bool autofeier;          // "Feiertage" (J)
extern bool shellshowpar;       // "Shell-Showpar"
extern bool shellwaitkey;       // "Shell-Waitkey"
extern bool pgpbatchmode;       // "PGP-Batchmode" (J)
extern std::string pgp_userid;  // "PGP-UserID" (empty)
extern bool pgp_waitkey;        // "PGP-WaitKey"
extern bool pgp_log;            // "PGP-Logfile"
extern bool pgp_signall;        // "PGP-SignAll"
extern std::string pgpversion;  // "PGP-Version" ("2.6.x")
extern std::string pgp_gpgencodingoptions;  // "PGP-GPGEncodingOptions" (empty)
extern bool pgp_mime;           // "PGP-MIME" (J)
extern bool userautocreate;
extern bool msgbeep;            // "MessageBeep"
extern bool netcallunmark;      // (J)
extern bool defaultnokop;
extern bool blind;              // "Blindensupport"
extern bool quotecolors;        // (J)
extern uint8_t trennkomm;       // "TrennKommentar" (3; 1..3)
extern bool termbios;           // "TerminalBIOS"
extern bool tonsignal;
extern bool msgnewfirst;
extern std::string msgfeldtausch;  // "MsgFeldTausch" ("FGDAEB")
extern std::string usrfeldtausch;  // "UsrFeldTausch" ("FHGBAK")
extern bool magics;
extern uint8_t rtamode;         // "RTA-Mode" (0x8D); bit 1 is the old "askreplyto"
extern bool rtastandard;        // "RTA-Standard" (J)
extern std::string rtaownaddresses;    // "RTA-OwnAddresses" (empty)
extern std::string rtanoownaddresses;  // "RTA-NoOwnAddresses" (empty)
// ZConnect and address data.
extern bool breaklogin;         // "InterruptLogin"
extern bool zc_iso;             // "ZC-ISO"
extern std::string postadresse; // "Post" (empty)
extern std::string telefonnr;   // "Telefon" (empty)
extern std::string wwwhomepage; // "Homepage" (empty)
// MausNet.
extern bool maxmaus;            // "MausLimit" (J)
extern bool mauslesebest;       // "LeseBestaetigung"
extern bool mauspsa;            // "MausStatus" (J)
extern bool mausmpbin;          // "BinMIME"
// RFC mail and news.
extern bool mimeqp;             // "MIMEqp"
extern bool rfc1522;            // (J)
extern bool rfcappendoldsubject;  // "RFCAppendOldSubject", also "RFC_AddOldBetreff"
extern bool newsgroupdisp;      // "NewsgroupAnzeige"
extern bool newsgroupdispall;   // "NewsgroupAnzeigeAlle"
extern bool multipartbin;       // "BinMultipart" (J)
// Fido.
extern bool autodiff;           // (J)
extern std::string brettalle;   // "BrettEmpfaenger" ("Alle" with German texts, else "All")
extern bool showfidoempf;       // "ShowFidoto" (J)
extern bool fidodelempty;
extern bool keepvia;
extern bool autotic;            // (J)
extern bool keeprequests;       // (J)
// ISDN.
extern uint8_t isdn_int;        // "ISDN1-Int" (0xF1, written "$F1")
extern std::string isdn_eaz;    // "ISDN1-EAZ" ("0", one character)
extern uint8_t isdn_controller; // "ISDN1-Controller" (0)
extern std::string isdn_incoming;  // "ISDN1-MSN-Incoming" (empty)
extern std::string isdn_outgoing;  // "ISDN1-MSN-Outgoing" (empty)
// Uploads and downloads of the terminal.
extern bool autoupload;         // (J)
extern bool autodownload;       // (J)
// Read but never written back.
extern std::string unescape;    // "UnEscape" (empty; read upper-cased)
extern bool editvollbild;       // "EditVollbild" (forced to N after reading)
extern bool showmsgpath;        // "ShowMsgPath"
extern bool showmsgid;          // "ShowMsgID"
extern bool showmsgsize;        // "ShowMsgSize" (J)
extern bool askreplyto;         // "askreplyto", folded into bit 1 of rtamode
extern bool pointlist4d;        // "4D-Pointlist"
extern bool longnames;          // "LongNames"
extern bool shrinkuheaders;     // "UShrinkHeader"
extern std::string pointlistn;  // "Pointliste"
extern std::string pointdiffn;  // "Pointdiff"

// The built-in default net and node of incomplete Fido addresses (zone 2):
// "DefaultFidoNet" (240), "DefaultFidoNode" (0).
extern int32_t defaultfidonet;
extern int32_t defaultfidonode;

// --- Run-time state set at start (initvar) -----------------------------------------
extern std::string mysection;  // section of the directories file ("Linux")
extern bool usenewcfg;         // the directories come from the sectioned file
extern int32_t shortkeys;      // short key help entries in use (0)
extern bool kludges;           // (true)
extern bool clipboard;         // the program's clipboard is offered (true)
extern std::string gakas;      // (empty)
extern std::string autocrash;  // (empty)

// --- Structured settings -------------------------------------------------------
// One serial port. Ports 1 to 4 (comn[0..3]) are configured by the
// "COMn-..." keys; the fifth only has defaults.
struct ComRec {
  bool fossil = false;
  uint16_t cport = 0;     // I/O base address
  uint8_t cirq = 0;
  std::string mcomminit;  // line-opening string of the serial layer
  std::string minit;      // modem init command
  std::string mexit;
  std::string mdial;
  uint8_t warten = 0;     // "Warten"
  bool igcd = false;
  bool igcts = false;
  bool userts = false;
  bool ring = false;
  bool u16550 = false;
  bool postsperre = false;  // "Waehlsperre": dial lock
  uint8_t tlevel = 0;       // FIFO trigger level
};
extern std::array<ComRec, 5> comn;

// One function-key slot; a group holds slots 1 to 10 ([0..9]).
struct FKeyEntry {
  std::string menue;       // menu text
  std::string prog;        // command line
  bool warten = false;
  bool bname = false;
  uint8_t ntyp = 0;        // 0..3: extract format of "$FILE"
  bool listout = false;
  uint16_t speicher = 0;   // memory, 50..700
  bool vollbild = false;
  bool autoexec = false;
};
using TFKey = std::array<FKeyEntry, 10>;
// Groups "Z", "Shift", "Ctrl", "Alt" and "#Z" in this order.
extern std::array<TFKey, 5> fkeys;

// Unpack command lines with "$ARCHIV" and "$DATEI" ("UnARC" ... "UnRAR").
struct TUnpacker {
  std::string unarc, unlzh, unzoo, unzip, unarj, unpak, undwc, unhyp, unsqz, unrar;
};
extern TUnpacker unpacker;

// Size limits in bytes per net family 1 to 6 ([0..5]): [0] private
// messages ("MaxNetPM"), [1] local messages ("MaxLocalPM").
extern std::array<std::array<int32_t, 2>, 6> pmlimits;

// The system's time zone (TZ, else the local clock's) at the given time,
// in the form of the zone setting: "W+0", "S+2", "W-5:30". The setting's
// default; a zone the user set wins.
std::string defaulttimezone(std::time_t now);
// --- Screen, menus and program state of the application frame -------------------
extern bool deutsch;         // the German interface is active (set by the language loader; true)
extern bool languageopt;     // more than one language file exists (false)
extern bool pardebug;        // command-line option "/d" (false)
extern uint8_t savetype;     // "SaveType" (0: settings are saved at once)
extern bool auswahlcursor;   // "Auswahlcursor" (N): cursor on the selected menu entry
extern bool dispusername;    // "ShowUsername" (N): own address in the separator line
extern bool _maus;           // "Maus" (J): the mouse is used
extern bool mausshinit;      // "MausInit" (N): re-initialise the mouse after programs
extern bool parmaus;         // command-line option "/maus" (false)
extern bool quit;            // a step asks to end the program (false)
extern bool startup;         // start-up running (true until the start-up checks end)

// --- Built-in default passwords of a new server's parameter file ---------------
// "DefaultBoxPasswort" ("PLOVAK" with German texts, else "QAVIRN"): the
// login, online and area-manager passwords; "DefaultFilescanPW" ("PLOVAK"):
// the file scanner's password.
extern std::string defboxpasswort;
extern std::string deffilescanpw;

// --- Configuration files: further keys and the values derived while reading ------
extern bool otherquotechars;   // "OtherQuoteChars" (N)
// Working copies the configuration reader and writer keep: the values as
// last saved, which dialogs use to undo temporary changes, and the user
// list's sort order in use.
extern bool otherqcback;       // otherquotechars as last read or saved
extern bool listwrapback;      // listwrap as last read or saved
extern bool usersortbox;       // from "UserSortBox" after reading
extern std::string swapfilename;  // name of the swap file ("NNNN.SWP"), set after reading
// The second configuration file "DUNRIK2.CFG" (besides "DefaultBox",
// "DefaultFidoBox" and "EmpfBestKennung" above).
extern int32_t wpz;            // "BetragProZeile" (120): call charges per line
extern std::string shrinknodes;   // "ShrinkNodelist" (empty): nets kept when the nodelist shrinks
extern int32_t ns_minflags;    // "Nstat-MinFlags" (2)
extern int32_t largestnets;    // "Nstat-AnzahlNetze" (10)
extern bool countdown;         // "CountDown" (N)
extern std::string fidolastseek;  // "FileSuche" (empty): last search in the Fido file lists
extern bool xsa_netalle;       // "TL-NetcallAlle" (J): call statistics over all servers
// The sectioned directories file "TAMRIX.CFG", section "Linux".
extern std::string termdevice;  // "TermDevice" (empty: the device of the terminal's port)

// --- The table ------------------------------------------------------------------
// One setting: its configuration key (empty for run-time state that no file
// holds), its variable, its default and, for numbers, the range a value
// read from a file is clamped to.
// A text whose default depends on other state (the program directory, the
// language, today's date) has a function in place of a fixed value.
struct SettingDef {
  using Var = std::variant<bool*, uint8_t*, int16_t*, uint16_t*, int32_t*, std::string*>;
  using TextFn = std::string (*)();
  using Value = std::variant<bool, int64_t, std::string_view, TextFn>;
  std::string_view key;
  Var var;
  Value def;
  int64_t min = 0;
  int64_t max = 0;
};

// Every scalar setting and run-time global above, in the order above. The
// lists and records (ntused, domainlist, viewers, pmcrypt, extraktheader,
// comn, fkeys, pmlimits) are reset by resetsettings() itself.
const std::vector<SettingDef>& settingstable();
// The entry of a configuration key (case-insensitive); nullptr when none.
const SettingDef* findsetting(std::string_view key);

// Gives every global above its default. The directories are derived from
// ownpath, which keeps its value (start-up sets it); the time zone of the
// date services gets its default from today's date (wallclock()).
void resetsettings();
// Gives only the settings of the configuration files their defaults (the
// entries with a key, the values derived from keys, the lists and records
// the files hold); run-time state and command-line flags keep theirs.
void resetconfigsettings();
// The default of one entry, as resetsettings() gives it: a bool, an
// int64_t or a std::string.
std::variant<bool, int64_t, std::string> settingdefault(const SettingDef& s);

}  // namespace dunrik
