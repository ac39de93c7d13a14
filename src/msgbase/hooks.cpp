#include "msgbase/hooks.h"

namespace dunrik {

MsgbaseHooks msgbasehooks;

void MsgbaseHooks::reset()
{
  boxenlookup.reset();
  msgsnetztyp.reset();
  splitfido.reset();
  setfidodefaults.reset();
  progresswrt.reset();
  progressidle.reset();
  pgpkeyheader.reset();
}

void resetmsgbasehooks() { msgbasehooks.reset(); }

}  // namespace dunrik
