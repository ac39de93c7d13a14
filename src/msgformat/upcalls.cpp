/*
 * Holds the null composer, which leaves the stream untouched, and the seam variable that starts
 * with it.
 */
#include "msgformat/upcalls.h"

#include "base/debug.h"

namespace dunrik {

void NullMsgformatComposer::pgpkeyheader(TStream&)
{
  debuglog("dwheader", "no PGP key writer in force, key lines left out", 2);
}

Seam<MsgformatComposer> mfcomposer(nullimpl<NullMsgformatComposer>(), "msgformat/upcalls/mfcomposer");

}  // namespace dunrik
