#include "main/install.h"

#include <algorithm>
#include <functional>

#include "app/appscreen.h"
#include "base/uihooks.h"
#include "ui/maske_edit.h"
#include "ui/maske.h"
#include "ui/screenoutput.h"
#include "ui/mouse.h"
#include "app/colours.h"
#include "app/boxpar.h"
#include "ui/menu.h"
#include "msgbase/viewstate.h"
#include "app/filehelpers.h"
#include "app/boxes.h"
#include "app/config.h"
#include "app/extprog.h"
#include "app/extramenu.h"
#include "app/language.h"
#include "app/menudispatch.h"
#include "app/menuframe.h"
#include "app/toolkit.h"
#include "app/infoboxes.h"
#include "app/startchecks.h"
#include "app/startpassword.h"
#include "app/runstate.h"
#include "app/startup.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "config/lists/firstbox.h"
#include "config/lists/unisel.h"
#include "config/lists/fieldchecks.h"
#include "config/servers/serverlists.h"
#include "config/servers/servereditor.h"
#include "config/settings/settingsdialogs.h"
#include "editor/ted.h"
#include "config/listedit/keymacros.h"
#include "config/listedit/netcalldialogs.h"
#include "config/listedit/timing.h"
#include "config/listedit/uniedit.h"
#include "config/colours/cfgcolors.h"
#include "config/colours/fkeyedit.h"
#include "app/fkeyprog.h"
#include "browser/arcviewer.h"
#include "browser/browserhooks.h"
#include "browser/smallcommands.h"
#include "browser/browserstate.h"
#include "browser/calendar.h"
#include "browser/screensaver.h"
#include "browser/commands.h"
#include "browser/view.h"
#include "browser/writing.h"
#include "app/msgbaseanswers.h"
#include "browser/msgbaselists.h"
#include "browser/netcallmaintenance.h"
#include "msgbase/upcalls.h"
#include "send/msgbasecomposer.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "netcall/automode.h"
#include "netcall/autoexec.h"
#include "netcall/automsg.h"
#include "netcall/loginscript.h"
#include "netcall/netcallcmds.h"
#include "netcall/speciallists.h"
#include "netcall/timinglist.h"
#include "netcall/netcalldriver.h"
#include "netcall/zconnect.h"
#include "netcall/uucpnetcall.h"
#include "netcall/rfcclient.h"
#include "netcall/fido.h"
#include "netcall/mailnetcall.h"
#include "netcall/nntpnetcall.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelistupd.h"
#include "nodelist/nodelookup.h"
#include "netcall/terminal.h"
#include "send/sendfields.h"
#include "platform/conskey.h"
#include "platform/terminal.h"
#include "send/dosend.h"
#include "send/senddialog.h"
#include "send/forward.h"
#include "send/archive.h"
#include "send/unsent.h"
#include "send/pgpdecode.h"
#include "send/pgpkeys.h"
#include "send/replyall.h"
#include "send/sendfile.h"
#include "main/install_lists.h"
#include "main/install_services.h"
#include "browser/reorg.h"
#include "msgbase/storepack.h"
#include "ui/helpkeys.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"

namespace dunrik {

namespace {

// The key request's proposal: the current user of a user list, the
// sender of the current message of a message list.
std::string pgprequestpreset(View& v)
{
  const int8_t m = v.dispmode();
  if (bs.empty || !((m >= 1 && m <= 4) || v.msgview())) return {};
  v.gop();
  return v.msgview() ? dbreadstrn(mbase, mb_absender) : dbreadstrn(ubase, ub_username);
}

// The editor's subject check is the composer's, its F6 list the
// configuration's key macros.
class ProgramEditorAnswers final : public editor::EditorAnswers {
 public:
  bool subjecttest(std::string& subject) override { return send::umlauttest(subject); }
  void makroliste(int nr) override { dunrik::makroliste(nr); }
};

ProgramEditorAnswers programeditoranswers;

// The menu engine's questions: the view in front, the extra menu's
// programs, and the template menu's editing.
class ProgramMenuAnswers final : public MenuAnswers {
 public:
  int aktdispmode() override { return dunrik::aktdispmode; }
  int extraprogs() override { return dunrik::extraprogs(); }
  void editfile(const std::string& fn) override { dunrik::editfile(fn, false, false, false, 1, false); }
  void sigedit(const std::string& fn) override { editor::sigedit(fn); }
  bool readfilename(const std::string& title, const std::string& mask, std::string& fn) override
  {
    fn = mask;
    bool useclip = false;
    return dunrik::readfilename(title, fn, true, useclip);
  }
};

ProgramMenuAnswers programmenuanswers;

// The screen's questions: the default server's address in the title line,
// the key bar, the help stack and the break test's question.
class ProgramAppScreenAnswers final : public AppScreenAnswers {
 public:
  bool ownaddress(std::string& address, std::string& realname) override
  {
    return defaultboxaddress(address, realname);
  }
  void dispfunctionkeys(bool editor) override { dunrik::dispfunctionkeys(editor); }
  void pushhp(int page) override { dunrik::pushhp(static_cast<std::uint16_t>(page)); }
  void pophp() override { dunrik::pophp(); }
  bool readjn(const std::string& text, bool yes) override { return dunrik::readjn(text, yes); }
};

ProgramAppScreenAnswers programappscreenanswers;

// Terminal mode's questions: the default server's line, the port table,
// the help stack, key macros, dialogs and the function-key programs.
class ProgramTerminalAnswers final : public TerminalAnswers {
 public:
  TermBoxParams readdefaultbox() override
  {
    readboxpar(0, defaultbox);
    TermBoxParams p;
    if (boxpar) {
      if (boxpar->bport != 0) p.bport = boxpar->bport;
      if (boxpar->baud != 0) p.baud = boxpar->baud;
      p.o_logfile = boxpar->o_logfile;
    }
    return p;
  }
  bool comignorecd(int port) override
  {
    return port >= 1 && port <= static_cast<int>(comn.size()) && comn[static_cast<std::size_t>(port - 1)].igcd;
  }
  void pushhp(int page) override { dunrik::pushhp(static_cast<std::uint16_t>(page)); }
  void pophp() override { dunrik::pophp(); }
  void makroliste(int context) override { dunrik::makroliste(context); }
  void xmakro(taste& key, std::uint8_t scope) override { dunrik::xmakro(key, scope); }
  char mousechar() override
  {
    std::int32_t x = 0, y = 0;
    maus_gettext(x, y);
    char c = 0;
    std::uint16_t attr = 0;
    getscreenchar(x, y, c, attr);
    return c;
  }
  bool readjn(const std::string& question, bool defaultyes) override { return dunrik::readjn(question, defaultyes); }
  bool readfilename(const std::string& title, std::string& name) override
  {
    bool useclip = false;
    return dunrik::readfilename(title, name, true, useclip);
  }
  bool telnetdialog(const std::string& title, const std::string& hostlabel, const std::string& portlabel,
                    std::string& host, int& port) override
  {
    std::int32_t x = 0, y = 0;
    dialog(50, 3, title, x, y);
    maddstring(3, 2, hostlabel, host, 18, 60, "");
    std::int32_t p = port;
    maddint(static_cast<std::int32_t>(3 + hostlabel.size() + 21), 2, portlabel, p, 5, 5, 1, 65535);
    mappsel(false, "23");
    bool brk = false;
    readmask(brk);
    closemask();
    closebox();
    if (!brk) port = p;
    return !brk;
  }
  bool testfkeys(const taste& key, const TermFkeyContext& ctx) override
  {
    // The program runs with the terminal's line given free and cannot ask
    // for the current file; all three are put back afterwards.
    struct Restore {
      bool external = funcexternal;
      std::function<void()> pre = preextproc;
      std::function<std::string(int, int)> get = getfilename;
      ~Restore()
      {
        funcexternal = external;
        preextproc = std::move(pre);
        getfilename = std::move(get);
      }
    } restore;
    funcexternal = ctx.external;
    preextproc = ctx.releaseline;
    getfilename = [&ctx](int, int) { return ctx.getfilename(); };
    taste t = key;
    return test_fkeys(t);
  }
  // Terminal mode has no settings of its own.
  void options() override {}
  void showscreen() override { dunrik::showscreen(); }
  std::uint8_t menucolor() override { return col.colmenu[0]; }
  std::uint8_t menuhighcolor() override { return col.colmenuhigh[0]; }
};

ProgramTerminalAnswers programterminalanswers;

}  // namespace

void installprogramhooks()
{
  installmsgbasehooks();
  installappmsgbasehooks();
  installappboxes();
  installmsgbaselists();
  send::installmsgbasecomposer();
  installappanswers();
  installextprog();
  // An empty server table at start: the first-server dialog.
  // The language question comes before the full screen is open.
  installappterminal();
  // Alt+K, Alt+1 (and the idle saver), Alt+I.
  // The netcall's server list, special-list editor and timing-list
  // choice; its packing, archive viewer and screen saver.
  installnetcalldialogs();
  installnetcallmaintenance();
  installbrowsercommand("editnetcalldat", [](View&, const CmdArgs&) { editnetcalldat(); });
  installbrowsercommand("netcall_at", [](View&, const CmdArgs& a) {
    netcall_at(a.size() > 0 ? a[0] : "", a.size() > 1 ? a[1] : "");
  });
  installbrowsercommand("autotiming", [](View&, const CmdArgs& a) {
    auto flag = [&a](std::size_t i) { return i < a.size() && a[i] == "true"; };
    autotiming(a.empty() ? 0 : ival(a[0]), flag(1), flag(2), flag(3),
               static_cast<std::uint8_t>(a.size() > 4 ? ival(a[4]) : 1));
  });
  // The nodelist menu's commands.
  installbrowsercommand("manualdiff", [](View&, const CmdArgs&) { manualdiff(); });
  installbrowsercommand("setshrinknodelist", [](View&, const CmdArgs&) { setshrinknodelist(); });
  installbrowsercommand("nodelistindex", [](View&, const CmdArgs&) { nodelistindex(); });
  // The Fido file services: requests, file lists, TIC files, file servers
  // and file echoes.
  installservices();
  // The list selector from the menu.
  installbrowsercommand("unisel", [](View&, const CmdArgs& a) {
    unisel(static_cast<std::uint8_t>(a.empty() ? 0 : ival(a[0])), a.size() > 1 && a[1] == "true", a.size() > 2 ? a[2] : "");
  });
  // The list editor and the key macros (settings menu, F6 in the lists).
  installbrowsercommand("uniedit", [](View&, const CmdArgs& a) { uniedit(static_cast<std::uint8_t>(a.empty() ? 0 : ival(a[0]))); });
  installbrowsercommand("makroliste", [](View&, const CmdArgs& a) { makroliste(a.empty() ? 1 : ival(a[0])); });
  // The colour dialog and the function-key programs (Display, Config menus).
  installbrowsercommand("cfgcolors", [](View&, const CmdArgs&) { cfgcolors(); });
  installbrowsercommand("editfkeys", [](View&, const CmdArgs& a) { editfkeys(static_cast<std::uint8_t>(a.empty() ? 0 : ival(a[0]))); });
  // Unsent messages (withdraw, change, send again), forwarding, quoting
  // sending a stored message again and archiving.
  installbrowsercommand("unversandt", [](View& v, const CmdArgs& a) {
    if (!v.msgview() || bs.empty) return;
    v.gop();
    send::unversandt(a.size() > 0 && a[0] == "true", a.size() > 1 && a[1] == "true");
  });
  installbrowsercommand("weiterleit", [](View& v, const CmdArgs& a) {
    const auto typ = static_cast<std::uint8_t>(a.empty() ? 0 : ival(a[0]));
    if (v.msgview() && !bs.empty) v.gop();
    if (!send::weiterleit(typ, a.size() > 1 && a[1] == "true")) hooknotinstalledbox(commandcall("weiterleit", a));
  });
  // What the composer and the configuration ask of the browser's lists,
  // forms and working copies and of the server list.
  installlistanswers();
  // PGP: decrypting and checking received messages, key exchange and the
  // key-ring commands of the message menu.
  send::installpgphooks();
  installbrowsercommand("pgp_decodemsg", [](View& v, const CmdArgs& a) {
    if (!v.msgview() || bs.empty) return;
    v.gop();
    send::pgp_decodemsg(!a.empty() && a[0] == "true");
  });
  installbrowsercommand("pgp_importkey", [](View& v, const CmdArgs& a) {
    if (!v.msgview() || bs.empty) return;
    v.gop();
    send::pgp_importkey(!a.empty() && a[0] == "true");
  });
  installbrowsercommand("pgp_requestkey", [](View& v, const CmdArgs&) { send::pgp_requestkey(pgprequestpreset(v)); });
  installbrowsercommand("pgp_editkey", [](View&, const CmdArgs&) { send::pgp_editkey(); });
  installbrowsercommand("pgp_removeid", [](View&, const CmdArgs&) { send::pgp_removeid(); });
  // The menu's and the hot keys' commands whose routines exist.
  installbuiltcommands();
  // The netcall: from the menu (perform dial, server, dial once, relogin,
  // crash call), from an immediate call of the browser, and the server
  // list when no server is named.
  installbrowsercommand("netcall", [](View&, const CmdArgs& a) {
    auto flag = [&a](std::size_t i) { return i < a.size() && a[i] == "true"; };
    netcall(flag(0), a.size() > 1 ? a[1] : std::string(), flag(2), flag(3), flag(4));
  });
  installbrowsercommand("einzelnetcall", [](View&, const CmdArgs& a) { einzelnetcall(a.empty() ? "" : a[0]); });
  installzconnectfrontend();
  installuucpfrontend();
  installclientfrontend();
  installmailfrontends();
  installnntpfrontend();
  installfidofrontend();
  // The composer's subject box, editor call and send dialog, with the
  // server pick list; the write key of the board and user lists writes a
  // new message or an answer.
  send::installsenddialog();
  // Writing and answering from the browser, and its message commands.
  installwriting();
  editor::edanswers.set(&programeditoranswers);
  menuanswers.set(&programmenuanswers);
  appscreenanswers.set(&programappscreenanswers);
  installbrowsercommand("edittext", [](View&, const CmdArgs&) { editor::edittext(); });
  installbrowsercommand("editor_options", [](View&, const CmdArgs&) { editor::editor_options(); });
  // The settings dialogs of the configuration menus (the browser's working
  // copies they refresh: installlistanswers).
  for (const SettingsDialog& d : settingsdialogs())
    installbrowsercommand(d.name, [run = d.run](View&, const CmdArgs&) { run(); });
  // The menu entries whose dialogs exist: the frame's own and those of
  // the other units.
  registerframemenuentries();
  registermenuentries({
      {0x015, [] { terminal(true); }},  // Dunrik, Terminal
      {0x016, dosshell},                // Dunrik, Shell
      {0x069, cfgsave},                 // Config, Save
      {0x1ca, setlanguage},             // Config, Options, Language
      {0x291, [] { hilfe(); }},  // Help, Contents
  });
  // Terminal mode (Dunrik, Terminal) with the program's screen, help,
  // questions, port table and function-key programs.
  terminalanswers.set(&programterminalanswers);
  // A hang-up ends the program through its shutdown, at its next key wait.
  terminalhanguphook = [] { hangupshutdown(); };
  // The board list's key line shows the read mode, redrawn with it.
  lesemodehook = show_lesemode;
  lesemodewidth = lesemodetextwidth;
}

}  // namespace dunrik
