// The browser's view state: how the main window shows the message base
// (read mode, display mode) and whether its list must be built anew. The
// browser owns it; the message base reads the read mode and asks for a
// rebuild after it changed what the list shows. It is run-time state, not
// configuration: no configuration file holds it (the first read mode comes
// from "ReadMode", defreadmode in base/settings.h).
#pragma once

#include <cstdint>

namespace dunrik {

extern bool aufbau;          // the browser rebuilds its list (false)
extern int32_t readmode;     // 0 all, 1 unread, other: newer than readdate (2)
extern int32_t readdate;     // packed date of read mode 2 (0)
extern int32_t aktdispmode;  // display mode of the browser (0)

// Back to the values above (tests, and before the main window starts).
void resetviewstate();

}  // namespace dunrik
