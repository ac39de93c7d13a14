// The board and user lists as plain text: importing a list of boards or of
// addresses (a file or the clipboard) creates what does not exist yet;
// exporting writes the user or board list in a chosen order, with group
// or server headings and comments, into a DOS text file or onto the
// clipboard. The working routines take their options as arguments so
// that the dialogs and the tests share them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dunrik {

// What an export writes; see exportlist().
struct ExportOptions {
  bool user = false;        // the user list, else the board list
  bool exkom = false;       // with comments
  bool onlyadress = false;  // users: only address-book entries
  bool sortadress = false;  // users: by address-book group; boards: by group
  bool sortbox = false;     // users: by server; boards: in list order
};

// Creates the boards of a board-list file on the default server; the
// number created. show gets the count after every line (may be empty).
int32_t importbrettfile(const std::string& fn, const std::function<void(int32_t n)>& show = {});
// Creates the users of an address-list file (lines with "@") on the
// default server; without adrb they stay out of the address book. The
// number created.
int32_t importuserfile(const std::string& fn, bool adrb, const std::function<void(int32_t n)>& show = {});
// Writes the list into fn (created anew; lines end in CR LF). False when
// the file could not be created, written or closed. The table keeps its
// index; nothing in the base changes.
bool exportlist(const std::string& fn, const ExportOptions& o, const std::function<void(int32_t percent)>& progress = {});

// The menu commands.
void importbrettliste();
void importuserliste();
void exportub(bool user);

}  // namespace dunrik
