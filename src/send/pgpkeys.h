// PGP key exchange: the key line "PGP-PUBLIC-KEY: " of a ZConnect header
// (written from the exported own key, read back into a key file), a key
// kept across the rewriting of its message, the answer to a key request,
// the request itself, the import of a received key into the key ring, and
// the key editor and removal of the own id.
//
// Unit state: the saved key (a 0600 file of the private temporary
// directory, or none) between pgp_beginsavekey and pgp_endsavekey.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dunrik {
class TStream;
struct SendRequest;
}  // namespace dunrik

namespace dunrik::send {

// "PGP-PUBLIC-KEY: ", the key file in Base64 on one line, CR LF. The file
// is the saved key when there is one, else "PGP-KEY.BIN" (refreshed
// first); nothing is written without a file.
void writepgpkey_header(TStream& output);
// The Base64 text of a key line (30-byte blocks, each encoded alone).
std::string pgpkeyline(std::string_view key);

// The key of the first line whose first 15 characters are, in lower
// case, "pgp-public-key:"; nothing without one. Characters outside the
// alphabet count as 0; a group cut short at the end is dropped.
std::optional<std::string> pgp_decodekeytext(std::string_view text);
// The same from file source into file dest (0600); dest is made only
// when a key line was found.
void pgp_decodekey(const std::string& source, const std::string& dest);

// The key of the current message's header kept while the message is
// rewritten (every key line written meanwhile carries it), and dropped.
void pgp_beginsavekey();
void pgp_endsavekey();
// The file of the saved key, or empty.
const std::string& savedkeyfile();

// Sends the own key to recipient as the answer to a key request; route
// carries the answered message's data (server, reference). Nothing is
// sent without an exported key. True when it was sent.
bool pgp_sendkey(const std::string& recipient, const SendRequest& route);
// The request dialog (preset: the proposed user) and the request sent.
void pgp_requestkey(const std::string& preset);
// Imports the key of the current message: its key line, else an armored
// block in its text. automatic: called by the buffer import (logged; the
// wait for a key after the program follows the setting).
void pgp_importkey(bool automatic);
// The key editor and the removal for the own user id, with questions.
void pgp_editkey();
void pgp_removeid();

// Installs the key line writer and the message base's PGP hooks (key
// import, decryption after the buffer import, key request answers, the
// saved key).
void installpgphooks();

}  // namespace dunrik::send
