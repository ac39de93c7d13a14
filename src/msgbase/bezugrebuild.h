// Rebuilding the reference table BEZUEGE from all stored messages, and
// refilling the message-id keys of MSGS from the stored headers first.
// Both work on the open tables mbase and bezbase, show a progress box and
// leave MSGS on index 1 with the tables flushed.
#pragma once

namespace dunrik {

// Empties BEZUEGE and adds a reference record for every message of a net
// type that keeps reply chains and has an id key. A message stored once
// for several boards gets mark 1 on the copy with the lowest copy number
// and mark 2 on the others; a message with one recipient gets 0.
void bezugneuaufbau();

// Writes the key form of every message's id (read from its stored header)
// into MsgID, then rebuilds BEZUEGE.
void bezugreadmids();

}  // namespace dunrik
