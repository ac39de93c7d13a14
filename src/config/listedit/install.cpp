/*
 * Sets two entries of terminalhooks to forward to xmakro and makroliste; until this call they keep
 * the values they had.
 */
#include "config/listedit/install.h"

#include "app/cmdline.h"
#include "app/fkeyprog.h"
#include "app/language.h"
#include "app/startup.h"
#include "config/listedit/keymacros.h"
#include "netcall/terminal.h"

namespace dunrik {

void installlisteditor()
{
  terminalhooks.xmakro = [](taste& key, std::uint8_t scope) { xmakro(key, scope); };
  terminalhooks.makroliste = [](int context) { makroliste(context); };
}

}  // namespace dunrik
