// What the composer asks of the layers above it and of the outside world,
// through hooks that tests replace: the random numbers of ids, signatures
// and origins, and the MIME type the MIMETYP table gives for a file
// extension. sendhooks.reset() puts the fallbacks back.
#pragma once

#include <cstdint>
#include <string>

#include "base/hook.h"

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
  void reset();
};
extern SendHooks sendhooks;

}  // namespace dunrik::send
