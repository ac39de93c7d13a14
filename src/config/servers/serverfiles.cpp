/*
 * Works out the file names of a server and deletes, renames or marks servers as default. Deleting
 * and choosing a default act on the row under the bar and then have the page rebuilt, while
 * renaming takes two names and uses the client path of the loaded boxpar. The default servers are
 * kept in the settings defaultbox and deffidobox, which are saved through saveconfig2 when they
 * change here.
 */
#include "config/servers/serverfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/boxpar.h"
#include "app/config.h"
#include "app/startchecks.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "msgbase/addresses.h"
#include "msgbase/viewstate.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "msgformat/nettype.h"

namespace dunrik {

std::int32_t defbox_nn = 1;

bool plainbfgname(const std::string& s)
{
  static const char extra[] = "!#$%&'()-@^_`{}~";
  return !s.empty() && s.size() <= 8 && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(extra, c) != nullptr;
  });
}

std::string boxfilename(DB d)
{
  const std::string fn = dbreadstr(d, "dateiname");
  // The capitals serve the test alone; a stored name that passes is returned in its own spelling.
  if (plainbfgname(fnupper(fn))) return fn;
  return createserverfilename(nullptr, static_cast<std::uint8_t>(dbreadint(d, "netztyp")), dbreadstr(d, "boxname"));
}

void delbox(UniselPage& pg)
{
  pg.gobar();
  const std::string box = dbreadstr(pg.d, "boxname");
  if (box == defaultbox) {
    rfehler(922);
    return;
  }
  // Name and file name are taken while the row still exists, since the file removal and the Fido
  // default check below need them after dbdelete.
  const std::string dname = boxfilename(pg.d);
  const bool pp = _filesize(ownpath + dname + ".PP") > 0;
  // With messages waiting, the question gets an extra text and its default answer changes from yes
  // to no.
  if (!readjn(getreps(917, box) + (pp ? getres(916) : ""), !pp)) return;
  const std::int32_t nt = dbreadint(pg.d, "netztyp");
  // The range test comes first because nt is used as an array index, and the counter must not fall
  // below zero.
  if (ntinrange(nt) && ntused[static_cast<std::size_t>(nt)] > 0)
    --ntused[static_cast<std::size_t>(nt)];
  dbdelete(pg.d);
  dbflushclose(pg.d);
  for (const char* ext : {".BFG", ".BL", ".FL", ".FBL", ".INF", ".UDL"})
    if (existf(ownpath + dname + ext)) _era(ownpath + dname + ext);
  if (pp) _era(ownpath + dname + ".PP");
  if (pg.p == 1) {
    pg.resetpage();
  } else {
    pg.gofirstline();
    pg.rebuild = true;
  }
  if (box == deffidobox) {
    deffidobox.clear();
    saveconfig2();
  }
}

void setdefaultbox(UniselPage& pg)
{
  pg.gobar();
  std::int32_t n = 0;
  {
    HelpPage help(78);
    n = minisel(pg.x + 10, std::min(pg.y + pg.p + 1, screenlines - 4), "", getres(918), defbox_nn);
  }
  // The position is remembered even for a negative result, which changes no default.
  if (n != 0) defbox_nn = std::abs(n);
  if (n <= 0) return;
  const std::string box = dbreadstr(pg.d, "boxname");
  if (n == 1) {
    defaultbox = box;
  } else if (n == 2) {
    if (dbreadint(pg.d, "netztyp") != 30) {
      rfehler(923);
      return;
    }
    // Choosing the current Fido default again clears it. Choosing another server also takes over
    // its user name, in capitals, as highlightname.
    if (deffidobox == box) {
      deffidobox.clear();
    } else {
      deffidobox = box;
      highlightname = upper437(dbreadstr(pg.d, "username"));
      setdefzonenet();
    }
  }
  saveconfig2();
  pg.gofirstline();
  pg.rebuild = true;
}

namespace {

// Moves dir + oldname + ext to dir + newname + ext (capitals) when it
// exists. A file of the new name is removed first unless it is the old
// file itself (a change of case only), so no second spelling of it stays.
void renameone(const std::string& dir, const std::string& oldname, const std::string& newname, const char* ext)
{
  const std::string from = dospath(dir + oldname + ext);
  if (!existf(from)) return;
  const std::string target = dir + fnupper(newname + ext);
  // Without the comparison, renaming abc.BFG to ABC.BFG could find the old file under the target
  // name and erase the very file to be moved.
  if (existf(target) && dospath(target) != from) _era(target);
  // A failed rename is only logged, so the remaining files are still tried and a server can end up
  // with files under both names.
  if (fileenv().rename(from, dospathnew(target)) != 0)
    debuglog("config", "rename " + from + ": " + std::strerror(errno), 1);
}

}  // namespace

void rename_box(const std::string& oldname, const std::string& newname)
{
  if (oldname.empty() || newname.empty()) return;
  for (const char* ext : kServerFileExts) renameone(ownpath, oldname, newname, ext);
  // boxpar must hold the parameters of the server being renamed, or the files of another client
  // directory are touched.
  const std::string client = trim(boxpar->clientpath);
  if (!client.empty()) {
    // A leading separator or a drive such as "C:" makes the path absolute; "CLIENT" is taken as a
    // directory below ownpath.
    const bool absolute = isdirsepa(client[0]) || (client.size() > 1 && client[1] == ':');
    const std::string dir = adddirsepa(absolute ? client : ownpath + client);
    // When the client directory is the program directory, its files were already moved by the loop
    // above.
    if (dospath(dir) != dospath(ownpath))
      for (const char* ext : kClientFileExts) renameone(dir, oldname, newname, ext);
  }
  const std::string spool = ownpath + "SPOOL\\";
  const std::string from = dospath(spool + oldname);
  if (ispath(from) && fileenv().rename(from, dospathnew(spool + newname)) != 0)
    debuglog("config", "rename " + from + ": " + std::strerror(errno), 1);
}

void resetserverfiles() { defbox_nn = 1; }

}  // namespace dunrik
