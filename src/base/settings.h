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

// --- Browser state shared with the message base -------------------------------
extern bool aufbau;        // the browser rebuilds its list
extern bool trennall;      // "TrennzeilenAlle" (J): separators in every read mode
extern int32_t readmode;   // 0 all, 1 unread, other: newer than readdate
extern int32_t readdate;   // packed date of read mode 2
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
extern uint8_t extrakttyp;       // the form of saved messages ("ExtraktTyp", 1)
extern std::string quotechar;    // "Quote" ("> ")
extern uint8_t quotebreak;       // "QuoteBreak" (79)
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
extern uint8_t termcom;        // "TermCOM" (0: the default server's port)
extern int32_t termbaud;       // "TermBaud" (0: the default server's speed)
extern std::string terminit;   // "TermInit" ("ATZ"): modem commands sent at start
extern bool termstatus;        // "TermStatus" (J): status line on

// --- Limits of input ---------------------------------------------------------------
extern int32_t maxlinelength;  // longest line read from a file or a peer (1 MiB); longer: damaged input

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

// --- Localized weekday names (loaded with the language) --------------------------
extern std::string _days_;  // seven names of _daylen_ characters each
extern int32_t _daylen_;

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

// --- The table ------------------------------------------------------------------
// One setting: its configuration key (empty for run-time state that no file
// holds), its variable, its default and, for numbers, the range a value
// read from a file is clamped to.
struct SettingDef {
  using Var = std::variant<bool*, uint8_t*, int16_t*, int32_t*, std::string*>;
  using Value = std::variant<bool, int64_t, std::string_view>;
  std::string_view key;
  Var var;
  Value def;
  int64_t min = 0;
  int64_t max = 0;
};

// Every scalar setting and run-time global above, in the order above. The
// lists and records (ntused, domainlist, viewers, pmcrypt, extraktheader)
// and the directories derived from ownpath are reset by resetsettings()
// itself.
const std::vector<SettingDef>& settingstable();
// The entry of a configuration key (case-insensitive); nullptr when none.
const SettingDef* findsetting(std::string_view key);

// Gives every global above its default. The directories are derived from
// ownpath, which keeps its value (start-up sets it).
void resetsettings();

}  // namespace dunrik
