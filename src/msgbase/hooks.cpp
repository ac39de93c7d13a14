/*
 * Fills the message base's hooks with its own functions as fallbacks and registers one reset that
 * restores hooks and upcalls together.
 */
#include "msgbase/hooks.h"
#include "base/resets.h"

#include "msgbase/control.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "msgbase/templates.h"

namespace dunrik {

// The dunrik:: prefix is needed: inside the constructor the bare name would mean the member hook
// itself.
MsgbaseHooks::MsgbaseHooks()
    : expandtemplateline(dunrik::expandtemplateline),
      testcontrolmessage(dunrik::testcontrolmessage)
{
}

MsgbaseHooks msgbasehooks;

void MsgbaseHooks::reset()
{
  expandtemplateline.reset();
  testcontrolmessage.reset();
}

void resetmsgbasehooks()
{
  // Covers only the two hooks; the upcall interfaces need their own call.
  msgbasehooks.reset();
  resetmsgbaseupcalls();
}

namespace {

const ResetRegistration registeredreset{"msgbase/hooks", resetmsgbasehooks};

}  // namespace

}  // namespace dunrik
