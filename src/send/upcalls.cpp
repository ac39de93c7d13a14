/*
 * Gives the null implementations their bodies and creates the three seams with those objects as
 * their starting content. The parts that need an answer get it from simple boxes of their own,
 * except the send dialog, which takes the choice already stored in the run. The routines pass
 * their work on to the MIMETYP table, the button and prompt boxes and the shell, and turn the
 * results into the values the composer expects.
 */
#include "send/upcalls.h"

#include <random>

#include "app/extprog.h"
#include "app/filehelpers.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "send/dosend.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik::send {

namespace {
constexpr int kTargetTexts = 644;  // forwarding's target box and form
constexpr int kErrBadAddress = 2251;
}  // namespace

bool NullSendLists::testmailstring(std::string& s, std::uint8_t)
{
  const std::size_t at = s.find('@');
  // At least one byte must stand on each side of the first "@": "a@b" passes (at 1, 2 < 3), "a@"
  // fails (2 < 2).
  bool ok = at != std::string::npos && at > 0 && at + 1 < s.size();
  // Without the cast, bytes from 128 up would be negative where char is signed and count as
  // control characters.
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 32) ok = false;
  if (!ok) rfehler(kErrBadAddress);
  return ok;
}

bool NullSendLists::readdirect(std::string& empf, std::string& betr, std::string& box)
{
  std::int32_t x = 0, y = 0;
  dialog(60, 7, getres2(kTargetTexts, 8), x, y);
  maddstring(3, 2, getres2(kTargetTexts, 9), empf, 40, 79, "");
  maddstring(3, 4, getres2(kTargetTexts, 10), betr, 40, 79, "");
  maddstring(3, 6, getres2(kTargetTexts, 11), box, 20, 20, "");
  bool brk = false;
  readmask(brk);
  closemask();
  closebox();
  // A blank recipient counts as Esc; subject and server may stay empty.
  return !brk && !trim(empf).empty();
}

std::int8_t NullSendSteps::senddialog(SendRunView& run) { return run.senddefault; }

std::uint32_t SendRoutines::random(std::uint32_t n)
{
  static std::mt19937 rng{std::random_device{}()};
  // Must come first: n - 1 would wrap to 4294967295 for n 0.
  if (n == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
}

// Index 2 of MIMETYP is the extension.
std::string SendRoutines::mimetypforext(const std::string& ext)
{
  if (!mimebase || ext.empty()) return {};
  dbseek(mimebase, 2, ext);
  if (!dbfound()) return {};
  return extmimetyp(dbreadnstr(mimebase, mimeb_typ));
}

int SendRoutines::ask(const std::string& text, bool esc)
{
  if (!esc) return readjn(text, true) ? 1 : 0;
  bool brk = false;
  const bool yes = readjnesc(text, true, brk);
  return brk ? -1 : yes ? 1 : 0;
}

int SendRoutines::target()
{
  const std::string buttons = getres2(kTargetTexts, 2);
  std::int32_t x = 0, y = 0;
  diabox(static_cast<std::int32_t>(buttons.size()) + 11, 5, "", x, y);
  wrt(x + 3, y + 1, getres2(kTargetTexts, 1));
  taste t;
  const int n = readbutton(x + 3, y + 3, 2, buttons, 1, true, t);
  closebox();
  return n;
}

bool SendRoutines::readfilename(const std::string& title, std::string& name, bool& useclip)
{
  return dunrik::readfilename(title, name, true, useclip);
}

long SendRoutines::runpgp(const std::string& cmdline)
{
  shellkey = pgp_waitkey;
  long rc = -1;
  // shellkey is global, so it is cleared on both ways out; otherwise a later shell call would
  // inherit this setting.
  try {
    rc = shell(cmdline, 500, 1);
  } catch (...) {
    shellkey = false;
    throw;
  }
  shellkey = false;
  return rc;
}

Seam<SendLists> sendlists(nullimpl<NullSendLists>(), "send/upcalls/sendlists");
Seam<SendSteps> sendsteps(nullimpl<NullSendSteps>(), "send/upcalls/sendsteps");
Seam<SendRoutines> sendroutines(nullimpl<SendRoutines>(), "send/upcalls/sendroutines");

}  // namespace dunrik::send
