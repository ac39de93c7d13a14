// The duplicate killer: a copy of the MSGS record file gets an index of
// its own (hold flag, board, date of writing, id), so that copies of one
// message stand side by side; every copy after the first is flagged for
// deletion and logged in "DUPES.LOG"; the copy then takes the record
// file's place in one rename. A stop before the rename leaves MSGS as it
// was (the next run starts afresh).
#include <fcntl.h>

#include <algorithm>
#include <cstdio>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserstate.h"
#include "browser/reorg.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/boards.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

std::string dupkey(DB d)
{
  return dbreadnstr(d, mb_brett) + dblongstr(dbreadintn(d, mb_origdatum)) + dbreadnstr(d, mb_msgid);
}

std::string logline(DB d)
{
  const std::string brett = dbreadnstr(d, mb_brett);
  std::string name;
  if (!brett.empty() && brett[0] == 'U') {
    name = dbreadnstr(d, mb_absender);
  } else if (brett.size() >= 5) {
    if (seekboard(brett)) name = dbreadnstr(bbase, bb_brettname).substr(1);
  }
  return fdat(longdat(dbreadintn(d, mb_origdatum))) + " " + forms(name, 32) + " " +
         dbreadnstr(d, mb_betreff).substr(0, 37);
}

// Appends text to the log, creating it (0600).
void appendlog(int fd, const std::string& text)
{
  if (fd >= 0 && fileenv().write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    debuglog("dw4o", "DUPES.LOG not written", 2);
}

// Forces a file's data to the disk.
bool syncfile(const std::string& path)
{
  const int fd = fileenv().open(path, O_RDWR);
  if (fd < 0) return false;
  const bool ok = fileenv().sync(fd) == 0;
  return fileenv().close(fd) == 0 && ok;
}

}  // namespace

void dupekill(bool autodupekill)
{
  const std::string msgs = dospath(msgbasefile("MSGS.DB1"));
  const std::string work = dospath(msgbasefile("DUPEKILL.DB1"));
  const std::string workix = dospath(msgbasefile("DUPEKILL.IX1"));
  if (diskfree(dospath(ownpath)) < 2 * _filesize(msgs)) {
    boxes::rfehler(435);
    return;
  }
  boxes::message(getres2(466, 1));
  dbtempclose(mbase);
  fileenv().remove(workix);
  const bool copied = copyfile(msgs, work);
  boxes::closebox();
  if (!copied) {
    dbtempopen(mbase);
    boxes::rfehler(435);
    return;
  }
  DB dk = nullptr;
  dbopen(dk, msgbasefile("DUPEKILL"), dbFlagIndexed);
  int x = 0, y = 0;
  // As wide as the closing "press a key" line needs, with a blank before
  // the right frame.
  const int width = std::max(32, static_cast<int>(getres(12).size()) + 5);
  boxes::msgbox(width, 8, getres2(466, 2), x, y);
  attrtxt(col.colmbox);
  for (int i = 3; i <= 5; ++i) wrt(x + 3, y + i - 1, getres2(466, i));
  attrtxt(col.colmboxhigh);
  wrt(x + 22, y + 2, rforms(std::to_string(dbreccount(dk)), 7));
  int32_t seen = 0, dupes = 0;
  auto show = [&] {
    attrtxt(col.colmboxhigh);
    wrt(x + 22, y + 3, rforms(std::to_string(seen), 7));
    wrt(x + 22, y + 4, rforms(std::to_string(dupes), 7));
  };
  createmultipledirectories(dospath(logpath));
  const int log = fileenv().open(dospath(logpath + "DUPES.LOG"), O_WRONLY | O_CREAT | O_APPEND, 0600);
  appendlog(log, getres2(466, 6) + date() + getres2(466, 7) + time() + "\r\n");

  std::string lastkey;
  dbsetindex(dk, 1);
  dbgotop(dk);
  while (!dbeof(dk) && dbreadintn(dk, mb_halteflags) == 0) {
    show();
    const std::string runkey = dupkey(dk);
    while (!dbeof(dk) && dbreadintn(dk, mb_halteflags) == 0) {
      const std::string key = dupkey(dk);
      if (key != runkey) break;
      ++seen;
      if (key.size() > 10 && key == lastkey && (dbreadintn(dk, mb_unversandt) & 1) == 0) {
        const int32_t cur = dbrecno(dk);
        dbnext(dk);
        const int32_t next = dbeof(dk) ? 0 : dbrecno(dk);
        dbgo(dk, cur);
        dbwritenint(dk, mb_halteflags, 2);
        appendlog(log, logline(dk) + "\r\n");
        ++dupes;
        if (next == 0) {
          dbgoend(dk);
          dbnext(dk);
        } else {
          dbgo(dk, next);
        }
      } else {
        dbnext(dk);
      }
      lastkey = key;
    }
    lastkey = runkey;
  }
  show();
  dbclose(dk);
  // The copy takes the record file's place in one step; MSGS's index stays
  // valid (record numbers and key fields are the same).
  if (syncfile(work) && fileenv().rename(work, msgs) == 0) {
    fileenv().remove(workix);
  } else {
    debuglog("dw4o", "DupeKill: MSGS.DB1 not replaced", 1);
    fileenv().remove(work);
    fileenv().remove(workix);
  }
  appendlog(log, "\r\n");
  if (log >= 0) fileenv().close(log);
  dbtempopen(mbase);
  if (!autodupekill) {
    boxes::signal();
    attrtxt(col.colmbox);
    wrt(x + 2, y + 6, " " + getres(12));
    dunrik::wait(curoff);
  }
  boxes::closebox();
  freeres();
  aufbau = true;
  bs.xaufbau = true;
}

}  // namespace dunrik
