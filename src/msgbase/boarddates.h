// The date of each board's newest message (BRETTER field LDatum) and its
// unread mark (Flags bit value 2), recomputed from the messages filed
// under it. Works on the open tables bbase and mbase; their current
// indexes are kept.
#pragma once

#include <functional>
#include <string>

namespace dunrik {

// Recomputes LDatum and the unread mark of every board; with show, the
// percentage done goes to progress (when given) as "%3d %" text.
void brettdatumsetzen(bool show, const std::function<void(const std::string&)>& progress = {});

// The arrival date of the newest message of board key (the five-byte MSGS
// board key), 0 for none; whether the board holds an unread message. They
// seek MSGS index 1 and 2; the caller restores the index.
int32_t boardnewestdate(const std::string& key);
bool boardhasunread(const std::string& key);

}  // namespace dunrik
