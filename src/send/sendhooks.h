// What the composer asks of the layers above it and of the outside world,
// through hooks that tests replace: the random numbers of ids, signatures
// and origins, and the MIME type the MIMETYP table gives for a file
// extension. sendhooks.reset() puts the fallbacks back.
#pragma once

#include <cstdint>
#include <string>

#include "base/hook.h"

namespace dunrik {
struct FidoAdr;
struct nodeinfo;
}  // namespace dunrik

namespace dunrik::send {

struct SendHooks {
  SendHooks();
  // A random number 0 .. n - 1 (0 for n 0). Fallback: a generator seeded
  // from the system at first use.
  Hook<uint32_t(uint32_t n)> random;
  // The "typ" field of the MIMETYP row of an extension (given in capitals,
  // without dot), expanded to a full media type; empty when there is none.
  // Fallback: the open MIMETYP table of the message base (nothing when it
  // is not open).
  Hook<std::string(const std::string& ext)> mimetypforext;
  // The browser's syntax test of an address typed into a form (nt 255:
  // any net type); shows its own error and answers false for a bad one.
  // Fallback: a name, "@" and a domain without control characters, else
  // error 2251.
  Hook<bool(std::string& s, std::uint8_t nt)> testmailstring;
  // The browser's user editor on the current USER row; false when it was
  // left without saving. Fallback: true (nothing to edit).
  Hook<bool(bool msgbrett)> modiuser;
  // Reduces a point to its boss node when the point has no telephone of
  // its own. Fallback: the nodelist record's telephone decides.
  Hook<void(FidoAdr& fa, nodeinfo& ni)> shrinkpointtonode;
  // The sending server's data (chosen anew); and
  // the private-mail server of the main recipient. Fallbacks: the net type
  // from BOXEN into sendstate; nothing.
  Hook<void(const std::string& box)> loadboxdata;
  Hook<void()> setlocalpm;
  // The zone of Fido addresses given without one. Fallback: 2.
  Hook<std::uint16_t()> defaultzone;
  void reset();
};
extern SendHooks sendhooks;

}  // namespace dunrik::send
