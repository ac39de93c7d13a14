/*
 * One static object answers the netcall layer's requests by passing them to the configuration's
 * own dialogs. It is reached through ncdialogs once installnetcalldialogs has run.
 */
#include "config/listedit/netcalldialogs.h"

#include <string>

#include "config/listedit/timing.h"
#include "config/lists/fieldchecks.h"
#include "config/lists/unisel.h"
#include "config/servers/serverlists.h"
#include "netcall/upcalls.h"
#include "ui/maske.h"

namespace dunrik {

namespace {

class ConfigNetcallDialogs final : public NetcallDialogs {
 public:
  std::string pickbox(const std::string& def) override { return unisel(1, false, def); }
  void editlist(std::string& list, int nr) override
  {
    customrec cr;
    cr.s = list;
    cr.y = nr;
    formfields.own_name.clear();
    serverlists.showerrors = true;
    editaddserverslist(cr);
    // The editor works on the copy in cr, so a cancelled edit leaves the caller's list as it was.
    if (!cr.brk) list = cr.s;
  }
  std::int32_t readtimingnr(bool& brk) override { return dunrik::readtimingnr(brk); }
};

ConfigNetcallDialogs dialogs;

}  // namespace

void installnetcalldialogs() { ncdialogs.set(&dialogs); }

}  // namespace dunrik
