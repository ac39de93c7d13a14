/*
 * Registers a callback that runs gtest as the start's gtest step.
 */
#include "config/phone/install.h"

#include "app/startup.h"
#include "config/phone/charges.h"
#include "config/phone/phoneedit.h"

namespace dunrik {

void installphone()
{
  startsteps.gtest.install([] { gtest(); });
}

}  // namespace dunrik
