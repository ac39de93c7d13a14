#include "msgformat/hooks.h"

namespace dunrik {

MsgformatHooks msgformathooks;

void MsgformatHooks::reset() { pgpkeyheader.reset(); }

void resetmsgformathooks() { msgformathooks.reset(); }

}  // namespace dunrik
