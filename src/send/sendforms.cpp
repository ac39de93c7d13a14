/*
 * Runs the small dialogs that change header data of a message before it is sent. Each form opens a
 * box, adds its fields, runs readmask and closes through endform. Switches and header texts are
 * bound straight to the send data, while the priority and the follow-up board go through a local
 * copy, written back only when the form was not broken off.
 */
#include "send/sendforms.h"

#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "msgbase/schema.h"
#include "base/uihooks.h"
#include "msgbase/maintenance.h"
#include "msgformat/nettype.h"
#include "send/copylist.h"
#include "send/sendfields.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik::send {

namespace {

constexpr int kPrio = 272, kPgp = 645, kData = 616;
constexpr int kErrNoPgp = 633;


void endform()
{
  closemask();
  closebox();
}

}  // namespace

// sel is captured by value, so the selection returned here stays usable after this call. It works
// on a copy of the field text; text and break flag are handed back afterwards.
customsel picker(void (*sel)(pickrec&))
{
  return [sel](customrec& cr) {
    pickrec pr{cr.s, false};
    sel(pr);
    cr.s = pr.s;
    cr.brk = pr.brk;
  };
}

void getprio(std::uint8_t& rfcprio)
{
  std::int32_t x = 0, y = 0;
  dialog(ival(getres2(kPrio, 0)), 3, getres2(kPrio, 7), x, y);
  const std::uint8_t old = rfcprio;
  // Priority 0 has its text at index 6, the others at their own number: old 2 shows text 2.
  std::string value = old == 0 ? getres2(kPrio, 6) : getres2(kPrio, old);
  const std::string start = value;
  maddstring(3, 2, getres2(kPrio, 8), value, 10, 10, "");
  mappsel(true, getres2(kPrio, 9));
  bool brk = false;
  readmask(brk);
  endform();
  if (brk || value == start) return;
  // Text 6 matches none of the entries 1 to 5, so choosing it leaves 0.
  rfcprio = 0;
  for (int i = 1; i <= 5; ++i)
    if (value == getres2(kPrio, i)) {
      rfcprio = static_cast<std::uint8_t>(i);
      break;
    }
}

void sendpgpoptions(SendRunView& r)
{
  if (!usepgp) {
    rfehler(kErrNoPgp);
    return;
  }
  if (!ntiszconnect(sendstate.netztyp)) {
    r.flpgpsig = !r.flpgpsig;
    return;
  }
  std::int32_t x = 0, y = 0;
  dialog(ival(getres2(kPgp, 0)), 5, getres2(kPgp, 1), x, y);
  maddbool(3, 2, getres2(kPgp, 2), r.flpgpsig);
  mhnr(1020);
  mset1func(pgpo_sigtest);
  maddbool(3, 3, getres2(kPgp, 3), r.flpgpreq);
  if (!sendstate.pm) mdisable();
  maddbool(3, 4, getres2(kPgp, 4), r.flpgpkey);
  mset1func(pgpo_keytest);
  bool brk = false;
  readmask(brk);
  endform();
}

void editsdata(SendRunView& r)
{
  if (r.sdata == nullptr) return;
  TSendUUData& d = *r.sdata;
  const std::uint8_t nt = sendstate.netztyp;
  const bool pm = sendstate.pm;
  const bool rfc = ntrfc(nt);
  // A board message fills rows 2, 4, 6 and 8, hence height 9; an RFC net adds row 10, hence 11.
  const int height = rfc ? (pm ? 5 : 11) : (pm ? 5 : 9);
  std::int32_t x = 0, y = 0;
  dialog(ival(getres2(kData, 0)), height, getres2(kData, 6), x, y);
  std::string asc;
  for (int c = ' '; c <= '~'; ++c) asc += static_cast<char>(c);
  const std::string anyc;  // every character
  const std::string brettchars = (ntgrossbrett(nt) ? ">" : ntkleinbrett(nt) ? "<" : "") + asc;
  const std::string textchars = ntheaderumlaut(nt) ? anyc : asc;
  // Only the first follow-up board is edited; further ones stay in the list.
  std::string follow = d.followup.empty() ? std::string() : d.followup.front();
  int row = 2;
  if (!pm) {
    maddstring(3, row, getres2(kData, 1), follow, 40, 79, brettchars);
    mhnr(850);
    mappcustomsel(picker(selbrett), true);
    mset3proc(firstslash);
    row += 2;
  }
  maddstring(3, row, getres2(kData, 5), d.replyto, 40, 79, asc);
  mhnr(851);
  mappcustomsel(picker(seluser), true);
  msetvfunc(testreplyto);
  row += 2;
  maddstring(3, row, getres2(kData, 2), d.keywords, 40, 60, textchars);
  mhnr(852);
  row += 2;
  if (!pm) {
    maddstring(3, row, getres2(kData, 3), d.summary, 40, 200, textchars);
    row += 2;
  }
  if (rfc) maddstring(3, row, getres2(kData, 4), d.distribute, 40, 40, asc);
  bool brk = false;
  readmask(brk);
  endform();
  if (brk) return;
  if (!d.followup.empty())
    d.followup.front() = follow;
  else if (!follow.empty())
    d.followup.push_back(follow);
}

}  // namespace dunrik::send
