#include "main/install_lists.h"

#include "base/resource.h"
#include "base/settings.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/forms.h"
#include "browser/smallcommands.h"
#include "config/upcalls.h"
#include "config/lists/unisel.h"
#include "msgbase/viewstate.h"
#include "send/upcalls.h"

namespace dunrik {

namespace {

// What the composer asks of the browser and of the configuration.
class ProgramSendLists final : public send::SendLists {
 public:
  bool testmailstring(std::string& s, std::uint8_t nt) override
  {
    formstate.testmailstring_nt = nt;
    return dunrik::testmailstring(s);
  }
  bool modiuser(bool msgbrett) override { return dunrik::modiuser(msgbrett); }
  bool readdirect(std::string& empf, std::string& betr, std::string& box) override
  {
    bool brk = false;
    dunrik::readdirect(getres2(644, 8), empf, betr, box, false, brk);
    return !brk;
  }
  std::string pickserver(const std::string& def) override { return unisel(1, false, def); }
  void xaufbau() override { bs.xaufbau = true; }
  void archivmode(bool on) override { bs.archivweiterleiten = on; }
  void setbrettgelesen(const std::string& brett) override { dunrik::setbrettgelesen(brett); }
  // The list of automatic messages is the view in front while it is open.
  bool autoactive() override { return aktdispmode == kViewAutoMsgs; }
};

ProgramSendLists sendanswers;

// The browser's working copies of the settings the configuration changes.
class ProgramConfigBrowser final : public ConfigBrowser {
 public:
  void autoadvance() override
  {
    bs.nachweiter = aamsg;
    bs.brettweiter = aabrett;
    bs.userweiter = aauser;
  }
  void komshowadr() override { bs.komshowadr = baumadresse; }
};

ProgramConfigBrowser configanswers;

}  // namespace

void installlistanswers()
{
  send::sendlists.set(&sendanswers);
  cfgbrowser.set(&configanswers);
}

}  // namespace dunrik
