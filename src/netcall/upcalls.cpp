/*
 * Supplies the fallback behaviour behind the three seams defined at the end. The null dialogs and
 * maintenance only write a debug line and change nothing, while NetcallRoutines forwards to the
 * free functions of the netcall layer, turning results left in globals into output parameters.
 */
#include "netcall/upcalls.h"

#include "app/boxpar.h"
#include "base/debug.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "netcall/fidocrash.h"
#include "netcall/netcallcmds.h"
#include "netcall/netcalldriver.h"
#include "netcall/speciallists.h"
#include "nodelist/nodelistupd.h"

namespace dunrik {

void NullNetcallDialogs::editlist(std::string&, int nr)
{
  debuglog("netcall", "no list editor: special list " + std::to_string(nr) + " unchanged", 2);
}

std::int32_t NullNetcallDialogs::readtimingnr(bool&)
{
  // brk is not written, so the caller's own value stands.
  debuglog("netcall", "no timing-list dialog: list 1", 2);
  return 1;
}

void NullNetcallMaintenance::pack(const std::string& file, bool force)
{
  debuglog("netcall", "no packing: " + (file.empty() ? std::string("the database files") : file) +
                          (force ? " (forced)" : "") + " not packed", 2);
}

void NullNetcallMaintenance::arcviewer(const std::string& fn)
{
  debuglog("netcall", "no archive viewer: " + fn + " not shown", 2);
}

// The dunrik:: is needed: the bare name would find this member, which would then call itself
// without end.
bool NetcallRoutines::isbox(const std::string& box) { return dunrik::isbox(box); }

void NetcallRoutines::boxinfo(const std::string& box, std::int32_t& connectmax, std::uint8_t& port,
                              std::int32_t& redialwait)
{
  // Must come first, as the three values are taken from the global boxpar.
  readboxpar(ntboxnetztyp(box), box);
  connectmax = boxpar->connectmax;
  port = boxpar->bport;
  redialwait = boxpar->redialwait;
}

bool NetcallRoutines::netcall(const std::string& box, bool crash, bool& connected)
{
  const bool ok = dunrik::netcall(true, box, true, false, crash);
  // Copied from a global right after the call, whether ok is true or false.
  connected = netcall_connect;
  return ok;
}

void NetcallRoutines::netcall_at(const std::string& time, const std::string& box) { dunrik::netcall_at(time, box); }

void NetcallRoutines::dodiffs(const std::string& mask) { dunrik::dodiffs(mask, true); }

std::string NetcallRoutines::getcrashbox() { return dunrik::getcrashbox(); }

bool NetcallRoutines::runtext(std::string& text, bool special) { return runtextdialog(text, special); }

bool NetcallRoutines::askcreate() { return askcreatebox(); }

// Each seam is built with a null implementation; ncroutines gets the base class itself, so a test
// overrides just the routines it replaces.
Seam<NetcallDialogs> ncdialogs(nullimpl<NullNetcallDialogs>(), "netcall/upcalls/ncdialogs");
Seam<NetcallMaintenance> ncmaintenance(nullimpl<NullNetcallMaintenance>(), "netcall/upcalls/ncmaintenance");
Seam<NetcallRoutines> ncroutines(nullimpl<NetcallRoutines>(), "netcall/upcalls/ncroutines");

}  // namespace dunrik
