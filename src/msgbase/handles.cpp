/*
 * Parks and retakes the handles of the main tables and miscbase as one group. opendb and closed
 * together decide whether a call acts, so a repeated tempclose or tempopen does nothing. Two
 * smaller helpers form the user's address from a BOXEN row and touch a date file.
 */
#include "msgbase/handles.h"

#include <sys/stat.h>
#include <utime.h>

#include "base/settings.h"
#include "msgbase/boxnettype.h"
#include "msgformat/nettype.h"
#include "msgbase/schema.h"
#include "msgbase/spamfilter.h"
#include "platform/path.h"

namespace dunrik {

bool opendb = false;
bool closed = false;
DB miscbase = nullptr;

void tempclose()
{
  if (!opendb || closed) return;
  // The spam filter's parked table is closed for good (it opens again
  // when next needed), so that everything it holds reaches the disk.
  closespamfilter();
  for (DB* d : {&mbase, &ubase, &bbase, &bezbase, &mimebase, &miscbase})
    if (*d) dbtempclose(*d);
  closed = true;
}

void tempopen()
{
  if (!opendb || !closed) return;
  // The list must match the one in tempclose: a table released there but left out here would stay
  // without its handles.
  for (DB* d : {&mbase, &ubase, &bbase, &bezbase, &mimebase, &miscbase})
    if (*d) dbtempopen(*d);
  closed = false;
}

void flushclose()
{
  tempclose();
  tempopen();
}

std::string computeuseraddress(DB d)
{
  const int nt = dbreadint(d, "netztyp");
  const std::string u = dbreadstr(d, "username");
  const std::string b = dbreadstr(d, "boxname");
  const std::string p = dbreadstr(d, "pointname");
  const std::string dom = dbreadstr(d, "domain");
  const std::string e = dbreadstr(d, "email");
  // The bit with value 4 works in opposite ways: for nt_zconnect it selects pointname instead of
  // boxname, for nt_uucp boxname instead of pointname, and there only when email is empty.
  const bool f = dbreadint(d, "script") & 4;
  switch (nt) {
    case nt_zconnect: return u + "@" + (f ? p : b) + dom;
    case nt_maus: return u + "@" + b;
    case nt_uucp:
      if (!e.empty()) return e;
      return u + "@" + (f ? b + ntserverdomain(b) : p + dom);
    case nt_client:
    case nt_nntp:
    case nt_pop3:
    case nt_imap: return u.find('@') != std::string::npos ? u : e;
    default: return u + " @ " + b;
  }
}

void set_checkdate()
{
  const std::string fn = dospath(ownpath + "NEUES.DAT");
  struct stat st;
  if (::stat(fn.c_str(), &st) != 0) return;
  ::utime(fn.c_str(), nullptr);
}

void resethandles()
{
  opendb = false;
  closed = false;
  miscbase = nullptr;
}

}  // namespace dunrik
