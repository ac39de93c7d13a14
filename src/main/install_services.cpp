#include "main/install_services.h"

#include "browser/browserhooks.h"
#include "browser/reader.h"
#include "base/numfmt.h"
#include "browser/browserstate.h"
#include "browser/smallcommands.h"
#include "netcall/fido.h"
#include "netcall/fidocrash.h"
#include "config/lists/unisel.h"
#include "app/runstate.h"
#include "msgbase/upcalls.h"
#include "nodelist/nodelistcfg.h"
#include "services/boardlists.h"
#include "services/boardselect.h"
#include "nodelist/nodelookup.h"
#include "services/fidofiles.h"
#include "services/fileecho.h"
#include "services/fileserver.h"
#include "services/filesearch.h"
#include "services/mapsmenu.h"
#include "services/mausnet.h"
#include "services/nodebrowser.h"
#include "services/serviceshooks.h"
#include "services/ticfiles.h"
#include "services/unsubscribe.h"

namespace dunrik {

namespace {

// The network services and the Fido nodelists as the message base reaches
// them.
class ProgramNetServices final : public MsgbaseNetServices {
 public:
  void setfidodefaults(uint16_t zone, uint16_t net, uint16_t node) override { dunrik::setfidodefaults(zone, net, node); }
  bool nodelistopen() override { return nodelist && nodelist->fopen; }
  void getnodeinfo(const std::string& adr, nodeinfo& ni, int pointtyp) override
  {
    dunrik::getnodeinfo(adr, ni, pointtyp);
  }
  void mapsreadlist(const std::string& via) override { dunrik::mapsreadlist(via); }
  void fs_readlist(bool msg) override { dunrik::fs_readlist(msg); }
  bool isserver(const std::string& box, int& type) override { return dunrik::isserver(box, type); }
  void getsysfile() override { dunrik::getsysfile(); }
};

ProgramNetServices netservices;

// The file services pick servers and systems in the configuration's list
// selector.
class ProgramServicesPicker final : public ServicesPicker {
 public:
  std::string unisel(int typ, const std::string& def) override
  {
    return dunrik::unisel(static_cast<std::uint8_t>(typ), false, def);
  }
};

ProgramServicesPicker servicespick;

}  // namespace

void installservices()
{
  installbrowsercommand("fidorequest", [](View&, const CmdArgs& a) {
    bs.cmdtext = fidorequest(a.empty() ? "" : a[0], a.size() > 1 ? a[1] : "");
  });
  installbrowsercommand("readfidolist", [](View&, const CmdArgs&) { readfidolist(); });
  installbrowsercommand("delfidolist", [](View&, const CmdArgs&) { delfidolist(); });
  // File servers: the menu's commands, and the lists that come in.
  servicespicker.set(&servicespick);
  installbrowsercommand("fs_command", [](View&, const CmdArgs& a) {
    fs_command(a.empty() ? "" : a[0], a.size() > 1 ? std::stoi(a[1]) : 0);
  });
  installbrowsercommand("fs_readlist", [](View&, const CmdArgs& a) { fs_readlist(!a.empty() && a[0] == "true"); });
  // File echoes.
  installbrowsercommand("addfileechos", [](View&, const CmdArgs&) { addfileechos(); });
  installbrowsercommand("removefileechos", [](View&, const CmdArgs&) { removefileechos(); });
  installbrowsercommand("filescanreadlist", [](View&, const CmdArgs&) { filescanreadlist(); });
  installbrowsercommand("filescanreadfile", [](View&, const CmdArgs&) { filescanreadfile(); });
  installbrowsercommand("filescancommands",
                        [](View&, const CmdArgs& a) { filescancommands(!a.empty() && a[0] == "true" ? 1 : 0); });
  // The file-list search and the nodelist views.
  installbrowsercommand("fidoseekfile", [](View&, const CmdArgs&) { bs.cmdtext = fidoseekfile(); });
  installbrowsercommand("nodelistseek", [](View&, const CmdArgs&) { nodelistseek(); });
  installbrowsercommand("nodelistbrowser",
                        [](View& v, const CmdArgs&) { nodelistbrowser([&v] { runcommand(v, "msgdirect"); }); });
  // The board managers: board lists, subscribing and unsubscribing.
  installbrowsercommand("mapsbrettliste", [](View&, const CmdArgs& a) { mapsbrettliste(a.empty() ? 0 : ival(a[0])); });
  installbrowsercommand("mapsdelbrett", [](View&, const CmdArgs& a) { mapsdelbrett(a.empty() ? "" : a[0]); });
  installbrowsercommand("mapsreadlist", [](View&, const CmdArgs&) { mapsreadlist(""); });
  installbrowsercommand("mapsreadfile", [](View&, const CmdArgs&) { mapsreadfile(); });
  // What the message base's import asks of the services and nodelists.
  mbservices.set(&netservices);
  // The managers' command menus and the board-list request.
  installbrowsercommand("mapscommands", [](View&, const CmdArgs& a) { mapscommands(a.empty() ? 0 : ival(a[0])); });
  // MausNet: the read confirmation of a received private message.
  // MausNet: the info files' request intervals and dates, and the
  // confirmation of the private messages the box listed.
  installbrowsercommand("mauseditinfos", [](View&, const CmdArgs&) { mauseditinfos(); });
  installbrowsercommand("mausgetinfs", [](View&, const CmdArgs& a) {
    if (a.size() >= 2) mausgetinfs(a[0], a[1]);
  });
  installbrowsercommand("mauspms_bestaetigen", [](View&, const CmdArgs& a) {
    if (!a.empty()) mauspms_bestaetigen(a[0]);
  });
}

}  // namespace dunrik
