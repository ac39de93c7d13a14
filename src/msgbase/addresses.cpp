/*
 * Server lookups open BOXEN for the length of one call, find the row by name (index 1) or by file
 * name (index 2), and copy the wanted field out. A failed name or file lookup is logged and hands
 * back the text it was given. The user and board routines work on the current rows of the shared
 * ubase and bbase instead.
 */
#include "msgbase/addresses.h"

#include "base/appservices.h"
#include "base/settings.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "platform/path.h"

namespace dunrik {


namespace {

// The BOXEN field of the server found by key in index nr, or nothing.
bool boxenfield(DB d, uint16_t nr, const std::string& key, const char* field, std::string& out)
{
  // The key is upper-cased before the seek, so callers may pass either case; out stays untouched
  // on a miss.
  dbseek(d, nr, fnupper(key));
  if (!dbfound()) return false;
  out = dbreadstr(d, field);
  return true;
}

}  // namespace

void addnewuser(const std::string& username, const std::string& pollbox)
{
  // The append comes first because it makes the new row current, and the writes below go to that
  // row.
  dbappend(ubase);
  dbwritenstr(ubase, ub_username, username);
  dbwritenstr(ubase, ub_pollbox, pollbox);
  dbwritenint(ubase, ub_haltezeit, stduhaltezeit);
  dbwritenint(ubase, ub_adrbuch, neuusergruppe);
  setuserflags(ubase, newuserflags());
}

bool isbox(const std::string& box)
{
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, fnupper(box));
    found = dbfound();
  });
  return found;
}

// Passing an open d moves its current row.
std::string file_box(DB d, const std::string& dname)
{
  std::string name;
  bool found = false;
  if (d)
    found = boxenfield(d, 2, dname, "boxname", name);
  else
    withtable("BOXEN", [&](DB b) { found = boxenfield(b, 2, dname, "boxname", name); });
  if (found) return name;
  debuglog("dw3", "file_box: assigned server name not found (" + dname + ")!", 2);
  return dname;
}

std::string box_file(const std::string& box)
{
  std::string file;
  bool found = false;
  withtable("BOXEN", [&](DB d) { found = boxenfield(d, 1, box, "dateiname", file); });
  if (found) return file;
  debuglog("dw3", "box_file: assigned file name not found (" + box + ")!", 2);
  return box;
}

void replacevertreterbox(std::string& box, bool pm)
{
  std::string rep;
  bool found = false;
  withtable("BOXEN", [&](DB d) { found = boxenfield(d, 1, box, pm ? "pvertreter" : "avertreter", rep); });
  if (found && !rep.empty() && isbox(rep)) box = rep;
}

void setdefzonenet()
{
  FidoAdr fa;
  splitfido(deffidobox, fa, 2);
  mbservices->setfidodefaults(fa.zone, fa.net, fa.node);
}

bool brettok(bool trenn)
{
  if (dbbof(bbase) || dbeof(bbase)) return false;
  // Rows whose names start with "$/T" pass here before readmode is looked at, so neither the
  // unread nor the date filter hides them.
  if (trennall && trenn && dbreadstrn(bbase, bb_brettname).compare(0, 3, "$/T") == 0) return true;
  switch (readmode) {
    case 0: return true;
    case 1: return boardflag(bbase, BoardFlag::unread);
    // Compared unsigned, so a date with the top bit set counts as late, not as negative.
    default: return static_cast<uint32_t>(dbreadintn(bbase, bb_ldatum)) >= static_cast<uint32_t>(readdate);
  }
}

}  // namespace dunrik
