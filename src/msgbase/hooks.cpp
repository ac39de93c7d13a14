#include "msgbase/hooks.h"

namespace dunrik {

MsgbaseHooks msgbasehooks;

void MsgbaseHooks::reset()
{
  boxenlookup.reset();
  msgsnetztyp.reset();
  splitfido.reset();
  setfidodefaults.reset();
  progresswrt.reset();
  progressidle.reset();
  pgpkeyheader.reset();
  extractmultipart.reset();
  expandtemplateline.reset();
  wherexy.reset();
  desprogress.reset();
  replyglobals.reset();
  nodelistopen.reset();
  getnodeinfo.reset();
  initpwsystem.reset();
  dw32welcome.reset();
  readpointname.reset();
  readbutton.reset();
  diskfree.reset();
  readjnesc.reset();
  readfilename.reset();
  overwrite.reset();
  wkey.reset();
  pushhp.reset();
  pophp.reset();
  boarddatesprogress.reset();
  progressdelay.reset();
  importboxpar.reset();
  testcontrolmessage.reset();
  bearbeite_cancels_supersedes.reset();
  iscancelmsg.reset();
  pgp_importkey.reset();
  pgp_decodemessage.reset();
  logerror.reset();
}

void resetmsgbasehooks() { msgbasehooks.reset(); }

}  // namespace dunrik
