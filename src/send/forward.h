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

#include "base/hook.h"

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

struct ForwardHooks {
  ForwardHooks();
  // The question whether to process the marked messages: 1 yes, 0 no,
  // -1 Esc. Fallback: the yes/no box.
  Hook<int(const std::string& text)> askmarked;
  // The kind of target: 1 a board from the list, 2 a user from the list,
  // 3 typed in, 0 Esc. Fallback: a box with text 644/1 and the buttons
  // of 644/2.
  Hook<int()> target;
  // The board list (user false) or user list in selection mode; true when
  // a row was picked, which is then the current row of bbase or ubase.
  // Fallback: msgbasehooks.select.
  Hook<bool(bool user)> pick;
  // The direct-entry form (title 644/8): recipient, subject and server;
  // false on Esc. Fallback: a form of three fields.
  Hook<bool(std::string& empf, std::string& betr, std::string& box)> readdirect;
  void reset();
};
extern ForwardHooks forwardhooks;

// The recipient test of the MausTausch original forward form: trims,
// resolves a pseudonym and completes a bare name with the MausTausch
// server of the message; false (error sound) for an empty entry.
bool testmausempf(std::string& s);

}  // namespace dunrik::send
