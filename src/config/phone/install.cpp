#include "config/phone/install.h"

#include "app/startup.h"
#include "config/listedit/uniedit.h"
#include "config/phone/charges.h"
#include "config/phone/phoneedit.h"

namespace dunrik {

void installphone()
{
  listedithooks.phonelists.install([](std::uint8_t kind) { editphonelists(kind); });
  startsteps.gtest.install([] { gtest(); });
}

}  // namespace dunrik
