// Keeping boards and users consistent with their messages, and picking or
// joining them: the recipient pickers of input forms, one board's newest
// date and unread mark, marking a message unread, joining two boards or
// two user entries, and rewriting the first recipient of a stored header.
// All routines work on the open tables mbase, bbase and ubase and restore
// the indexes they change.
//
// The screens come from the layers above through msgbase/upcalls.h (tests
// install fakes); without them nothing is picked and the join dialogs are
// cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dunrik {

// What a picker gets from a form field and gives back: the text and the
// cancel flag (the form's own record lives in the user interface; the
// layer that installs the pickers copies between the two).
struct pickrec {
  std::string s;
  bool brk = false;
};

// Unit settings of the pickers.
extern bool autoe_showscr;        // show the whole screen behind the picker
extern bool sel_verteiler;        // distribution lists may be picked
extern int auto_empfsel_default;  // preselected answer of board or user (1 board, 2 user)

// Picker callbacks of recipient fields.
void auto_empfsel_do(pickrec& cr, bool user);
void auto_empfsel(pickrec& cr);
void seluser(pickrec& cr);
void selbrett(pickrec& cr);
void scr_auto_empfsel(pickrec& cr);

// Menu command: all board dates with a progress box.
void bd_setzen(bool sig);
// LDatum and the unread mark of one board, by its MSGS board key; nothing
// for a user key.
void rereadbrettdatum(const std::string& brett);
void rereadungelesen(const std::string& brett);
// Whether the current MSGS row is read.
bool gelesen();
// Marks the current message unread and its board as holding unread mail.
void setungelesen();

// Menu commands on the current BRETTER or USER row.
void bverknuepfen();
void uverknuepfen();
// Their work once the target is known: moves the messages of the current
// board (user) to the target; false when the target does not exist (the
// error was shown). rewrite: the headers get the new recipient.
bool brettverknuepfen(const std::string& target, bool rewrite);
bool userverknuepfen(const std::string& target);

// Rewrites the first recipient of the current message's stored header;
// a name ending in "@" keeps the old recipient's part behind its "@".
void neuerempfaenger(const std::string& name);

// Back to the start: the picker settings at their defaults.
void resetmaintenance();

}  // namespace dunrik
