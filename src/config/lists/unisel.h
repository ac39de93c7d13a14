// The one list window over the five small configuration tables of the
// message base: servers ("BOXEN"), groups ("GRUPPEN"), systems
// ("SYSTEME"), pseudonyms ("PSEUDOS") and MIME types ("MIMETYP"). In pick
// mode the user chooses an entry and its name comes back; in edit mode a
// button row under the list starts the new, delete and edit dialogs of the
// table, which run nested inside the window (cfgroutines, upcalls.h) on its
// open table and the state in UniselPage.
//
// One call owns its window, its table (MIMETYP is the run-long mimebase,
// never closed here), its help page and its mouse area. miscbase holds the
// table of list types 1 to 4 while the window is open, so that external
// programs started from a nested dialog close and reopen it too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/database.h"
#include "ui/maske.h"

namespace dunrik {

inline constexpr std::uint8_t kListBoxen = 1;
inline constexpr std::uint8_t kListGruppen = 2;
inline constexpr std::uint8_t kListSysteme = 3;
inline constexpr std::uint8_t kListPseudos = 4;
inline constexpr std::uint8_t kListMimetyp = 5;

// The state of an open selector that its nested dialogs read and change.
struct UniselPage {
  DB d = nullptr;              // the open table, on the first index
  std::uint8_t typ = 0;
  std::int32_t x = 0, y = 0;   // top-left corner of the box
  std::int32_t g = 0;          // list lines
  std::int32_t p = 1;          // bar line (1 .. g)
  std::array<std::int32_t, 101> disprec{};  // record of each line; 0: empty line
  bool rebuild = false;        // set: the page is rebuilt from the current record
  bool empty = false;          // the list shows no record

  // The record under the bar (nothing when the line is empty).
  void gobar() const;
  // The first record of the page, as the base of a rebuild; resetpage():
  // the next rebuild starts from the table's first record.
  void gofirstline() const;
  void resetpage() { disprec[1] = 0; rebuild = true; }
};

// The selector. typ: kListBoxen .. kListMimetyp (other values: nothing,
// ""); edit: edit mode; def: the entry the bar starts on (may be empty).
// Pick mode gives the chosen entry's name ("boxname", "name", "name",
// "kurzname"; MIME types give ""), "" for Esc or an empty list; edit mode
// gives "".
std::string unisel(std::uint8_t typ, bool edit, const std::string& def);

// Selection callbacks of form fields: the field's text is the default, a
// cancelled choice empties it and sets brk.
void boxselproc(customrec& cr);
void gruppenselproc(customrec& cr);

// The display name of a net type.
std::string netz_typ(std::uint8_t nt);

// The list's lines at a screen of lines rows: edit mode, pick mode.
std::int32_t unisellines(std::int32_t lines, bool edit);

}  // namespace dunrik
