/*
 * Connects the configuration's seams to the routines that do the work. A request made through
 * cfgroutines names a dialog or topic by enum value, and a switch here passes it to the matching
 * free function; other members forward a single call or reduce its outcome to a bool. Callers
 * therefore need only the seam's header, and a test can override single members. The random
 * generator is the one piece of state kept between calls.
 */
#include "config/upcalls.h"

#include <random>

#include "config/lists/listdialogs.h"
#include "config/phone/phoneedit.h"
#include "config/servers/misctopics.h"
#include "config/servers/nettopics.h"
#include "config/servers/newserver.h"
#include "config/servers/pointtopics.h"
#include "config/servers/servereditor.h"
#include "config/servers/serverfiles.h"
#include "config/servers/servernames.h"
#include "msgbase/addresses.h"
#include "msgbase/bezugrebuild.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelookup.h"
#include "send/replyall.h"

namespace dunrik {

// The page is handed on by reference, so the dialogs work on the caller's own selector. The
// argument matters to three cases only: addhzeit gets the number itself, while editpseudo and
// editmimetyp get just zero or non-zero. The switch has no default, so a new enum value does
// nothing until it has a case here.
void ConfigRoutines::listdialog(ListDialog dialog, UniselPage& pg, std::int32_t arg)
{
  switch (dialog) {
    case ListDialog::newbox: newbox(pg); break;
    case ListDialog::delbox: delbox(pg); break;
    case ListDialog::setdefaultbox: setdefaultbox(pg); break;
    case ListDialog::editbox: editbox(pg); break;
    case ListDialog::editnetztyp: editnetztyp(pg); break;
    case ListDialog::neuegruppe: neuegruppe(pg); break;
    case ListDialog::delgruppe: delgruppe(pg); break;
    case ListDialog::editgruppe: editgruppe(pg); break;
    case ListDialog::addhzeit: addhzeit(pg, arg); break;
    case ListDialog::neuessystem: neuessystem(pg); break;
    case ListDialog::delsystem: delsystem(pg); break;
    case ListDialog::editsystem: editsystem(pg); break;
    case ListDialog::editpseudo: editpseudo(pg, arg != 0); break;
    case ListDialog::delpseudo: delpseudo(pg); break;
    case ListDialog::editmimetyp: editmimetyp(pg, arg != 0); break;
    case ListDialog::delmimetyp: delmimetyp(pg); break;
  }
}

void ConfigRoutines::askrta(bool force) { send::askrta(force); }

// All topics share one parameter list, and brk goes through by reference, so what a form stores
// there reaches the caller directly. The three name forms live in their own namespace and need the
// qualifier.
void ConfigRoutines::topic(ServerTopic t, UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk)
{
  switch (t) {
    case ServerTopic::editpointdaten: editpointdaten(pg, nt, fn, brk); break;
    case ServerTopic::editmodemdaten: editmodemdaten(pg, nt, fn, brk); break;
    case ServerTopic::edittransport: edittransport(pg, nt, fn, brk); break;
    case ServerTopic::editextern: editextern(pg, nt, fn, brk); break;
    case ServerTopic::editnet: editnet(pg, nt, fn, brk); break;
    case ServerTopic::editfido: editfido(pg, nt, fn, brk); break;
    case ServerTopic::edituucp: edituucp(pg, nt, fn, brk); break;
    case ServerTopic::editqwk: editqwk(pg, nt, fn, brk); break;
    case ServerTopic::editnntp: editnntp(pg, nt, fn, brk); break;
    case ServerTopic::editpop3: editpop3(pg, nt, fn, brk); break;
    case ServerTopic::editsmtp: editsmtp(pg, nt, fn, brk); break;
    case ServerTopic::editimap: editimap(pg, nt, fn, brk); break;
    case ServerTopic::editname: nametopics::editname(pg, nt, fn, brk); break;
    case ServerTopic::editinetname: nametopics::editinetname(pg, nt, fn, brk); break;
    case ServerTopic::editclient: nametopics::editclient(pg, nt, fn, brk); break;
    case ServerTopic::editdiverses: editdiverses(pg, nt, fn, brk); break;
    case ServerTopic::editnntpmisc: editnntpmisc(pg, nt, fn, brk); break;
    case ServerTopic::editsysopdaten: editsysopdaten(pg, nt, fn, brk); break;
  }
}

void ConfigRoutines::phonelists(std::uint8_t kind) { editphonelists(kind); }

bool ConfigRoutines::editnlentry(TNodeListItem& item)
{
  bool brk = false;
  // The namespace qualifier is needed here and in the members below that share a name with a free
  // function. Class scope is searched first, so without it isbox, for example, would call itself
  // without end.
  dunrik::editnlentry(item, brk);
  return !brk;
}

bool ConfigRoutines::makenodelistindex()
{
  // The index is opened only after a successful build; on failure the function returns before
  // touching the open one.
  if (!dunrik::makenodelistindex()) return false;
  opennodeindex(fidofile("NODELIST.IDX"));
  return true;
}

bool ConfigRoutines::isbox(const std::string& box) { return dunrik::isbox(box); }

// Looks the address up in a local record and keeps only its found flag; the other node data is
// dropped.
bool ConfigRoutines::isnode(const std::string& adr)
{
  nodeinfo ni;
  getnodeinfo(adr, ni, 0);
  return ni.found;
}

double ConfigRoutines::random()
{
  // Seeded once, on the first call, and then shared by all objects of the class, so successive
  // calls continue one sequence. Seeding on each call would start a new sequence every time. The
  // generator has no lock, so calls from several threads must not overlap.
  static std::mt19937 gen{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
}

void ConfigRoutines::bezugneuaufbau() { dunrik::bezugneuaufbau(); }

// ConfigBrowser is abstract, so its seam starts with the separate class that does nothing.
// ConfigRoutines has a body for each member and serves as its own default, which makes cfgroutines
// usable with nothing installed.
Seam<ConfigBrowser> cfgbrowser(nullimpl<NullConfigBrowser>(), "config/upcalls/cfgbrowser");
Seam<ConfigRoutines> cfgroutines(nullimpl<ConfigRoutines>(), "config/upcalls/cfgroutines");

}  // namespace dunrik
