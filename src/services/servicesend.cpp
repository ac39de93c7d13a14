/*
 * Hands the request to the composer in force and returns its answer.
 */
#include "services/servicesend.h"

#include "msgbase/control.h"
#include "msgbase/upcalls.h"

namespace dunrik {

bool servicesend(SendRequest a)
{
  return mbcomposer->dosend(a);
}

}  // namespace dunrik
