// Extraction: the one way a stored message reaches a file. extract_msg
// writes the current message of mbase (its MSGS record) to a file as text,
// as the header view and text, raw as stored, as a quote for a reply or as
// a hexadecimal dump; recodes the body into the output charset; decodes
// ROT13 and QPC- or DES-coded private mail; and can write a single MIME
// part instead of the whole body. The message reader, the printer, replies,
// forwarding and the readers of control messages all work on its file.
//
// Unit state: the selected MIME part (consumed by the next extraction),
// the Fido tear-line switches (back to their defaults after every call)
// and the two results for the message viewer (overwritten by every call).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "msgformat/header.h"
#include "msgformat/mimepart.h"

namespace dunrik {

// Modes (low byte) and flags of extract_msg.
enum : int32_t {
  xmText = 0,          // template lines, then the body as text
  xmHeaderText = 1,    // template lines, the header view, the body as text
  xmRaw = 2,           // the stored message exactly as stored
  xmQuote = 3,         // template lines, then the body quoted for a reply
  xmHeaderDump = 4,    // template lines, the header view, a hex dump of the stored message
  xmUTF8 = 0x100,      // body, template and labels in UTF-8
  xmOwnCharset = 0x200,  // modes 0 and 1: the body keeps its own charset
};

// Decoding of extract_msg.
enum : int8_t { xdNone = 0, xdRot13 = -1, xdPrivate = 1 };

// Bytes written for template and header view, and the lines the viewer
// keeps fixed at the top (at most screenlines - 5); set in modes 1 and 4.
extern int32_t extheadersize;
extern int32_t exthdlines;
// Fido tear line of mode 0: cut it and what follows (default), or else
// defuse it ("-+-", " + Origin: "). Reset after every extraction.
extern bool extcliptearline;
extern bool extchgtearline;
// A file the message viewer leaves for the next quote: the lines the user
// selected, behind a placeholder header. The quote erases it and clears
// the name.
extern std::string listquotemsg;

// What a template line may refer to.
struct ExtractTemplateData {
  const THeader* hd = nullptr;
  std::string brett;         // the MSGS board field
  int32_t receivedate = 0;   // packed date
};

// What extraction needs of the layers above (the writer of one MIME part,
// the cursor position) comes through msgbase/upcalls.h.

// Writes the current message to file name (see the modes above); the
// template schablone (relative to ownpath) is expanded in front of the
// body. decode: 0 none, -1 ROT13, 1 QPC or DES as the subject says.
// Errors are shown to the user; an exception is logged and raised again.
// False when the stored text could not be written out (the copy from the
// store failed to write; shown already), so that a series can stop.
bool extract_msg(int32_t art, const std::string& schablone, const std::string& name, bool append, int8_t decode);

// An extraction whose body is still being written: the template, header
// view and the start of the body are in the file, the rest follows piece
// by piece. The message, its store and the output charset are fixed when
// it begins, so the current record of mbase may move meanwhile. Dropping
// the run leaves the file as far as it got.
class ExtractRun {
 public:
  ~ExtractRun();
  ExtractRun(const ExtractRun&) = delete;
  ExtractRun& operator=(const ExtractRun&) = delete;

  // Appends the next piece; false once the file is whole.
  bool step();
  // Writes the rest.
  void finish();
  bool whole() const { return !pending_; }

  // A piece of the body's end as the file will hold it, before the file
  // is whole: the text of the whole lines that end at end (a position a
  // piece gave before, or INT64_MAX for the end of the body); end becomes
  // the position where they begin. False when nothing (more) can be
  // given: at the body's start, for an extraction that was whole at once,
  // or a body whose charset cannot be recoded from a line on.
  bool tail(int64_t& end, std::string& text) const;

  // Stored bytes per step (small: a key waits for the step it comes in).
  static constexpr int64_t kPiece = 8 * 1024;
  // Stored bytes a piece of the end takes at least.
  static constexpr int64_t kTailPiece = 4 * 1024;

  struct Pending;
  struct Body;

 private:
  ExtractRun();
  friend std::unique_ptr<ExtractRun> extract_msg_begin(int32_t, const std::string&, int8_t, int64_t);
  std::unique_ptr<Pending> pending_;
  std::unique_ptr<Body> body_;  // what tail reads; kept when the file is whole
};

// extract_msg without a template, to a new file, that writes only the
// first firstbytes stored bytes of the body at once when the body is plain
// text (modes 0 and 1 without a MIME part, private-mail decoding or a
// tear line to handle), the rest through the run; any other extraction is
// whole when it returns.
std::unique_ptr<ExtractRun> extract_msg_begin(int32_t art, const std::string& name, int8_t decode,
                                              int64_t firstbytes);

// Selects a part for the next extraction (when one is given and none is
// selected yet).
void extractsetmimepart(const TMimePart* mimepart);

// The hex dump of data as the lines of mode 4 (76 columns, without line
// ends): offset, sixteen bytes in hex, the bytes as characters.
std::string hexdumpline(int64_t offset, const unsigned char* data, size_t n);

// Back to the start: no part, default switches, results 0, no services.
void resetextract();

}  // namespace dunrik
