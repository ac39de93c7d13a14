// What the buffer import hands the control-message handling through
// msgbasehooks.testcontrolmessage (after each copy it handled) and
// msgbasehooks.bearbeite_cancels_supersedes (after the whole buffer is in
// the base and chained).
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

class THeader;

struct ControlContext {
  THeader* hdp = nullptr;  // header of the message just filed; its first
                           // recipient begins with the code of the copy
  std::string pollbox;     // the server the buffer came from (may be empty)
  bool ebest = false;      // the import may answer (receipts, key requests)
  bool aufnehmen = false;  // the copy was accepted into the base
  std::string mapsname;    // the server's board-manager name
  std::string sysbetreff;  // the server's "changesys" subject
  // The cancel/supersede list: a text file the import names;
  // testcontrolmessage appends records to it.
  std::string listfile;
  int32_t count = 0;       // records appended so far
  int x = 0, y = 0;        // top-left corner of the import box
};

}  // namespace dunrik
