// The copy list of the message being composed: further recipients (users,
// boards, boards of a named server, distribution lists), their editor, the
// check that accepts and normalises one entry, and the distribution lists
// kept in "VERTEIL.DAT" (this unit is its only writer).
//
// The composer's list and its per-position description live in `sendstate`
// for the length of one send; every array holds all 126 entries the copy
// editor offers, plus position 0 for the main recipient.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dunrik::send {

inline constexpr int ccmaxanz = 126;  // entries of one copy list
inline constexpr int ccmaxlen = 79;   // characters of one entry
// One list of recipient entries, positions 1..126 (0 unused).
using ccl = std::array<std::string, ccmaxanz + 1>;

// What the composer knows of one recipient: 0 the main one, i copy i.
struct ccmore {
  std::string server;  // sent through this server (upper case, at most 20)
  std::uint8_t ccnt = 0;  // its net type; 0 for an unknown server
  bool ccpm = false;      // a user address
  std::int8_t cpanz = 0;  // heading a copy group: its size; else 0
  bool nobrett = false;   // "+server:board" not in the local board table
  bool encode = false;    // the user record asks for encryption
};

// The composer's shared state that copies and groups work on.
struct SendState {
  ccl cc;
  std::int32_t cc_anz = 0;
  std::array<ccmore, ccmaxanz + 1> ccm;
  std::int32_t cc_count = 0;        // recipients handled by earlier groups
  std::string empfaenger;           // main recipient, with its type letter for boards
  std::string box;                  // the chosen server
  std::uint8_t netztyp = 0;         // its net type
  std::string forcebox;             // send through this server
  std::string crosspostbox;         // server of boards unknown here
  bool verteiler = false;           // the recipient is a distribution list
  bool firststart = true;           // the first route is being determined
  bool pm = false;                  // private mail
  std::vector<std::string> sendempflist;  // recipients handed in by a caller
  // Members of the distribution list being sent that found no room in cc:
  // the copy groups take them in once cc is used up.
  std::vector<std::string> ccpending;
};
extern SendState sendstate;

// --- unit state --------------------------------------------------------------
struct CopyListState {
  std::array<bool, ccmaxanz + 1> ccused{};  // field i of the open editor holds text
  bool ccte_nobrett = false;     // boards are no acceptable recipients
  std::uint8_t cc_nt = 0;        // net type of the sending server (copy editor)
  bool _userautocreate = false;  // a new user is not opened in the user editor
  bool hinweisgegeben = true;    // the net type hint was shown in this editor session
  bool pm = false;               // the message is private mail (sort order)
};
extern CopyListState ccstate;

bool is_vname(const std::string& s);
// Checks one recipient entry, normalising s; whether it is acceptable.
bool cc_testempf(std::string& s);
// Change function of the editor's fields; always true.
bool cc_test1(std::string& s);
// Opens the fields up to one past the last used one.
void set_cce();
void sortccs(ccl& cc, std::int32_t cc_anz);
// The copy editor; on return without brk the list is compacted, lists
// expanded and the whole sorted.
void edit_cc(ccl& cc, std::int32_t& cc_anz, bool& brk);

// Replaces every list name in cc 1..cc_anz by the members of its section
// of "VERTEIL.DAT" (while the count stays below 125); names not in the
// file stay. Members that find no room are named to the user in a box:
// they will not get the message.
void expandverteiler(ccl& cc, std::int32_t& cc_anz);
// Distribution lists in "VERTEIL.DAT" (name in its bracketed form).
// read_verteiler fills the 126 positions of cc; verteiler_members gives
// every member, however many.
std::int32_t read_verteiler(const std::string& name, ccl& cc);
std::vector<std::string> verteiler_members(const std::string& name);
// Both rewrite the file through a temporary file and a rename; false when
// that failed (the old file is then unchanged).
bool del_verteiler(const std::string& name);
bool write_verteiler(const std::string& name, const ccl& cc, std::int32_t cc_anz);
// The copy editor on a list; members past the editor's 126 are named in a
// box and written back unchanged behind the edited ones.
std::int16_t edit_verteiler(const std::string& name, bool& brk);

// On the composer's list.
void cc_move(std::int32_t sidx, std::int32_t didx, std::int32_t cnt);
void cc_reset();

// Everything above back to its start (tests).
void resetcopylist();

}  // namespace dunrik::send
