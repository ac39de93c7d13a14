#include "services/serviceshooks.h"

#include "base/resets.h"

namespace dunrik {

ServicesHooks serviceshooks;

ServicesHooks::ServicesHooks()
    : unisel([](int, const std::string&) { return std::string(); })
{
}

void ServicesHooks::reset()
{
  unisel.reset();
}

namespace {
const ResetRegistration reset{"services/serviceshooks", [] { serviceshooks.reset(); }};
}

}  // namespace dunrik
