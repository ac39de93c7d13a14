// Editing the text of one part of a message being composed, in the
// internal editor or the configured external one. The editor gets a
// working copy in its own charset with the transfer encoding taken off;
// the part takes the copy over only when the text was changed, and is
// analysed again afterwards. Working copies live in the private temporary
// directory and are removed when they are not taken over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/datetime.h"
#include "send/sendpart.h"

namespace dunrik::send {

// What an edit did.
enum class PartEditResult : std::uint8_t {
  unchanged,  // the text stayed as it was (a missing analysis was made up)
  changed,    // the part holds the edited text
  failed,     // no working copy could be made (error shown); nothing changed
};

// Edits the part's text. isnachricht: the part is the message text (help
// page of the message editor, the "*" program after the internal editor);
// umlaute: umlaut conversion in the internal editor; sigfile, netztyp and
// docode go to the analysis.
PartEditResult sendattach_edittext(TSendAttach_Part& pa, bool isnachricht, bool umlaute, const std::string& sigfile,
                                   std::uint8_t netztyp, std::uint8_t docode);

// The charset a part's text is edited in and whether the working copy
// needs recoding: external editors get the configured edit charset, the
// internal editor code page 437 (US-ASCII needs no recoding for it).
struct EditCharset {
  bool external = false;
  std::string charset;  // canonical name
  bool recode = false;
};
EditCharset editcharsetfor(const TSendAttach_Part& pa);

// The file's modification time as local date and time; nullopt when the
// file is missing.
std::optional<DateTime> filemodtime(const std::string& fn);
// The file's name without its directory.
std::string plainfilename(const std::string& fn);

}  // namespace dunrik::send
