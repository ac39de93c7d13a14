/*
 * Defines the one msgformathooks object and hands its reset function to a ResetRegistration during
 * static initialisation.
 */
#include "msgformat/hooks.h"

#include "base/resets.h"

namespace dunrik {

MsgformatHooks msgformathooks;

void MsgformatHooks::reset() { pgpkeyheader.reset(); }

void resetmsgformathooks() { msgformathooks.reset(); }

namespace {
const ResetRegistration registeredreset{"msgformat/hooks", resetmsgformathooks};
}  // namespace

}  // namespace dunrik
