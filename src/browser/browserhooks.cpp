#include "browser/browserhooks.h"

#include "app/boxes.h"
#include "app/menudispatch.h"
#include "base/debug.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/view.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "ui/keys.h"
#include "ui/menu.h"

namespace dunrik {

BrowserHooks browserhooks;
std::vector<std::string> browsercalls;

namespace {

const taste keyf10{"\0\x44", 2};

const ResetRegistration registeredreset{"browser/hooks", resetbrowserhooks};

// The messages of the board or user under the cursor (view 10).
void openmessages(View& v, bool user)
{
  v.gop();
  DB d = bs.dispdat;
  if (user) {
    bs.dispspec = "U" + dbreadnstr(d, ub_username);
    bs._dispspec = mbrettd('U', d);
    bs.dispflags = 0;
  } else {
    const std::string name = dbreadnstr(d, bb_brettname);
    if (name.empty()) return;
    bs.dispspec = name;
    bs._dispspec = mbrettd(name[0], d);
    bs.dispflags = static_cast<uint8_t>(dbreadintn(d, bb_flags));
  }
  bs.abhdatum = 0;
  v.selcall(kViewMessages);
}

void defaulthotkeys(View& v)
{
  const taste& t = v.t();
  const int8_t dm = v.dispmode();
  if (v.pickview()) return;
  if (t == keycr) {
    if (bs.empty || bs.markflag[v.p()] == kLineSeparator) return;
    if (dm == kViewBoards)
      openmessages(v, false);
    else if (dm == kViewUsersBook || dm == kViewUsersByName)
      openmessages(v, true);
    else if (v.msgview()) {
      v.gop();
      browserhooks.read_msg(v);
    } else
      notbuiltbox("Enter");
    return;
  }
  if (t == keytab && dm == kViewBoards) {
    v.selcall(bs.userdispmode == 2 ? kViewUsersByName : kViewUsersBook);
    return;
  }
  const bool quitkey = dm >= 0 && dm <= 2 && t.size() == 1 && upcase437(t[0]) == 'Q';
  if (t.size() == 1 && static_cast<unsigned char>(t[0]) > ' ' && t[0] != '\xff' && !quitkey)
    notbuiltbox(std::string("key ") + t[0]);
}

}  // namespace

void notbuiltquiet(const std::string& name)
{
  browsercalls.push_back(name);
  debuglog("browser", name + ": not built yet", 3);
}

void notbuiltbox(const std::string& name)
{
  notbuiltquiet(name);
  boxes::hinweis((deutsch ? "Noch nicht gebaut: " : "Not built yet: ") + name);
}

BrowserHooks::BrowserHooks()
    : menuopt([](View&, const taste& t) {
        const int32_t entry = getmenu(0, t, 0, 0);
        if (entry > 0) runmenuentry(entry);
        if (menurestart && !quit) bs.autokey = keyf10;  // a dialog asked for the menu again
      }),
      hotkeys(defaulthotkeys),
      read_msg([](View&) { notbuiltbox("read_msg"); }),
      suchchar([](View&, char) { notbuiltquiet("suchchar"); }),
      bezbaum([](const std::string&) { notbuiltquiet("bezbaum"); }),
      baumblatt([](int32_t, int32_t, const std::string&, const std::string& betreff) {
        notbuiltquiet("baumblatt");
        return betreff;
      }),
      netcall([](const std::string& box, bool) { notbuiltbox("netcall " + box); }),
      show_lesemode([] { notbuiltquiet("show_lesemode"); }),
      setbrettgelesen([](const std::string&) { notbuiltquiet("setbrettgelesen"); }),
      autoshow([] {
        notbuiltquiet("autoshow");
        return "  " + dbreadstr(bs.dispdat, "dateiname");
      }),
      enabledisable([](View&) { notbuiltquiet("enabledisable"); })
{
}

void BrowserHooks::reset()
{
  menuopt.reset();
  hotkeys.reset();
  read_msg.reset();
  suchchar.reset();
  bezbaum.reset();
  baumblatt.reset();
  netcall.reset();
  show_lesemode.reset();
  setbrettgelesen.reset();
  autoshow.reset();
  enabledisable.reset();
}

void resetbrowserhooks()
{
  browserhooks.reset();
  browsercalls.clear();
}

}  // namespace dunrik
