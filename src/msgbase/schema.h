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
#include "msgbase/hooks.h"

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

// Opens MSGS, USER, BRETTER, BEZUEGE and MIMETYP from the program directory
// with their indexes into the handles above, unless they are open; sets
// opendb (handles.h).
void opendatabases();
// Closes whichever of them are open; clears opendb and closed.
void closedatabases();
// Fills the field-number variables from the open handles.
void getfieldnumbers();

// --- index callback --------------------------------------------------------
// The message base's index callback: index counts and keys of its tables,
// and the progress box of index builds, packs and reworks.
void msgbaseicp(dbIndexCRec& icr);

// The progress box uses uihooks msgbox/closebox and mbprogress (msgbase/upcalls.h).

// Installs msgbaseicp as the engine's callback. Called by the start-up
// before the tables are opened. (The message base's own answers to its
// hooks are their fallbacks, msgbase/hooks.h; nothing installs them.)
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
