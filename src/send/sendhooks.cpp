/*
 * Supplies the fallback behind each hook of the composer and the one global object that holds
 * them. The constructor installs the fallbacks; reset() returns to them after a replacement and is
 * also registered with the program's resets. The fallbacks work on the open MIMETYP table, the
 * BOXEN table and sendstate.
 */
#include "send/sendhooks.h"

#include <random>

#include "base/resets.h"
#include "base/uihooks.h"
#include "base/strings.h"
#include "msgbase/headerview.h"
#include "send/copylist.h"

#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"

namespace dunrik::send {

namespace {

uint32_t systemrandom(uint32_t n)
{
  static std::mt19937 rng{std::random_device{}()};
  // Without this, n - 1 would wrap round to the largest 32-bit number.
  if (n == 0) return 0;
  return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng);
}

// Index 2 of MIMETYP is the extension.
std::string mimetypfromtable(const std::string& ext)
{
  if (!mimebase || ext.empty()) return {};
  dbseek(mimebase, 2, ext);
  if (!dbfound()) return {};
  return extmimetyp(dbreadnstr(mimebase, mimeb_typ));
}

bool plainmailstring(std::string& s, std::uint8_t)
{
  const std::size_t at = s.find('@');
  bool ok = at != std::string::npos && at > 0 && at + 1 < s.size();
  // The cast keeps bytes from 128 up, negative where char is signed, from counting as control
  // characters.
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 32) ok = false;
  if (!ok) rfehler(2251);
  return ok;
}

void shrinkbyphone(FidoAdr& fa, nodeinfo& ni)
{
  if (fa.ispoint && ni.telefon.empty()) {
    fa.point = 0;
    fa.ispoint = false;
  }
}

void loadnetztyp(const std::string& box)
{
  // An unknown server leaves the net type in sendstate as it was.
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(box));
    if (dbfound()) sendstate.netztyp = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
  });
}

}  // namespace

SendHooks sendhooks;

namespace {
const ResetRegistration kReset("send/hooks", [] { sendhooks.reset(); });
}  // namespace

SendHooks::SendHooks()
    : random(systemrandom),
      mimetypforext(mimetypfromtable),
      testmailstring(plainmailstring),
      modiuser([](bool) { return true; }),
      shrinkpointtonode(shrinkbyphone),
      loadboxdata(loadnetztyp),
      setlocalpm([] {}),
      defaultzone([]() -> std::uint16_t { return 2; })
{
}

// A hook added to the struct needs a line here too, else its replacement outlives the reset.
void SendHooks::reset()
{
  random.reset();
  mimetypforext.reset();
  testmailstring.reset();
  modiuser.reset();
  shrinkpointtonode.reset();
  loadboxdata.reset();
  setlocalpm.reset();
  defaultzone.reset();
}

}  // namespace dunrik::send
