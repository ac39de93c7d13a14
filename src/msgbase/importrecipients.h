// Where the buffer import files each copy of a message: the first
// recipient of the parsed header becomes an internal recipient code ("A"
// public board, "1" private-mail board of an own name, "$" internal board,
// "U" a user's box), the sender gets a USER row when the configuration
// wants one, and the board or user row of the code is found or created.
// New rows are written to the creation logs BRETTER.LOG and USER.LOG.
//
// Everything works on the import's state (ImportState) and the open
// tables of schema.h.
#pragma once

#include <cstdint>
#include <string>

#include "msgformat/header.h"

namespace dunrik {

class TextFile;

// The 8-byte marker in front of the first recipient of an archive copy.
extern const std::string to_id;

// The state of one import that recipient resolution reads and sets.
struct ImportState {
  // fixed for the whole import
  std::string pollbox;      // server the buffer came from (may be empty)
  bool zconnect = true;     // ZConnect buffer, else Z-Netz 3.8
  bool sendbuf = false;     // the user's own outgoing messages
  uint16_t pflags = 0;      // bit 0: server from the routing path
  std::string amvertreter;  // substitute server of boards
  std::string pmvertreter;  // substitute server of private mail
  std::string forcerecipient;  // every non-spam copy goes here
  TextFile* bretterlog = nullptr;
  TextFile* userlog = nullptr;
  // per message and copy
  THeader* hdp = nullptr;
  bool is_spam = false;
  bool aufnehmen = false;   // store this copy
  bool msgsent = false;     // a copy of the message has been handled
  bool pm = false;          // a private-mail code was built
  bool tobrett = false;     // archive copy
  int32_t uflags = 0;       // user flags of the known sender
  std::string brettkommentar;  // comment of a board created now
  std::string _brett;       // the MSGS board key of the copy
};

// "dd.mm.yy hh:nn " followed by text.
std::string logstr(const std::string& text);
// The server recorded in a new row (user: a USER row, else a board).
std::string pollbox_str(const ImportState& st, bool user);
// Whether an unknown sender gets a USER row ("Useraufnahme=").
bool adrok(const ImportState& st, const std::string& address);
// The internal recipient code of the header's first recipient; sets tobrett
// and pm.
std::string resolverecipient(ImportState& st);
// Finds or adds the sender's USER row and the row of code, decides whether
// the copy is stored (aufnehmen, msgsent, uflags) and sets _brett.
void fileunder(ImportState& st, const std::string& code);

}  // namespace dunrik
