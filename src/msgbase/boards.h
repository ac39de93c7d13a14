// Boards and their order, header output and reply data: creating a board
// from a line of a server's board list, giving a new board its place in
// the user's board order (BRETTER field Index, walked through index 4), the
// two renumberings of the whole order, writing a header into an open file,
// collecting what the composer needs of the message being answered, and
// the net type of a user's server.
//
// Board order: the board list shows BRETTER in the order of Index. A new
// board gets a value between its neighbours by name so that existing rows
// keep theirs; renumbered boards are spaced 100 apart from 10000. Rows
// whose Index is 0 have no place in the order and keep 0 when renumbered.
//
// Everything works on the open tables of schema.h (bbase, mbase, ubase).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "database/database.h"
#include "msgformat/header.h"

namespace dunrik {

class DosFile;

// Writes the header as the writer produces it (ZConnect or Z-Netz lines)
// in one block at the current position of f, which is open with record
// size 1. False, with the I/O result pending, when the write failed.
bool writeheader(THeader& hd, DosFile& f);

// The Flags byte a new board of a server of net type nt starts with:
// value 16 (RFC board) for the RFC net types, else 0.
uint8_t newbrettflags(uint8_t nt);

// The substitute address of the current BRETTER row of d; empty when its
// Adresse holds the Fido origin instead.
std::string boardsubstaddress(DB d);

// Appends a BRETTER row and leaves it as the current row of bbase (its
// Index is 0 until it is placed).
void addnewbrett(const std::string& brettname, const std::string& kommentar, const std::string& pollbox,
                 int16_t haltezeit, int32_t gruppe, uint8_t flags);

// Creates the board that board-list line s names for server box unless it
// exists; n counts the boards created. A given comment replaces the one of
// an existing board. netztyp is the server's net type; order_ende lets a
// new board go to the end of the order (with the setting "NeueBrEnde").
void makebrett(const std::string& s, int32_t& n, const std::string& box, uint8_t netztyp, bool order_ende);

// Places the current BRETTER row (a board just created) after the board
// that precedes it by name; renumbers the order first when there is no
// room. The current index and row of bbase stay.
void setbrettindex();
// Places the current BRETTER row at the end of the order.
void setbrettindexende();

// Numbers all boards 10000, 10100, ... in the order of their names (case
// ignored), with a progress box.
void alphabrettindex();
// Renumbers the boards 10000, 10100, ... keeping their present order;
// rows with Index 0 keep it. Sets aufbau.
void reorgbrettindex();

// What an answer carries of the message answered (get_bezug); the
// writer puts it into its send request.
struct ReplyGlobals {
  std::string bezug;   // id of the message answered
  std::string orgref;  // its ORG_MSGID
  uint8_t beznet = 0;  // its net type
  bool pmreply = false;  // a private answer to a board message
  // The path of a MausTausch message answered; left alone for other nets.
  std::optional<std::string> replypath;
};

// Prepares an answer to the current MSGS message: its subject (text 343
// when it has none), what the answer carries of it (returned), the Fido recipient
// name (fidoto), the recipients (repto, reptoanz) and the answer's
// references, keywords and distribution. pm: a private answer;
// indirectquote: the answer quotes a forwarded message. An unreadable
// header counts as an empty one.
ReplyGlobals get_bezug(bool pm, std::string& repto, int32_t& reptoanz, std::string& betreff, TSendUUData& sdata,
                       bool indirectquote);

// The net type of the server user adr is polled through; 0 for an unknown
// user.
uint8_t usernetztyp(const std::string& adr);

// Positions bbase on the BRETTER row of a board key ("A" + its four-byte
// internal number, index 3); the index of bbase is kept. False when none.
bool seekboard(const std::string& brett);

// The look-ups the commands keep asking for. Each positions its table
// (changing its index as a seek does) and says whether the row was found;
// a miss leaves the table where the search stopped.
//
// ubase on the user of that name (index 1, upper-cased).
bool seekuser(const std::string& name);
// bbase on the board of that name, its kind letter first ("A" for a board,
// "1" for an internal one), by index 1, upper-cased.
bool seekboardname(const std::string& name);
// bbase on the board of mbase's current message (index 3, by the board key
// without its kind letter).
bool seekmsgboard();

}  // namespace dunrik
