#include "services/servicesend.h"

#include <utility>

#include "msgbase/hooks.h"

namespace dunrik {

bool servicesend(DoSendArgs a)
{
  if (msgbasehooks.dosend.installed()) return msgbasehooks.dosend(a);
  dosendcalls.push_back(std::move(a));
  return false;
}

}  // namespace dunrik
