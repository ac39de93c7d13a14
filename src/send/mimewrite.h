// Building the part list of a message being sent and writing a part in
// its sending form: transfer encoding changed as needed, charset
// converted, line ends normalised, signature and Fido origin line
// appended and, for a multipart body, the part's MIME header lines in
// front. Everything is streamed through a chain of filters in blocks: a
// part of any size is never held in memory.
#pragma once

#include <cstdint>
#include <string>

#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "send/sendpart.h"

namespace dunrik::send {

// What the part builders take from the send run.
struct PartContext {
  const THeader* orghdp = nullptr;  // header of the message sent again (borrowed)
  std::string sigfile;              // signature to be appended to the text, or empty
  uint8_t netztyp = 0;
  uint8_t docode = 0;
};

// Puts a message-text part for the file datei at the front of parts; with
// is_orig (and ctx.orghdp) it takes charset and MIME data of that header.
void addmessagepart(TSendPartList& parts, const std::string& datei, bool temp, bool is_orig,
                    const PartContext& ctx);
// Puts an attached-file part for datei at the front of parts.
void addfilepart(TSendPartList& parts, const std::string& datei, bool temp, const PartContext& ctx);

// Appends the part's data to s1 (which stays the caller's). doencode: as a
// MIME entity in its sending transfer encoding; else decoded, as the body
// of a ZConnect message. sigfile (when it exists) and fidoorigin (when not
// empty) are appended in code page 437, converted like the text. A missing
// data file gives an empty part; an unreadable signature is left
// incomplete; other stream errors raise.
void mimewritecontent(TStream& s1, TSendAttach_Part& pa, bool doencode, const std::string& sigfile,
                      const std::string& fidoorigin);
// The part's MIME header lines, an empty line, and its data encoded.
void mimewritecontentwithheaders(TStream& s, TSendAttach_Part& pa, const std::string& sigfile);
// A whole multipart body: each part behind "--" boundary, closed by
// "--" boundary "--". The signature goes with the first part.
void mimewritemultipart(TStream& s, TSendPartList& parts, const std::string& boundary,
                        const std::string& sigfile);

// Data in this charset may stay as it is in a body stored in code page
// 437: empty, "US-ASCII" or "IBM437" (exact spelling).
bool mimesavecharsetascp437(const std::string& s);

}  // namespace dunrik::send
