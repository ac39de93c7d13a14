/*
 * Tests and rewrites single form values in place, working on the field text by reference. A false
 * result means the value was refused after an error message; the option checks accept every value
 * and act on the opposite field instead. The subject and date routines depend on umlaute and
 * min_send, which must be set before they run; a reset puts both back to 0.
 */
#include "send/sendfields.h"

#include "base/appservices.h"
#include "base/debug.h"
#include "base/resets.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "msgformat/nettype.h"
#include "ui/maske.h"

namespace dunrik {

bool testreplyto(std::string& s)
{
  debuglog("dwsendmessage", "testreplyto(" + s + ")", 4);
  if (s.empty()) return true;
  const std::size_t at = s.find('@');
  if (at != std::string::npos && s.find('.', at) != std::string::npos) return true;
  bool ok = false;
  debuglog("dwsendmessage", "testreplyto, calling dbOpen(PseudoFile)", 4);
  withtable("PSEUDOS", [&](DB d) {
    dbseek(d, 1, upper437(s));
    if (!dbfound()) return;
    const std::string lang = dbreadstr(d, "langname");
    if (lang.find(' ') != std::string::npos) return;  // the field keeps what was typed
    s = lang;
    ok = true;
  });
  if (!ok) rfehler(908);
  return ok;
}

}  // namespace dunrik

namespace dunrik::send {

std::uint8_t umlaute = 0;
std::int32_t min_send = 0;

namespace {

const char kUmlauts[] = "\x84\x94\x81\x8E\x99\x9A\xE1";
const char kReplacements[] = "aeoeueAeOeUess";

const ResetRegistration kReset("send/sendfields", [] {
  umlaute = 0;
  min_send = 0;
});

char yesletter() { return yesno.empty() ? 'J' : yesno[0]; }
char noletter() { return yesno.size() < 2 ? 'N' : yesno[1]; }

// Switches field other off when s says yes and other is on.
void exclusive(const std::string& s, std::int32_t other)
{
  // Acts only when both options are on, so switching one off never turns the other on.
  if (!s.empty() && s[0] == yesletter() && getfield(other) == std::string(1, yesletter()))
    setfield(other, std::string(1, noletter()));
}

}  // namespace

void ukstring(std::string& s)
{
  if (umlaute != 1) return;
  // Umlaut i belongs to the two letters at offset 2 * i, so i = 1 gives "oe". The replacements are
  // plain letters, so searching on from p cannot match them again.
  for (int i = 0; i < 7; ++i)
    for (std::size_t p = s.find(kUmlauts[i]); p != std::string::npos; p = s.find(kUmlauts[i], p))
      s.replace(p, 1, std::string(kReplacements + 2 * i, 2));
}

bool umlauttest(std::string& s)
{
  if (umlaute == 1 && s.find_first_of(kUmlauts) != std::string::npos)
    ukonvstr(s, static_cast<int>(s.size() * 2));
  return true;
}

bool test_senddate(std::string& s)
{
  if (!smdl(ixdispdat(s), min_send)) return true;
  rfehler(601);
  s = fdat(longdat(min_send));
  return false;
}

void firstslash(std::string& s)
{
  if (!s.empty() && s[0] != '/') s.insert(0, "/");
}

bool pgpo_sigtest(std::string& s)
{
  exclusive(s, 3);
  return true;
}

bool pgpo_keytest(std::string& s)
{
  exclusive(s, 1);
  return true;
}

}  // namespace dunrik::send
