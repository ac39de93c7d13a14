#include "main/install_services.h"

#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "netcall/fido.h"
#include "services/fidofiles.h"
#include "services/ticfiles.h"

namespace dunrik {

void installservices()
{
  installbrowsercommand("fidorequest", [](View&, const CmdArgs& a) {
    bs.cmdtext = fidorequest(a.empty() ? "" : a[0], a.size() > 1 ? a[1] : "");
  });
  installbrowsercommand("readfidolist", [](View&, const CmdArgs&) { readfidolist(); });
  installbrowsercommand("delfidolist", [](View&, const CmdArgs&) { delfidolist(); });
  // After a Fido call: the TIC files that came with it.
  fidohooks.testticfiles.install(
      [](const BoxRec& bp, const std::vector<std::string>& received) { testticfiles(bp, received); });
}

}  // namespace dunrik
