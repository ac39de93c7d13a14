// The server editor: the edit mode of the server list. Its buttons start
// the dialogs of this folder on the server under the bar: edit (a small
// menu of the topics the server's net type has), change the net type,
// delete, make default (serverfiles.h). The topic forms themselves are
// reached through cfgroutines (upcalls.h), by their ServerTopic.
//
// Everything here runs nested inside unisel() on its open BOXEN table and
// page state (UniselPage).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/lists/unisel.h"
#include "config/upcalls.h"
#include "database/database.h"

namespace dunrik {

// The topic forms (ServerTopic) run over boxpar and the record under the
// bar: nt is the server's net type, fn the base name of its parameter
// file; brk comes back true when the form was left with Esc or wrote the
// parameter file itself.

// The topic menu of a net type: its resource text (entries separated by
// ","), its help page (0: none) and the topics in menu order. Net types
// without topics give one blank entry and no topics.
struct TopicMenu {
  std::string text;
  int help = 0;
  std::vector<ServerTopic> topics;
};
TopicMenu topicmenu(std::uint8_t nt);

// The menu entry chosen last, shared by all servers for the run (from 1).
extern std::int32_t edb_pos;

// Button "Edit": the topic menu of the server under the bar; a confirmed
// topic writes its parameter file. The own-domain list is rebuilt after
// every topic.
void editbox(UniselPage& pg);
// Button "Net type": the chooser; a new type is stored, counted, and the
// server's boards get the board flags of the new type. Refused while the
// server's outgoing buffer exists.
void editnetztyp(UniselPage& pg);
// The net-type chooser titled box: nt in is the proposal, out the choice
// (unchanged for Esc, then brk is set).
void readnetztyp(const std::string& box, std::uint8_t& nt, bool& brk);
// The title of the topic forms for the current row of d: the user name,
// " @ " and the point name (RFC/UUCP servers that have one) or the server
// name.
std::string kompname(DB d);
// Sets the board flags of every board of server box (case ignored) as new
// boards of net type nt get them; other servers' boards stay. Shows its
// progress in a box.
void setbrettnetztyp(const std::string& box, std::uint8_t nt);

// The remembered menu entries and the editor's files back to their start.
void resetserverdialogs();

}  // namespace dunrik
