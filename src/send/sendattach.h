// The attachment list of the send dialog: one line per part of the
// message being composed (the text, attached files, further texts), with
// buttons to add a file or a text, edit a part (its text, its description
// and disposition, or its type and charsets), delete it and move it up or
// down; and the two forms that change a part's MIME description. The
// dialog changes the send's part list in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/datetime.h"
#include "send/sendpart.h"

namespace dunrik::send {

// What the list and its forms need of the send.
struct SendAttachArgs {
  bool umlaute = false;      // umlauts are converted when a text is edited
  std::string sigfile;       // signature of the first text part, or empty
  std::uint8_t netztyp = 0;  // net type of the server
  std::uint8_t cancode = 0;  // the coding (the possible one when PGP is chosen)
  bool pgpsig = false;       // PGP signing is on
};

// The coding in force for a list of nparts parts: with more than one part
// PGP becomes PGP/MIME and every other coding none.
std::uint8_t sendattach_docode(std::uint8_t cancode, std::size_t nparts);
// Inline PGP takes over the transfer encoding.
bool inlinepgpapplies(std::uint8_t docode, std::uint8_t cancode, bool pgpsig);

// The type column of a part (type and encoding, at most 25 characters) and
// its whole list line (68 characters); i is its index in the list.
std::string sendattach_typecolumn(const TSendAttach_Part& p, std::uint8_t docode, bool inlinepgp);
std::string sendattach_line(const TSendAttach_Part& p, std::size_t i, std::uint8_t docode, bool inlinepgp);

// The dialog.
void sendattach(TSendPartList& parts, const SendAttachArgs& a);

// The metadata form (file name, description, disposition, file dates) and
// the type form (type, encoding, charsets, line ends) of one part; nothing
// changes when a form is left with Esc.
void sendattach_editmeta(TSendAttach_Part& pa);
void sendattach_edittype(TSendAttach_Part& pa, const SendAttachArgs& a, std::size_t nparts);

// The date form of the metadata form ("dd.mm.yyyy", character 255,
// "hh:nn:ss") and back; an empty or invalid text is no date.
std::string dstr(const std::optional<DateTime>& d);
std::optional<DateTime> strd(const std::string& s);

// The pick lists of the type form.
// Encodings for a type that may (not) carry a transfer encoding.
std::string encodingpicklist(bool encodeable, const TMimeAnalyzer& an);
// Charsets for the text to the recipient.
std::string charsetpicklist(const TMimeAnalyzer& an, std::uint8_t netztyp, bool inlinepgp, std::size_t nparts);
// Line ends and charsets of the file.
std::string eolpicklist(const TSendAttach_Part& pa);
std::string filecharsetpicklist(const TSendAttach_Part& pa);

// Charset field tests for ZConnect and Fido: a known charset, put into the
// net's own spelling.
bool on_charset_exit_zc(std::string& s);
bool on_charset_exit_fido(std::string& s);

// Before sending: every attached file can still be read. Otherwise an
// error names the first that cannot, and the result is false.
bool attachmentsreadable(const TSendPartList& parts);

}  // namespace dunrik::send
