// The start password and the main password. Neither is stored: user words
// 1 (main) and 2 (start) of the MSGS table's header hold a 16-bit checksum
// of each, masked with a value mixed from user word 8, which a new message
// base draws at random; a checksum of 0 means "no password". The start asks
// the start password (password()); the dialog of the menu sets, changes and
// removes both (editpassword()). For a user who forgot them, "/pa" prints a
// request code and "/pa:code" takes the reset code that clears both; the
// reset code depends on the request code, the day of the month and the
// setting pwresetkey.
//
// Works on the open message table mbase. The screen-saver lock calls
// password() too; a second call while one runs passes at once.
#pragma once

#include <cstdint>
#include <string>

#include "ui/keys.h"

namespace dunrik {

// A new message base: draws user word 8 and marks both slots empty.
void initpwsystem();
// The mask of the open message base.
std::uint16_t u8();
// The checksum in slot 1 (main) or 2 (start), unmasked.
std::uint16_t readpassword(bool main);
// Stores checksum p (0: none) in its slot, says so in a short box and
// makes the table header reach the disk at once.
void writepassword(bool main, std::uint16_t p);
// The checksum of a password text; 0 for an empty one.
std::uint16_t csum(const std::string& s);
// Masked input of up to 16 characters; the checksum of the text, 0 when
// cancelled (Esc, right click outside the box) or empty.
std::uint32_t enterpassword(const std::string& prompt, bool& cancelled);
// Asks the password of a slot; true when none is set or the entry matches.
bool testpassword(bool main, bool edit);
// The password dialog of the menu.
void editpassword();
// The start and screen-saver check with the command-line forms /pa, /pa:
// and /pw:.
bool password();

// The request code for checksum r (upper-case hex, one to four digits) and
// the reset code that answers it on the given day of the month.
std::string requestcode(std::uint16_t r);
std::uint16_t resetcode(const std::string& requestcode, int day);

}  // namespace dunrik
