// The message store files "MPUFFER.0" to "MPUFFER.19" in the program
// directory: every message is its header followed by its body, and a MSGS
// record points at it with Ablage (store), Adresse (byte offset), MsgSize
// (header and body) and Groesse (body). Stores 10 to 19 hold ZConnect
// headers, 0 to 9 Z-Netz 3.8 headers.
//
// All routines work on the current record of mbase. One store is kept open
// for reading between calls (the read handle); closeablage closes it and
// must be called before anything else writes a store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgformat/header.h"

namespace dunrik {

class DosFile;
class TStream;

inline constexpr int ablagen = 20;

// Recorded size of each store in bytes (getablsizes; the import keeps it).
extern std::array<int32_t, ablagen> ablsize;

// Makes store nr the read handle; whether it is open.
bool openablage(uint8_t nr);
void closeablage();

// The largest header the stores below can read back: 8,000 bytes in
// stores 0 and 1, 1,000,000 in the others.
int32_t headerlimit(int ablage);

// Reads the message's header into hd and its size into hds. On failure hds
// is 1 and, with hderr, an error box is shown. A damaged record (header
// size out of range) or a header the parser rejects marks the message for
// deletion (HalteFlags 2); a store that cannot be opened or positioned
// only fails this read. empf is the recipient whose view of the header is
// read (0: the one stored in Netztyp).
void readheader(THeader& hd, int32_t& hds, bool hderr, int8_t empf = 0);

// Copies the message from byte ofs of it to its end to the open file f
// (record size 1) at its position; with isodecode an ISO-8859-1 text body
// is converted to code page 437. False when the output could not be
// written (reported in a timed error box); a store that cannot be read is
// reported but not counted.
bool xreadf(int32_t ofs, DosFile& f, bool isodecode = false);
// The same into a stream, without charset conversion.
void xreads(int32_t ofs, TStream& s);
// The copy of xreads taken piece by piece: the message, its store and
// the position are fixed when it is made, so that the current record of
// mbase and the read handle may be used elsewhere between the pieces
// (the store itself must not be written meanwhile).
class StoreCopy {
 public:
  explicit StoreCopy(int32_t ofs);
  // Copies the next piece of at most bytes bytes to s; false once the
  // whole message has been copied (or the store failed: reported).
  bool next(TStream& s, int64_t bytes);
  // Bytes of the whole copy.
  int64_t size() const { return size_; }
  // Its bytes from..to (0 is the first byte of the copy), read apart from
  // the pieces; shorter when the store ends early or fails (reported).
  std::string read(int64_t from, int64_t to) const;

 private:
  // The read handle on the store at pos; false when not (reported).
  bool seekstore(int64_t pos) const;
  int ablage_;
  int64_t start_ = 0;  // the copy's first byte in the store
  int64_t size_ = 0;
  int64_t pos_ = 0;
  int64_t left_ = 0;
  std::string note_;  // the damage note, put out first
};
// The whole message into file fn, appended when append is set and the
// file exists. False as with xreadf, or when fn cannot be opened.
bool xread(const std::string& fn, bool append);
// At most size bytes of the message from byte ofs into data; size returns
// the count. Nothing left behind ofs: size zero bytes.
void xmemread(int32_t ofs, int32_t& size, void* data);

// The windows of many messages read one after the other, as a walk over
// MSGS needs them: each store is read in large blocks, so that messages
// stored in the order they are visited cost one read per block, not a
// seek and a read each. A jump elsewhere reads a small block; blocks grow
// again while the walk goes on forward. Nothing is allocated per message.
// The stores must not be written while a reader is in use.
class StoreWindows {
 public:
  StoreWindows();
  ~StoreWindows();
  StoreWindows(const StoreWindows&) = delete;
  StoreWindows& operator=(const StoreWindows&) = delete;

  // The bytes xmemread(ofs, size) gives for the current message of mbase,
  // as a view valid until the next call.
  std::string_view window(int32_t ofs, int32_t size);

 private:
  struct Store;
  std::vector<Store> stores_;
  std::vector<char> zeros_;
};

// Makes the contents of file fn the message's new stored text and updates
// Adresse and MsgSize. The new text is written behind the store's end and
// the record changes only after it was written completely; a failure is
// reported (timed error box) and gives false, with the store cut back and
// the old text in force. When the old text was the last in its store, no
// other record points at it and the new one is not longer, the new one
// then takes its place; otherwise the old one stays (dead space for the
// caller's wrkilled). Whether another row shares the old text is asked
// only then: through the reference table when the row is in it (copies of
// a text are filed under one id), else by a walk over MSGS.
bool xwrite(const std::string& fn);
// The MSGS rows the last xwrite read to learn whether its old text was
// shared (tests).
int32_t xwritesharedrows();

// Flags the message's store in "REORG.DAT" as holding dead space.
void wrkilled();

// Fills ablsize from the store files (0 for a missing one).
void getablsizes();

// Closes the read handle and clears the unit state (tests).
void resetstore();

}  // namespace dunrik
