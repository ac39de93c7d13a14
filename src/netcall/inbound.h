// What came in from a server, from its arrival to its import, kept so that
// a call cut off anywhere (a lost line, a failing program, the program
// killed) leaves every received message in the base exactly once: at the
// end of the call, or at the next start or netcall.
//
// The journal of a server, "SPOOL\<server file>.INB", holds a line per
// step (fields separated by tabs; a last line without its end is ignored):
//   S box           the server's name (the first line, written whole)
//   R file          a received file that arrived whole; noted before the
//                   peer is told it arrived
//   T file          a working file made from received files (an unpacked
//                   buffer, "FPUFFER", a batch being joined): it goes at
//                   the next recovery, since its source is still there or
//                   it is in a batch
//   D batch file    a received file whose messages are in batch: removed
//                   once the batch exists
//   K batch file    a spool file removed (or kept as ".BAK", see below) once
//                   the batch is imported
//   N batch file    a file that gets the extension ".IN" once the batch is
//                   imported
//   B batch         the batch exists (written right after it was made)
// A batch ("NCIN<nnnn>.ZER" in the program directory) is the joined and
// filtered buffer of one call; it comes into being by a rename, so it is
// whole or not there. Its import removes it in one step with the commit
// (msgbase/import.h). So, for a batch of the journal:
//   - it exists: not imported yet; D files go, then the import, then K, N;
//   - it is gone and was noted with B: imported; what is left of D, K, N
//     goes;
//   - it is gone and was never noted with B: it was never made; its source
//     files are all still there and are taken again.
// Received files (R) that are still there were not taken into a batch:
// the front end of the server's net type sorts, unpacks and converts them
// anew (registerinboundprocessor).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/boxpar.h"

namespace dunrik {

// The journal of one server. Lines are appended as the steps happen; the
// file is made at the first line after the server's.
class InboundJournal {
 public:
  // bfile: the server's file name; box: its name.
  InboundJournal(std::string bfile, std::string box);

  const std::string& box() const { return box_; }
  const std::string& bfile() const { return bfile_; }
  // The journal's name (program spelling).
  const std::string& name() const { return name_; }

  // A file that arrived whole (a full name).
  void received(const std::string& fn);
  // A working file made from received files.
  void working(const std::string& fn);
  // A line of kind k ('D', 'K', 'N', 'B') for batch.
  void note(char k, const std::string& batch, const std::string& fn = {});
  // Drops every line of batch (its import failed and it went aside whole:
  // the files it names stay as they are).
  void forget(const std::string& batch);
  // Removes the journal when nothing it names waits any more: no batch of
  // it exists and no received file of it is left.
  void settle();

 private:
  bool append(const std::string& line);

  std::string bfile_, box_, name_;
};

// What a call brought for the import.
struct InboundBatch {
  std::vector<std::string> buffers;   // whole ZConnect buffers, in the order they are joined
  std::vector<std::string> consumed;  // received files whose messages the buffers hold
  std::vector<std::string> spool;     // spool files that go once the messages are imported
  std::vector<std::string> inbox;     // files that get the extension ".IN" then
};

// Imports what came from the journal's server, whose settings are bp (the
// input filter is the server in force, boxpar): the buffers are joined
// into a batch, which goes through the input filter; once the batch is
// there the buffers and the consumed files go; after its import the spool
// files are removed (in sysop mode or with "PufferLoeschen"), else kept
// with the extension ".BAK", and the inbox files get ".IN". With no buffer
// nothing is imported and everything goes at once. True when everything
// is in the base; false when the join, the batch or the import failed
// (then a batch that is still there waits for the next recovery; one that
// was found damaged went to BAD and the spool and inbox files stay).
bool importinbound(InboundJournal& journal, const BoxRec& bp, InboundBatch& batch);

// Sorts, unpacks and converts received files of server bp anew: fills the
// buffers and the consumed files of batch (working files go into the
// journal). Installed per net type by the front ends that receive files
// into the shared spool directory.
using InboundProcessor =
    std::function<void(const BoxRec& bp, std::vector<std::string> received, InboundJournal& journal,
                       InboundBatch& batch)>;
void registerinboundprocessor(uint8_t nt, InboundProcessor p);

// Finishes what every journal of the spool directory still holds: working
// files go, waiting batches are imported, received files that were never
// taken are processed and imported; the unpacking directories a run
// killed while unpacking left (spool, "TICK") go. Runs at start-up and before each
// netcall; the server in force (boxpar) is the same afterwards. False when
// something could not be finished (it stays for the next time).
bool recoverinbound();

void resetinbound();

}  // namespace dunrik
