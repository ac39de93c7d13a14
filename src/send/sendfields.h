// Small routines of the send procedure and the checks its forms attach to
// single fields: umlauts in subjects for servers that do not carry them,
// the deferred-sending date, the follow-up board, the reply-to address and
// the two PGP options that exclude each other.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

// A reply-to address: empty, an address with a domain, or a short name
// whose long name (without blanks) replaces it; else error 908 and the
// text stays. Also the check of the server and list dialogs.
bool testreplyto(std::string& s);

}  // namespace dunrik

namespace dunrik::send {

extern std::uint8_t umlaute;  // 1: umlauts in subjects are replaced
extern std::int32_t min_send; // earliest date of deferred sending (packed)

// The seven umlauts and ß become two letters each (with umlaute 1).
void ukstring(std::string& s);
// Subject field test: the same for searching spellings; always true.
bool umlauttest(std::string& s);
// Date field of deferred sending: not before min_send (error 601 and the
// field set to it).
bool test_senddate(std::string& s);
// Follow-up board: a "/" in front of a non-empty name.
void firstslash(std::string& s);
// The PGP options form: signing (field 1) and sending the own key (field
// 3) exclude each other; switching one on switches the other off.
bool pgpo_sigtest(std::string& s);
bool pgpo_keytest(std::string& s);

}  // namespace dunrik::send
