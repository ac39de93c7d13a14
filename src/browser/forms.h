// The forms of the board and user lists: the user form and the board form
// with their field tests, creating and editing users and boards (renaming
// a board with all its messages), the substitute-and-lock form of a board,
// and the recipient form that asks for a new message's recipient, subject
// and server. The list commands that open them (browser/listcommands.cpp)
// are installed in the command table by installlistcommands().
//
// All of it works on the open tables of msgbase/schema.h. The form state
// below is shared by the field procedures of one form; each form sets what
// it uses before its fields are added, and the values stay until the next.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

class View;

// --- form state ---
struct BrowserFormState {
  int32_t pb_field = 0;             // field number of the server field (0: none)
  uint8_t pb_netztyp = 0;           // net type of the server in that field
  std::string pbox;                 // the server last accepted
  int32_t ntyp_x = 0, ntyp_y = 0;   // where the net-type name goes (ntyp_y <= 0: nowhere)
  int32_t brettfld = -1, userfld = -1, adrfieldpos = -1;  // board, user, address field (-1: none)
  std::string adp;                  // default of the address field
  uint8_t testmailstring_nt = 255;  // net type testmailstring tests for (255: any)
  int32_t empfx = 0, empfy = 0;     // the recipient label of the recipient form
  bool rdforcebox = false;          // the server was chosen by hand in the recipient form
  std::string rdorgbox;             // the server field's text when it was entered
  bool _pmonly = false;             // the recipient form takes private recipients only
};
extern BrowserFormState formstate;

// --- user records ---
// The user form titled txt; edit shows the name as fixed text. brk on Esc.
void edituser(const std::string& txt, std::string& user, std::string& adresse, std::string& komm,
              std::string& pollbox, int16_t& halten, uint8_t& adr, uint8_t& flags, bool edit, bool& brk);
bool newuser();
// Edits the current USER row (msgbrett: the user of the current message);
// true when saved and msgbrett is false.
bool modiuser(bool msgbrett);
// Puts ubase on the user of the current message, offering to create it.
bool getmsgbrettuser();

// Field procedures of the user, board and recipient forms.
// Completes server name s from BOXEN; found: s, pbox and pb_netztyp are
// the server's.
bool seekformbox(std::string& s);
bool testpollbox(std::string& s);
void pb_wrntyp(std::string& s);
void set_ubrett();
bool usertest(std::string& s);
void copy_address(std::string& s);
void get_address(std::string& s);
void addbox(std::string& s);
void formfido(std::string& s);
bool testfido(std::string& s);
// The address-book groups in use as choices of the field added last.
void select_gruppen();
// Syntax test of an address for net type testmailstring_nt; s unchanged.
bool testmailstring(std::string& s);

// --- board records ---
// brett with its type letter in; without it out when the name was editable.
void editbrett(std::string& brett, std::string& komm, std::string& box, std::string& origin, int32_t& gruppe,
               int16_t& halten, uint8_t& flags, bool edit, bool& brk);
bool newbrett();
bool modibrett();
bool modibrett2();
bool brettaffe(std::string& s);
void setbrett(std::string& s);
bool testhaltetyp(std::string& s);
void mbsetvertreter(std::string& s);
bool testnoverteiler(std::string& s);
// Whether the message table holds a message filed under board key key
// (a board's or a user's).
bool hasmessages(const std::string& key);

// --- the recipient form ---
// Recipient, subject and server of a new message; brk when cancelled or
// without a recipient.
void readdirect(const std::string& txt, std::string& empf, std::string& betr, std::string& box, bool pmonly,
                bool& brk);
bool empftest(std::string& s);
std::string shrinkempf(const std::string& user, const std::string& system);
void dnotepollbox(std::string& s);
bool dtestpollbox(std::string& s);

// The board, user and list commands in the command table, and the form
// hooks of the composer.
void installlistcommands();
// A record just added to the view's table becomes the top line under the
// cursor, with up to nine records of the view above it.
void gochange(View& v);

}  // namespace dunrik
