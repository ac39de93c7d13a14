// Unsent messages: a message waits in two places until the next netcall,
// as a MSGS record with the unsent flag and as an entry of its server's
// outgoing buffer ("<server file>.PP") or of a node's crash buffer
// (".CP"). unversandt takes such a message back out of both: the entry is
// cut from its buffer, the record (and the records of its copies) loses
// the unsent flag and is due for deletion, and on request the message is
// sent again through the send procedure, with or without the editor, after
// which the old records are removed.
//
// Everything works on the current MSGS record and the open message base.
#pragma once

#include <cstdint>
#include <string>


namespace dunrik::send {

// Withdraws the current message (edit false) or sends it again (edit
// true; modi opens the editor and the send dialog in change mode).
void unversandt(bool edit, bool modi);

// Cuts the len bytes at offset from out of the buffer file fn (a Linux
// path). The shortened copy is written beside it and renamed over it, so
// an interruption leaves the old buffer whole. False (the file unchanged)
// when the copy could not be written or the range lies outside the file.
bool shrinkpuffer(const std::string& fn, std::int64_t from, std::int64_t len);

// Where a message's buffer entry was found (file empty: nowhere).
struct UnsentEntry {
  std::string file;  // Linux path of the buffer
  std::string box;   // its server
  bool crash = false;
  std::int64_t adr = 0, size = 0;
  std::string firstempf;  // the entry's first recipient
};

// The buffer entry of the current record: subject, date, first recipient
// and message-id key must match. Damaged buffers are reported (error 621)
// and skipped.
UnsentEntry findunsententry();

}  // namespace dunrik::send
