/*
 * Defines the picker seam, starting on the null picker, and registers a reset for it.
 */
#include "services/serviceshooks.h"

#include "base/resets.h"

namespace dunrik {

namespace {

NullServicesPicker nullpicker;

}  // namespace

Seam<ServicesPicker> servicespicker(nullpicker);

namespace {
const ResetRegistration reset{"services/serviceshooks", [] { servicespicker.reset(); }};
}

}  // namespace dunrik
