/*
 * Keeps the reference records of BEZUEGE in step with the messages in MSGS and finds messages
 * through them. addbezug derives the keys, date and copy kind and leaves the writing to
 * addnewbezug; delbezug undoes this and passes on the first-copy mark. Index 1 of BEZUEGE finds
 * records by a message's own key, index 2 by its parent's. Apart from getbezug, which moves mbase,
 * the chain routines expect mbase to stand on the message in question.
 */
#include "msgbase/references.h"

#include <cstdio>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgformat/nettype.h"
#include "msgbase/schema.h"
#include "platform/path.h"

namespace dunrik {

namespace {

// The current MSGS record's id key as BEZUEGE seeks it.
std::string msgidkey() { return dbreadstrn(mbase, mb_msgid).substr(0, 4); }

}  // namespace

void addnewbezug(int32_t msgpos, int32_t msgid, int32_t ref, int32_t datum)
{
  char line[120];
  std::snprintf(line, sizeof line, "adding reference: msg no. %d (id=%4x, refid=%4x, date=%d)", msgpos,
                static_cast<unsigned>(msgid), static_cast<unsigned>(ref), datum);
  debuglog("dw1o", line, 5);
  dbappend(bezbase);
  dbwritenint(bezbase, bezb_msgpos, msgpos);
  dbwritenint(bezbase, bezb_msgid, msgid);
  dbwritenint(bezbase, bezb_ref, ref);
  dbwritenint(bezbase, bezb_datum, datum);
  dbflush(bezbase);
}

void addbezug(const THeader& hd, uint8_t dateadd)
{
  if (!ntkomkette(hd.netztyp) || hd.msgid.empty()) return;
  const int32_t own = msgidindex(hd.msgid);
  int32_t parent = 0;
  if (!hd.references.empty()) {
    // The last reference is the direct parent. "<>" normalizes to an empty string and leaves
    // parent at 0, as does an empty list.
    const std::string r = normalizebezug(hd.references.back());
    if (!r.empty()) parent = msgidindex(r);
  }
  // Clears the low four bits to make room for the copy kind.
  int32_t date = dbreadintn(mbase, mb_origdatum) & ~0xF;
  if (dateadd > 0) {
    date += dateadd;
  } else {
    // The top byte of Netztyp tells the copy: 0 is single, 1 the first, 2 and up a further one.
    // The unsigned cast keeps the shift from dragging in the sign.
    const uint32_t copy = static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24;
    date += copy == 0 ? bez_single : copy == 1 ? bez_firstcopy : bez_furthercopy;
  }
  addnewbezug(dbrecno(mbase), own, parent, date);
}

bool kk()
{
  return ntkomkette(static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff)) &&
         !dbreadstrn(mbase, mb_msgid).empty();
}

bool hasref()
{
  const std::string key = msgidkey();
  if (key.size() < 4) return false;
  dbseek(bezbase, 2, key);
  return dbfound();
}

void delbezug()
{
  if (!kk()) return;
  const int32_t pos = dbrecno(mbase);
  const std::string key = msgidkey();
  if (key.size() < 4) return;
  KeepIndex keep(bezbase);
  dbsetindex(bezbase, 1);
  auto samekey = [&] { return !dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == key; };

  // Copies of a crosspost share the key, so the record number decides which entry belongs to this
  // message.
  dbseek(bezbase, 1, key);
  while (samekey() && dbreadintn(bezbase, bezb_msgpos) != pos) dbskip(bezbase, 1);
  if (samekey()) {
    const int32_t datum = dbreadintn(bezbase, bezb_datum);
    const int32_t kind = datum & 3;
    const int32_t date = datum & ~0xF;
    dbdelete(bezbase);
    // The first copy's mark passes to a record with the same key and date: its kind changes from 2
    // to 1 while the date bits stay. If the first such record is not a further copy, nothing is
    // changed.
    if (kind == bez_firstcopy) {
      dbseek(bezbase, 1, key);
      while (samekey() && (dbreadintn(bezbase, bezb_datum) & ~0xF) != date) dbskip(bezbase, 1);
      if (samekey() && (dbreadintn(bezbase, bezb_datum) & 3) == bez_furthercopy) {
        dbwritenint(bezbase, bezb_datum, date + bez_firstcopy);
        dbflush(bezbase);
      }
    }
  }
}

int32_t getbezug(const std::string& ref)
{
  dbseek(bezbase, 1, dblongstr(msgidindex(normalizebezug(ref))));
  if (!dbfound()) return 0;
  const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
  // Checked before dbgo, so that a reference to a missing or deleted message leaves mbase where it
  // was.
  if (pos < 1 || pos > dbphysrecs(mbase) || dbdeleted(mbase, pos)) return 0;
  dbgo(mbase, pos);
  return pos;
}

std::string normalizebezug(const std::string& ref)
{
  if (!ref.empty() && ref.front() == '<' && ref.back() == '>' && ref.size() >= 2) return ref.substr(1, ref.size() - 2);
  return ref;
}

std::string getserverfilename(const std::string& boxname, const std::string& extension)
{
  std::string r;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, fnupper(boxname));
    if (dbfound()) r = fileuppercase(dbreadstr(d, "dateiname") + extension);
  });
  return r;
}

void seekboxname(DB d, std::string& box)
{
  const std::string up = fnupper(box);
  dbseek(d, 1, up);
  if (dbfound()) {
    box = dbreadstr(d, "boxname");
  } else if (!dbeof(d)) {
    // Without an exact hit the search stands on the next greater key; its name is taken if it
    // begins with box, ignoring case. Otherwise box stays as it was.
    const std::string name = dbreadstr(d, "boxname");
    if (fnupper(name).compare(0, up.size(), up) == 0) box = name;
  }
}

void getservername(std::string& box)
{
  withtable("BOXEN", [&](DB d) { seekboxname(d, box); });
}

}  // namespace dunrik
