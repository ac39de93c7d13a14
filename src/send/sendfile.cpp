/*
 * Builds send requests for files and hands them to dosend. The interactive path takes recipient
 * and subject from the row current in the active list, asks for a file, checks that it can be read
 * and then sends it with the dialog enabled. The other path addresses a file to the user's own
 * name on a given box and afterwards marks the stored row, so it relies on dosend leaving that row
 * current in mbase.
 */
#include "send/sendfile.h"

#include <fstream>

#include "app/filehelpers.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boards.h"
#include "msgbase/handles.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "msgformat/header.h"
#include "platform/path.h"
#include "send/copylist.h"
#include "send/dosend.h"
#include "send/upcalls.h"

namespace dunrik::send {

namespace {

constexpr int kTitleBinary = 613, kTitleText = 614;
constexpr int kErrMissing = 616;
constexpr int kIoError = 102;

std::string basename(const std::string& fn)
{
  const std::size_t p = fn.find_last_of("\\/:");
  return p == std::string::npos ? fn : fn.substr(p + 1);
}

// The file can be opened for reading.
bool fileok(const std::string& fn)
{
  std::ifstream f(dospath(fn), std::ios::binary);
  return f.is_open();
}

}  // namespace

std::string sendfilesubject(const std::string& filename, const std::string& betreff)
{
  if (betreff.empty()) return filename;
  std::string s = filename + " (" + betreff;
  // The cut at 39 leaves room for the closing bracket, 40 characters in all: a 10-character file
  // name keeps at most 27 characters of the subject. Without a subject the name is returned uncut.
  if (s.size() > 39) s.resize(39);
  return s + ")";
}

void send_file(bool pm, bool binary)
{
  std::string empf, betreff;
  const bool msgview = aktdispmode >= 10 && aktdispmode <= 19;
  if (aktdispmode == -1 || aktdispmode == 0) {
    empf = dbreadnstr(bbase, bb_brettname);
  } else if (aktdispmode >= 1 && aktdispmode <= 4) {
    empf = dbreadnstr(ubase, ub_username);
  } else if (msgview) {
    empf = dbreadnstr(mbase, mb_absender);
    betreff = dbreadnstr(mbase, mb_betreff);
    replytext(betreff, false);
  }

  std::string fn = sendpath + "*.*";
  // Passed to the file dialog, which may change it; the value it holds afterwards decides whether
  // the file is sent as a temporary one.
  bool useclip = true;
  if (!sendroutines->readfilename(getres(binary ? kTitleBinary : kTitleText), fn, useclip)) return;
  const bool is_temp = useclip;
  if (fn.find_first_of(":\\/") == std::string::npos) fn = sendpath + fn;
  if (!existf(fn)) {
    rfehler(kErrMissing);
    return;
  }
  if (!fileok(fn)) {
    fehler(getres(kIoError));
    return;
  }
  const std::string name = basename(fn);
  betreff = sendfilesubject(name, betreff);

  SendRequest a;
  TSendUUData& sdata = a.sdata.emplace();
  if (msgview) {
    std::string repto, dummy;
    std::int32_t reptoanz = 0;
    // sdata lives inside the request, so what is entered there goes along with it. A reply-to
    // address found here replaces the sender as recipient.
    answering(a, get_bezug(pm, repto, reptoanz, dummy, sdata, false));
    if (!repto.empty()) empf = repto;
  }
  a.sendfilename = fnupper(name);
  a.sendfiledate = zcfiletime(fn);
  a.pm = pm;
  a.datei = fn;
  a.is_temp = is_temp;
  a.is_file = true;
  a.empfaenger = empf;
  a.betreff = betreff;
  a.edit = false;
  a.binary = binary;
  a.sendbox = true;
  a.betreffbox = true;
  a.sendflags = 0;
  if (!dosend(a)) debuglog("dwsendmessage", "send_file: " + name + " not sent", 3);
}

bool sendpmmessage(const std::string& betreff, const std::string& fn, bool is_temp, const std::string& box)
{
  std::string empf;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, fnupper(box));
    if (!dbfound()) return;
    // User X on box B gives 1/X, or 1/X/B with userboxname set. An unknown box leaves empf empty,
    // and nothing is sent.
    empf = "1/" + dbreadstr(d, "username");
    if (userboxname) empf += "/" + box;
  });
  if (empf.empty()) return false;
  SendRequest a;
  a.internbox = box;
  a.forcebox = box;
  a.pm = false;
  a.datei = fn;
  a.is_temp = is_temp;
  a.empfaenger = empf;
  a.betreff = betreff;
  a.sendflags = 3;
  if (!dosend(a)) return false;
  // The send leaves the row it stored current (one recipient, no copies).
  if (dbrecno(mbase) <= 0 || dbreadnstr(mbase, mb_betreff) != betreff.substr(0, 40)) {
    // False at this point does not mean that nothing was sent: dosend has succeeded, and only the
    // marking is skipped to keep the flag off a different row.
    debuglog("dwsendmessage", "sendpmmessage: the stored message is not current", 2);
    return false;
  }
  // Bit 64 is added by or, so the flags already in the row survive.
  dbwritenint(mbase, mb_unversandt, dbreadintn(mbase, mb_unversandt) | 64);
  setungelesen();
  dbflush(mbase);
  return true;
}

}  // namespace dunrik::send
