#include "msgbase/hooks.h"
#include "base/resets.h"

#include "msgbase/control.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "msgbase/templates.h"

namespace dunrik {

MsgbaseHooks::MsgbaseHooks()
    : boxenlookup(dunrik::boxenlookup),
      msgsnetztyp([] { return mbase ? dbreadintn(mbase, mb_netztyp) : 0; }),
      expandtemplateline(dunrik::expandtemplateline),
      testcontrolmessage(dunrik::testcontrolmessage),
      computeuseraddress(dunrik::computeuseraddress)
{
}

MsgbaseHooks msgbasehooks;

void MsgbaseHooks::reset()
{
  boxenlookup.reset();
  msgsnetztyp.reset();
  splitfido.reset();
  setfidodefaults.reset();
  progresswrt.reset();
  progressidle.reset();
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
  iscancelmsg.reset();
  pgp_importkey.reset();
  pgp_decodemessage.reset();
  logerror.reset();
  testcontrolmessage.reset();
  dosend.reset();
  pgp_sendkey.reset();
  mapsreadlist.reset();
  fs_readlist.reset();
  isserver.reset();
  getsysfile.reset();
  computeuseraddress.reset();
  select.reset();
  choose.reset();
  boardjoindialog.reset();
  userjoindialog.reset();
  pgp_beginsavekey.reset();
  pgp_endsavekey.reset();
  savescreen.reset();
  restorescreen.reset();
  readfilenameclip.reset();
  readjn.reset();
  writeclipfile.reset();
  setzcftime.reset();
  initprinter.reset();
  printpage.reset();
  printtext.reset();
  print_msg.reset();
  exitprinter.reset();
  replytree.reset();
  closereplytree.reset();
  listtotop.reset();
  xaufbau.reset();
}

void resetmsgbasehooks() { msgbasehooks.reset(); }

namespace {

const ResetRegistration registeredreset{"msgbase/hooks", resetmsgbasehooks};

}  // namespace

}  // namespace dunrik
