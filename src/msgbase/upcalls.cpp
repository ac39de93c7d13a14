#include "msgbase/upcalls.h"

#include <utility>

#include "base/debug.h"
#include "base/resets.h"
#include "msgbase/control.h"

namespace dunrik {

void NullMsgbaseDialogs::logerror(const std::string& text) { debuglog("dw3", "error log: " + text, 1); }

void NullMsgbaseLists::extractmultipart(const TMimePart&, const std::string&, bool, bool)
{
  debuglog("dw3", "extract_msg: no MIME part writer in force", 1);
}

bool NullMsgbaseComposer::dosend(const SendRequest& a)
{
  debuglog("dw3", "no composer: message to " + a.empfaenger + " (" + a.betreff + ") recorded, not sent", 2);
  dosendcalls.push_back(a);
  return false;
}

void NullMsgbaseNetServices::setfidodefaults(uint16_t, uint16_t, uint16_t)
{
  debuglog("dw3", "setdefzonenet: no Fido address services", 2);
}

namespace {

NullMsgbaseDialogs nulldialogs;
NullMsgbaseStartup nullstartup;
NullMsgbaseProgress nullprogress;
NullMsgbaseLists nulllists;
NullMsgbaseComposer nullcomposer;
NullMsgbaseNetServices nullservices;

}  // namespace

Seam<MsgbaseDialogs> mbdialogs(nulldialogs);
Seam<MsgbaseStartup> mbstartup(nullstartup);
Seam<MsgbaseProgress> mbprogress(nullprogress);
Seam<MsgbaseLists> mblists(nulllists);
Seam<MsgbaseComposer> mbcomposer(nullcomposer);
Seam<MsgbaseNetServices> mbservices(nullservices);

void resetmsgbaseupcalls()
{
  mbdialogs.reset();
  mbstartup.reset();
  mbprogress.reset();
  mblists.reset();
  mbcomposer.reset();
  mbservices.reset();
}

namespace {

const ResetRegistration registeredreset{"msgbase/upcalls", resetmsgbaseupcalls};

}  // namespace

}  // namespace dunrik
