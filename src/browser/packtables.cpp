// Packing the message base's tables: deleted rows leave their slots in
// the ".DB1" files until the engine's dbpack copies the rest into a fresh
// file (which it puts in place by a rename). Packing MSGS renumbers its
// rows, so the reference index is rebuilt afterwards; a marker file
// stands while that is due, and the next start rebuilds the index when a
// stop came in between.
#include <fcntl.h>

#include "app/boxes.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/strings.h"
#include "browser/browserstate.h"
#include "browser/reorg.h"
#include "database/database.h"
#include "database/dberror.h"
#include "msgbase/bezugrebuild.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/timing.h"
#include "msgbase/viewstate.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* kPackMarker = "PACK.JNL";

bool markerset() { return existf(msgbasefile(kPackMarker)); }

void setmarker()
{
  if (!replacefile(dospath(msgbasefile(kPackMarker)), "MSGS\n", 0600))
    debuglog("dw4o2", std::string(kPackMarker) + " not written", 1);
}

void clearmarker() { fileenv().remove(dospath(msgbasefile(kPackMarker))); }

}  // namespace

void packit(bool neededonly, const std::string& fname)
{
  const std::string fn = msgbasefile(fname);
  bool pack = !neededonly;
  try {
    if (neededonly) {
      DB d = nullptr;
      dbopen(d, fn, 0);
      pack = dbreccount(d) != dbphysrecs(d);
      dbclose(d);
    }
  } catch (const DbError& e) {
    debuglog("dw4o2", "PackIt " + fname + ": " + e.what(), 1);
    boxes::trfehler1(441, fname + ".DB1", 10);
    return;
  }
  if (!pack) return;
  if (!dbpack(fn)) {
    boxes::trfehler1(441, fname + ".DB1", 10);
    return;
  }
  try {
    DB d = nullptr;
    dbopen(d, fn, dbFlagIndexed);
    dbclose(d);
  } catch (const DbError& e) {
    debuglog("dw4o2", "PackIt " + fname + ": " + e.what(), 1);
  }
}

void packall(bool neededonly)
{
  dblog("-- Datenbank packen");
  closeablage();
  closedatabases();
  // The reference index names MSGS rows by number: until it is rebuilt
  // after the packing, a marker says it is due.
  setmarker();
  for (const char* t : {"MSGS", "BRETTER", "USER", "GRUPPEN", "BOXEN", "SYSTEME", "AUTOMSG", "PSEUDOS", "MIMETYP"}) {
    // Left alone while the view of automatic messages holds it open.
    if (std::string(t) == "AUTOMSG" && aktdispmode == kViewAutoMsgs && bs.dispdat) continue;
    packit(neededonly, t);
  }
  wrtiming("PACK");
  opendatabases();
  getfieldnumbers();
  bezugneuaufbau();
  clearmarker();
  boxes::signal();
  aufbau = true;
}

void packone(const std::string& fn)
{
  std::string name = fn;
  if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  if (!existf(msgbasefile(name + ".DB1"))) {
    boxes::trfehler1(440, msgbasefile(name + ".DB1"), 30);
    return;
  }
  closeablage();
  closedatabases();
  const bool msgs = upper437(name) == "MSGS";
  if (msgs) setmarker();
  packit(true, name);
  opendatabases();
  getfieldnumbers();
  if (msgs) {
    bezugneuaufbau();
    clearmarker();
  }
}

void recoverpack()
{
  // What a stopped duplicate killer left: its copy never replaced MSGS.
  for (const char* f : {"DUPEKILL.DB1", "DUPEKILL.IX1"}) fileenv().remove(dospath(msgbasefile(f)));
  if (!markerset()) return;
  debuglog("dw4o2", "interrupted table packing: the reference index is rebuilt", 1);
  bezugneuaufbau();
  clearmarker();
}

}  // namespace dunrik
