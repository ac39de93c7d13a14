// The message base's tables: the layouts of the eleven tables, the index
// keys the database engine asks for through the index callback, the open
// handles of the five main tables with the field numbers the rest of the
// program addresses them by, and the default rows of a new MIMETYP.
//
// The tables live in the program directory (ownpath). The handles and field
// numbers are plain globals, set by opendatabases/getfieldnumbers and
// cleared by closedatabases; the layout definitions live as long as the
// program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/database.h"
#include "msgbase/upcalls.h"

namespace dunrik {

// One field of a table layout: a string of at most size characters, an
// integer of size bytes shown width digits wide, or an external field.
struct MsgbaseField {
  const char* name;
  uint8_t typ;     // dbTypString, dbTypInt or dbTypExtern
  uint16_t size;   // characters or bytes (0 for external fields)
  uint8_t width;   // display width of integers
};

struct MsgbaseTable {
  const char* name;  // upper case, the file name without extension
  std::vector<MsgbaseField> fields;
};

// The eleven tables in the order MSGS, BRETTER, USER, BOXEN, GRUPPEN,
// SYSTEME, AUTOMSG, PSEUDOS, BEZUEGE, MIMETYP, SPAMFLT.
const std::vector<MsgbaseTable>& msgbasetables();

// Layout version kept in user flag word 4 of MSGS.
inline constexpr uint16_t msgbase_layout_version = 4;

// The path of a message-base file in the program directory.
std::string msgbasefile(const std::string& name);

// Creates the table (one of msgbasetables(), by name) in the program
// directory; MSGS gets the layout version. Its files are private (0600):
// USER holds the private-mail passwords.
void createmsgbasetable(const std::string& name);

// Opens the table from the program directory with its indexes, runs f on
// it and closes it again (also when f raises).
void withtable(const std::string& name, const std::function<void(DB)>& f);

// Board key of MSGS: the type character and the four bytes of nr, most
// significant first.
std::string mbrett(char typ, int32_t nr);
// The same for the current row of an open BRETTER or USER table: the type
// character and the row's INT_NR.
std::string mbrettd(char typ, DB dbp);

// --- open tables and field numbers ----------------------------------------
extern DB mbase, ubase, bbase, bezbase, mimebase;

extern int bb_brettname, bb_kommentar, bb_ldatum, bb_flags, bb_pollbox, bb_haltezeit, bb_gruppe, bb_index,
    bb_adresse;
extern int ub_username, ub_adresse, ub_kommentar, ub_adrbuch, ub_pollbox, ub_haltezeit, ub_userflags,
    ub_codierer;
extern int mb_brett, mb_absender, mb_betreff, mb_origdatum, mb_empfdatum, mb_groesse, mb_typ, mb_halteflags,
    mb_gelesen, mb_unversandt, mb_ablage, mb_adresse, mb_msgsize, mb_wvdatum, mb_msgid, mb_netztyp, mb_name,
    mb_flags, mb_mimetyp;
extern int bezb_msgpos, bezb_msgid, bezb_ref, bezb_datum;
extern int mimeb_typ, mimeb_extension, mimeb_programm;

// --- the flag words of USER and BRETTER, by name --------------------------
// Nothing outside this unit reads or writes UserFlags or Flags of those
// tables by field number or tests their bits by value.

// USER UserFlags.
enum class UserFlag : uint8_t {
  nofilter = 1,   // the user's filter switch is off
  encode = 2,     // private mail to the user is encoded (with its Codierer)
  distlist = 4,   // the record is a distribution list
  noibm = 8,      // the user's mail must not contain IBM characters
  receipt = 16,   // a receipt is requested with every private message
};
// BRETTER Flags.
enum class BoardFlag : uint8_t {
  holdmsgs = 1,   // the hold value counts messages, not days
  unread = 2,     // the board has new messages
  nofilter = 4,   // the filter switch is off
  locked = 8,     // messages go to the substitute address
  rfc = 16,       // the board's server is of an RFC net type
  origin = 32,    // Adresse holds the Fido origin
};

// A bit of a flag word held in a variable (the forms edit the whole word).
constexpr bool hasflag(uint32_t word, UserFlag f) { return (word & static_cast<uint8_t>(f)) != 0; }
constexpr bool hasflag(uint32_t word, BoardFlag f) { return (word & static_cast<uint8_t>(f)) != 0; }
template <class Flag>
constexpr void setflag(uint8_t& word, Flag f, bool on)
{
  word = static_cast<uint8_t>(on ? (word | static_cast<uint8_t>(f)) : (word & ~static_cast<uint8_t>(f)));
}
// The priority of private messages to a user (bits 5 to 7 of UserFlags).
constexpr int userprio(uint32_t word) { return static_cast<int>((word >> 5) & 7); }
constexpr void setuserprio(uint8_t& word, int prio)
{
  word = static_cast<uint8_t>((word & 0x1f) | ((prio & 7) << 5));
}

// The flag word of the current row of d, a USER (BRETTER) table or one of
// its layout, whole, and one bit of it; a write stores only that field.
uint8_t userflags(DB d);
void setuserflags(DB d, uint8_t flags);
bool userflag(DB d, UserFlag f);
void setuserflag(DB d, UserFlag f, bool on);
uint8_t boardflags(DB d);
void setboardflags(DB d, uint8_t flags);
bool boardflag(DB d, BoardFlag f);
void setboardflag(DB d, BoardFlag f, bool on);
// The UserFlags of a new user: the filter off, IBM characters refused
// unless new users take them (the setting newuseribm).
uint8_t newuserflags();
// Whether the current USER row of d is a distribution list.
inline bool isdistlist(DB d) { return userflag(d, UserFlag::distlist); }

// Opens MSGS, USER, BRETTER, BEZUEGE and MIMETYP from the program directory
// with their indexes into the handles above, unless they are open; sets
// opendb (handles.h).
void opendatabases();
// Closes whichever of them are open, and the spam filter's parked table;
// clears opendb and closed. A table that fails to close does not keep the
// others open: the first failure is raised after all are closed.
void closedatabases();
// Fills the field-number variables from the open handles.
void getfieldnumbers();

// --- index callback --------------------------------------------------------
// The message base's index callback: index counts and keys of its tables,
// and the progress box of index builds, packs and reworks.
void msgbaseicp(dbIndexCRec& icr);

// The progress box uses uihooks msgbox/closebox and mbprogress (msgbase/upcalls.h).

// Installs msgbaseicp as the engine's callback. Called by the start-up
// before the tables are opened.
void installmsgbasehooks();

// What the server functions need of a BOXEN row.
struct BoxenNetRecord {
  uint8_t netztyp = 0;     // field "netztyp"
  std::string domain;      // field "domain"
  std::string boxdomain;   // field "boxdomain"
};

// The net-type fields of a server's BOXEN row, by its name in capitals
// (first index), opening and closing the table; nullopt when there is no
// such server.
std::optional<BoxenNetRecord> boxenlookup(const std::string& name);

// Back to the start: handles forgotten (not closed), field numbers 0, the
// progress state and hooks cleared.
void resetmsgbaseschema();

// Appends the default rows of a new MIMETYP ("*/*" and the configured
// viewers).
void initmimedb();

}  // namespace dunrik
