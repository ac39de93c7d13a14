// Archiving stored messages without a netcall: a copy into an archive
// board (forwarding type 5), a private message moved into its sender's user
// board (type 6), and a board message copied into its sender's user board.
// weiterleit (send/forward.h) runs the frame of types 5 and 6 and calls the
// steps here; pmarchiv is the browser's entry to the last two.
#pragma once

#include <cstdint>
#include <string>


namespace dunrik {
class THeader;
}

namespace dunrik::send {

// The state of the forwarding frame an archiving step works on. hdp is the
// message's header with its recipient list replaced by its copies;
// firstempf the first recipient it was read with; fn the prepared
// temporary text file (name only for type 5); rec the message's MSGS row.
struct ArchiveJob {
  THeader* hdp = nullptr;
  std::string firstempf;
  std::string fn;
  std::int32_t rec = 0;
  bool binaermail = false;
  std::string betr;
  std::string empf;    // type 5: the board name with its type letter
  std::string ebrett;  // type 5: the board code
};

// Type 5: stores a copy of the message (with the archive note when it is
// wanted) as a new message of board ebrett; with ArchivLoeschen the
// original is marked for deletion. False when nothing was stored.
bool archivieren(ArchiveJob& j);
// Type 6: rewrites the private message so that it belongs to the user
// board of its sender (or of the user its forwarding address names),
// creating that user when allowed. False when nothing was changed.
bool archivpm(ArchiveJob& j);
// Copies the current board message into its sender's user board. False
// when nothing was stored.
bool archivamtopm();
// Whether a marked message lies in a private-mail board; the last row
// examined stays current.
bool pms_marked();
// The browser's entry: a board message is copied to its sender, a private
// message (or, unless einzel, every marked private message) is moved.
void pmarchiv(bool einzel);

// The archived copy's message id: the last character moved to the front.
std::string archivmsgid(const std::string& id);

}  // namespace dunrik::send
