// What the buffer import hands the control-message handling: after every
// copy of a message it has filed it calls testcontrolmessage(ctx) of
// control.h (through mbroutines of msgbase/upcalls.h, where tests of the
// import watch the calls), and after the whole buffer is in the base and chained
// bearbeite_cancels_supersedes(ctx).
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

class THeader;

// The import's state the control-message tests work on.
struct ControlContext {
  THeader* hdp = nullptr;  // header of the message just filed; its first
                           // recipient begins with the code of the stored
                           // copy ("1" private mail, "A" board)
  std::string pollbox;     // the server the buffer came from (may be empty)
  bool ebest = false;      // the import may answer (receipts, key requests)
  bool aufnehmen = false;  // the copy was accepted into the base
  std::string mapsname;    // the server's board-manager name
  std::string sysbetreff;  // the server's "changesys" subject
  // The cancel/supersede list: a text file the import names (a temporary
  // file of its own); testcontrolmessage appends records to it.
  std::string listfile;
  int32_t count = 0;       // records appended so far
  // Top-left corner of the import box; the progress of the cancels goes
  // to line y + 6.
  int x = 0, y = 0;
};

}  // namespace dunrik
