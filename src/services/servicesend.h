// The one way the file services send: a private command message through
// the message base's send hook (the composer), recorded as not sent when
// no composer is installed.
#pragma once

#include "msgbase/control.h"

namespace dunrik {

bool servicesend(SendRequest a);

}  // namespace dunrik
