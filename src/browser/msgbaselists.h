// The browser's one implementation of the lists the message base asks for
// (MsgbaseLists, msgbase/upcalls.h): the board and user pick lists, the
// join dialogs of boards and users, the reply tree, the list refresh after
// bulk actions, printing the current message and writing a MIME part.
#pragma once

#include <string>

namespace dunrik {

// Puts the browser's lists in force.
void installmsgbaselists();

// The join dialogs (the names of the current board without its code
// letter, or of the current user): the target's name, and for boards
// whether the headers get the new recipient; false on Escape.
bool boardjoindialog(const std::string& oldname, std::string& target, bool& rewrite);
bool userjoindialog(const std::string& oldname, std::string& target);

}  // namespace dunrik
