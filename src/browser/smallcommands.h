// Small commands of the browser: the read mode of the board list and its
// indicator, the switch that shows every board, the board and sender
// searches, the unread mark of a board, the language and screen-size
// settings, the file commands of the automatic messages; the board and
// user name searches, the board position and the next board in read mode;
// printing a message; the modify commands of the message views; and the
// file request from the words of a Fido message shown in the lister.
//
// The commands work on the view in front and the current records of the
// tables, as the browser's other commands do; installsmallcommands() puts
// them in the command table and installs the hooks they serve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace dunrik {

class View;
struct SearchPattern;

// --- read mode (browser/smallcommands.cpp) ---
// The read-mode pick list: the new mode 0..5, or -1 when nothing changes;
// showtime tells whether the read date is shown with its time of day.
int get_lesemode(bool& showtime);
void set_lesemode(View& v);
void reset_lesemode(View& v);
// The indicator in screen row 2 beside the key help of the board list.
void show_lesemode();
// The columns the read-mode text takes (without its trailing blanks).
std::int32_t lesemodetextwidth();
// Its text (without the trailing blanks' screen position).
std::string lesemodetext();
void changebrettall(View& v);
// The top line of the board list is never a board the read mode hides.
void testbrettalle(View& v);
void brett_suche(View& v);
void usersuche(View& v, bool userbase);
// The unread flag of the board with this 5-character key follows its
// messages.
void setbrettgelesen(const std::string& brett);
void _setlanguage(View& v);
void menuconfiganzeigezeilen(View& v);
// The file of the current automatic message (name without directory: in
// the send directory).
std::string getautofn();
void auto_read(View& v);
void auto_editfile(View& v);

// --- name searches, board position (browser/namesearch.cpp) ---
// Whether name is a hit for the terms of p (the order the terms were
// entered decides without AND; terms compare by their first 40
// characters; with igcase the name is upper-cased a to z only).
bool namematch(const SearchPattern& p, const std::string& name);
void brettmarksuche();
bool usermarksuche(bool allmode);
void brettinfo();
void do_bseek(bool fwd);

// --- printing (browser/printing.cpp) ---
void print_msg(bool initpr);

// --- modify commands (browser/modify.cpp) ---
bool testuvs(int txt);
void modiempfdatum();
void modibetreff();
void moditext();
void modirot13();
void modihighlite();
void modityp();
void modigelesen();

// --- file request from a message text (browser/filerequest.cpp) ---
// The node address of the Fido message shown (set by the reader).
extern std::string fmsgreqnode;
// The file names among the words of lines, each behind one blank,
// trimmed; magics accepts names in capitals without an extension.
std::string fidorequestwords(const std::vector<std::string>& lines, bool magics);
// The words of the marked lister lines (or the line under the bar) as a
// request to the sender's node; nnode: the node to call at once.
void fidomsgrequest(std::string& nnode);
// The request, and the crash call when the user asked for one.
void fido_msgrequest();

void installsmallcommands();

}  // namespace dunrik
