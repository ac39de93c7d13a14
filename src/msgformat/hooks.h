// The hooks of the message formats (see base/hook.h for the pattern): what
// the header writer needs of the composer. resetmsgformathooks() puts every
// hook back to empty.
#pragma once

#include "base/hook.h"

namespace dunrik {

class TStream;

struct MsgformatHooks {
  // Writes the user's public key as "PGP-PUBLIC-KEY: " lines (installed by
  // the composer); empty: the key lines are left out.
  Hook<void(TStream& stream)> pgpkeyheader;

  void reset();
};

extern MsgformatHooks msgformathooks;

// Every hook of the message formats back to empty.
void resetmsgformathooks();

}  // namespace dunrik
