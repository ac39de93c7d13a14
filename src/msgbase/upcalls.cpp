/*
 * Supplies the null implementations that do more than return a fixed answer, and defines the seams
 * through which the message base calls the upper layers. Each seam starts out with its null
 * implementation.
 */
#include "msgbase/upcalls.h"

#include <utility>

#include "base/debug.h"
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
  // The request is copied so that it can be examined later; false tells the caller that nothing
  // was stored for sending.
  dosendcalls.push_back(a);
  return false;
}

void NullMsgbaseNetServices::setfidodefaults(uint16_t, uint16_t, uint16_t)
{
  debuglog("dw3", "setdefzonenet: no Fido address services", 2);
}

// The namespace is needed: unqualified, the name would find this method itself and recurse.
void MsgbaseRoutines::testcontrolmessage(ControlContext& c) { dunrik::testcontrolmessage(c); }

// The names share the prefix "msgbase/upcalls/", by which resetunder() reaches them together.
Seam<MsgbaseDialogs> mbdialogs(nullimpl<NullMsgbaseDialogs>(), "msgbase/upcalls/mbdialogs");
Seam<MsgbaseStartup> mbstartup(nullimpl<NullMsgbaseStartup>(), "msgbase/upcalls/mbstartup");
Seam<MsgbaseProgress> mbprogress(nullimpl<NullMsgbaseProgress>(), "msgbase/upcalls/mbprogress");
Seam<MsgbaseLists> mblists(nullimpl<NullMsgbaseLists>(), "msgbase/upcalls/mblists");
Seam<MsgbaseComposer> mbcomposer(nullimpl<NullMsgbaseComposer>(), "msgbase/upcalls/mbcomposer");
Seam<MsgbaseNetServices> mbservices(nullimpl<NullMsgbaseNetServices>(), "msgbase/upcalls/mbservices");
Seam<MsgbaseRoutines> mbroutines(nullimpl<MsgbaseRoutines>(), "msgbase/upcalls/mbroutines");

}  // namespace dunrik
