#include "send/sendhooks.h"

#include <random>

#include "base/resets.h"

#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"

namespace dunrik::send {

namespace {

uint32_t systemrandom(uint32_t n)
{
  static std::mt19937 rng{std::random_device{}()};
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

}  // namespace

SendHooks sendhooks;

namespace {
const ResetRegistration kReset("send/hooks", [] { sendhooks.reset(); });
}  // namespace

SendHooks::SendHooks() : random(systemrandom), mimetypforext(mimetypfromtable) {}

void SendHooks::reset()
{
  random.reset();
  mimetypforext.reset();
}

}  // namespace dunrik::send
