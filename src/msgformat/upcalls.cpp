#include "msgformat/upcalls.h"

#include "base/debug.h"
#include "base/resets.h"

namespace dunrik {

void NullMsgformatComposer::pgpkeyheader(TStream&)
{
  debuglog("dwheader", "no PGP key writer in force, key lines left out", 2);
}

namespace {

NullMsgformatComposer nullcomposer;

}  // namespace

Seam<MsgformatComposer> mfcomposer(nullcomposer);

void resetmsgformatupcalls() { mfcomposer.reset(); }

namespace {
const ResetRegistration registeredreset{"msgformat/upcalls", resetmsgformatupcalls};
}  // namespace

}  // namespace dunrik
