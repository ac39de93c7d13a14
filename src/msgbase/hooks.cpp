#include "msgbase/hooks.h"
#include "base/resets.h"

#include "msgbase/control.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "msgbase/templates.h"
#include "platform/system.h"

namespace dunrik {

MsgbaseHooks::MsgbaseHooks()
    : boxenlookup(dunrik::boxenlookup),
      msgsnetztyp([] { return mbase ? dbreadintn(mbase, mb_netztyp) : 0; }),
      expandtemplateline(dunrik::expandtemplateline),
      testcontrolmessage(dunrik::testcontrolmessage),
      computeuseraddress(dunrik::computeuseraddress),
      diskfree([](const std::string& path) { return dunrik::diskfree(path); })
{
}

MsgbaseHooks msgbasehooks;

void MsgbaseHooks::reset()
{
  boxenlookup.reset();
  msgsnetztyp.reset();
  expandtemplateline.reset();
  testcontrolmessage.reset();
  computeuseraddress.reset();
  diskfree.reset();
}

void resetmsgbasehooks()
{
  msgbasehooks.reset();
  resetmsgbaseupcalls();
}

namespace {

const ResetRegistration registeredreset{"msgbase/hooks", resetmsgbasehooks};

}  // namespace

}  // namespace dunrik
