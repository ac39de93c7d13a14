/*
 * Defines the globals behind the message list's display and registers a function that puts each
 * back to its initial value.
 */
#include "msgbase/viewstate.h"

#include "base/resets.h"

namespace dunrik {

bool aufbau = false;
int32_t readmode = 2;
int32_t readdate = 0;
int32_t aktdispmode = 0;

void resetviewstate()
{
  aufbau = false;
  readmode = 2;
  readdate = 0;
  aktdispmode = 0;
}

namespace {
const ResetRegistration registeredreset{"msgbase/viewstate", resetviewstate};
}  // namespace

}  // namespace dunrik
