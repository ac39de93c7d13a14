// The message search of the browser: the search dialogs (simple form for
// full text, subject, sender and message id; the full form with header
// texts and filters), the walk over the chosen scope that puts matches
// into the message mark list, the filter of the found list (view 11), the
// online request of an unknown message id, the history of search texts
// and options ("SEEK.TXT", "OPTIONS.TXT") with the search library
// ("SEEKLIB.TXT"), and the subject and resubmission searches.
//
// The search record, the options and the histories live for the run;
// resetsearch() forgets them (tests).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dunrik {

class View;

// The texts and ranges the dialogs edit, kept between searches.
struct SuchRec {
  std::string betr, user, txt, fidoempf, mid;
  bool nbetr = false, nuser = false, nfidoempf = false;
  bool or_betr = false, or_user = false, or_fidoempf = false;
  std::string vondat = "01.01.80", bisdat = "31.12.69";
  int32_t vonkb = 0, biskb = 1048575;
  std::string status, typ;
};


// The search. anztxt goes into the title; suchfeld "" full text,
// "Betreff", "Absender", "MsgID", "*" the full form, "#" the pattern only;
// autosuche a preset text (the form then ends at once). True when the mark
// list holds what was found (in "#" mode: the dialog was confirmed).
bool suche(const std::string& anztxt, const std::string& suchfeld, const std::string& autosuche);

// The messages of the open board or mailbox with the current message's
// subject, shown as the found list.
void betreffsuche();
// Every message waiting for resubmission, in the boards and in the
// mailboxes of the address book, shown as the found list.
void suchewiedervorlage();

// Adds the blank-separated message ids of text to the request file fn
// (one per line, sorted and without duplicates, letter case ignored).
// False, with the file unchanged, when an id holds a control character.
bool addrequestids(const std::string& fn, const std::string& text);

// The history files.
void inithistory();
void checkhistory(const std::string& text);
// The Shift-F2 pick list of the search library.
void seekmenu(std::string& s);

// Counters of the last search (tests and the progress line).
struct SearchCounts {
  int32_t tested = 0, found = 0;
};

// What the searches keep between runs.
struct BrowserSearchState {
  SuchRec srec;
  std::string suchopt = "*";  // option letters of the last search; "*" before the first
  std::array<std::string, 15> history;
  std::array<std::string, 5> opthist;
  bool history_changed = false;
  SearchCounts searchcounts;
  std::array<std::string, 5> bera;  // the scope names
};
extern BrowserSearchState srch;

// The full-text test of every message without the dialog (options as in
// the dialog): the number found, -1 for an expression that does not
// compile. The matches are the mark list (at most its limit).
int32_t fulltextsearch(const std::string& text, const std::string& opts);

// Installs suche, betreffsuche and suchewiedervorlage in the browser's
// command table and the reader's search hook.
void installsearch();
void resetsearch();

}  // namespace dunrik
