// Passing a stored message on: forwarding (as it is, with the editor, or
// under its original sender), quoting it to another board or user, and
// sending it once more to its own recipients, which also takes parked
// messages out of the board of unsent messages. weiterleit works on the
// current MSGS record or, when the user agrees, on every marked record;
// the target is chosen once, for the first message.
//
// Archiving (types 5 and 6) runs in this frame; its steps live in
// send/archive.h.
#pragma once

#include <cstdint>
#include <string>


namespace dunrik::send {

// Operation types of weiterleit.
inline constexpr std::uint8_t wlForward = 1;      // under "WEITER.DWS"
inline constexpr std::uint8_t wlForwardEdit = 2;  // the same, with the editor
inline constexpr std::uint8_t wlQuoteTo = 3;      // quoted under "QUOTETO.DWS", reply subject
inline constexpr std::uint8_t wlResend = 4;       // to its own recipients
inline constexpr std::uint8_t wlArchiv = 5;       // a copy into an archive board
inline constexpr std::uint8_t wlArchivPM = 6;     // private mail into the sender's user board
inline constexpr std::uint8_t wlOriginal = 7;     // under the original sender

// Runs operation typ (1 to 7) on the current message or the
// marked ones; sendbox shows the send dialog. False for a type that is not
// handled here (nothing done).
bool weiterleit(std::uint8_t typ, bool sendbox);

// The recipient test of the MausTausch original forward form: trims,
// resolves a pseudonym and completes a bare name with the MausTausch
// server of the message; false (error sound) for an empty entry.
bool testmausempf(std::string& s);

}  // namespace dunrik::send
