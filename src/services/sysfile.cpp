/*
 * Rewrites a request file of group names in place into the text that a server's robot expects.
 * changesys merges the change into the stored ".BBL" list and returns a plan, which changesysdone
 * carries out later; guppie keeps no list and translates line by line. Both load the box's
 * parameters into the shared boxpar before they build the login lines.
 */
#include "services/sysfile.h"

#include <map>

#include "app/boxpar.h"
#include "base/settings.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boxnettype.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/boards.h"
#include "platform/path.h"
#include "send/unsent.h"
#include "services/boardmanager.h"

namespace dunrik {

namespace {

std::string bblname(const std::string& box) { return ownpath + getserverfilename(box, ".BBL"); }

// The domain a robot is told after the point name.
std::string robotdomain(const std::string& box)
{
  // Reads the shared boxpar, so readboxpar must have run for the same box before.
  if (!boxpar->bmdomain) return "";
  return mapsboxrow(box).domain;
}

// The unsent "setsys" requests to box's manager, newest first; the walk
// stops at the first message that has been sent.
std::vector<std::int32_t> unsentsetsys(const std::string& box)
{
  std::vector<std::int32_t> out;
  if (!mbase || !ubase) return out;
  if (!seekuser(maps.mapsname + "@" + box + ntserverdomain(box))) return out;
  // The four 0xFF bytes place the seek behind the board's entries, so one step back gives the
  // newest. The loop checks the board again, because that step can land on another board.
  const std::string key = mbrettd('U', ubase);
  dbseek(mbase, 1, key + std::string(4, '\xff'));
  if (dbeof(mbase))
    dbgoend(mbase);
  else
    dbskip(mbase, -1);
  while (!dbbof(mbase) && !dbeof(mbase) && dbreadstrn(mbase, mb_brett) == key &&
         (dbreadintn(mbase, mb_unversandt) & 1)) {
    if (dbreadstrn(mbase, mb_betreff) == "setsys") out.push_back(dbrecno(mbase));
    dbskip(mbase, -1);
  }
  return out;
}

}  // namespace

std::vector<std::string> sysentrylines(const std::vector<std::string>& groups)
{
  std::vector<std::string> out{"sysentry: "};
  // The count starts well above the length of "sysentry: ", which keeps the first line short. With
  // names of 20 characters it goes 30, 51, 72; the third would reach 92, over 77, and moves to a
  // new line after ",\".
  int counter = 30;
  bool first = true;
  for (const std::string& g : groups) {
    if (!first) out.back() += ",";
    first = false;
    if (counter + static_cast<int>(g.size()) > 77) {
      out.back() += "\\";
      out.emplace_back();
      counter = 1;
    }
    out.back() += g;
    counter += static_cast<int>(g.size()) + 1;
  }
  return out;
}

ChangesysPlan changesys(std::string& bef, const std::string& box, const std::string& datei)
{
  // Group -> marked for removal; ordered by bytes.
  std::map<std::string, bool> tree;
  for (const std::string& l : readmapslines(bblname(box)))
    if (!l.empty() && l[0] != '#') tree.emplace(l, false);
  for (const std::string& l : readmapslines(datei)) {
    // Only lines starting at 'a' or above are taken as groups, which leaves out comments, digits
    // and capitals.
    if (l.empty() || static_cast<unsigned char>(l[0]) < 'a') continue;
    if (bef == "ADD") {
      tree.emplace(l, false);
    } else {
      auto it = tree.find(l);
      // Removing a group that is not in the list has no effect.
      if (it != tree.end()) it->second = true;
    }
  }
  ChangesysPlan plan;
  for (const auto& [g, del] : tree)
    if (!del) plan.groups.push_back(g);
  readboxpar(40, box);
  std::vector<std::string> req{"system: " + boxpar->pointname + robotdomain(box), "passwd: " + boxpar->areapw};
  for (const std::string& l : sysentrylines(plan.groups)) req.push_back(l);
  writemapslines(datei, req);
  bef = "setsys";
  // Collected before the new request is queued, so that one cannot be among those withdrawn.
  plan.withdraw = unsentsetsys(box);
  return plan;
}

void changesysdone(const std::string& box, const ChangesysPlan& plan)
{
  writemapslines(bblname(box), plan.groups);
  for (const std::int32_t rec : plan.withdraw) {
    dbgo(mbase, rec);
    // Checked again, since the row may have changed after the plan was made.
    if ((dbreadintn(mbase, mb_unversandt) & 1) && dbreadstrn(mbase, mb_betreff) == "setsys")
      send::unversandt(false, false);
  }
}

void guppie(int typ, const std::string& bef, const std::string& box, const std::string& datei)
{
  // typ is used as an index without a check and must be 1 to 3.
  static const char* const keyword[] = {"", "site ", "host ", "@id "};
  readboxpar(0, box);
  const std::string domain = robotdomain(box);
  std::vector<std::string> out{keyword[typ] + boxpar->pointname + domain + " " + boxpar->areapw, ""};
  if (bef == "ADD" || bef == "DEL") {
    const bool add = bef == "ADD";
    if (typ == 3) out.push_back("@append");
    for (const std::string& l : readmapslines(datei)) {
      const std::string t = trim(l);
      if (t.empty() || t[0] == '#' || t[0] == '-') continue;
      switch (typ) {
        case 1: out.push_back((add ? "include " : "delete ") + l); break;
        case 2: out.push_back((add ? "add " : "rem ") + l); break;
        default: out.push_back(add ? l : "!" + l); break;
      }
    }
    if (typ == 3) out.push_back("@end");
  } else {
    out.push_back(bef);
  }
  if (bef != "help" && typ != 3) out.push_back("quit");
  writemapslines(datei, out);
}

}  // namespace dunrik
