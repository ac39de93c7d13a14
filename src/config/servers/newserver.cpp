/*
 * Turns the shared boxpar into the new server's parameters step by step: it is loaded from
 * defaults or from the server under the bar, stripped of what must not carry over, filled from one
 * of three name forms and adjusted for the net type. The net type is asked first, because the
 * clearing, the defaults and the choice of form depend on it. The parameter file is written before
 * the row is appended, so a failed write leaves no row without its file.
 */
#include "config/servers/newserver.h"

#include "app/boxpar.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "config/servers/servereditor.h"
#include "config/servers/serverfiles.h"
#include "config/servers/servernames.h"
#include "database/dbindex.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace {

// What the name forms gave for the new server.
struct NewServer : NameValues {
  // Filled by the client and internet forms; for the other nets it stays empty, since nameread
  // works on the NameValues part.
  std::string replyto;
};

// Everything of the template that names or opens an account of the
// server copied from: the new server starts without it.
void clearcredentials(BoxRec& b)
{
  b.areapw.clear();
  b.filescanpw.clear();
  b.nntp_id.clear();
  b.nntp_pwd.clear();
  b.pop3_id.clear();
  b.pop3_pwd.clear();
  b.smtp_id.clear();
  b.smtp_pwd.clear();
  b.imap_id.clear();
  b.imap_pwd.clear();
}

// The client fields of the template: kept for a new client server, else
// emptied.
void clientvalues(std::uint8_t nt, BoxRec& b)
{
  if (ntisclient(nt)) return;
  b.clientpath.clear();
  b.clientexec.clear();
  b.clientaddservers.clear();
  b.clientdialup.clear();
  b.clientphone.clear();
  b.clientlogin.clear();
  b.clientpass.clear();
  b.clientaskifconnect = b.clientaskifdisconnect = false;
  b.clientkeepconnectstatus = true;
  b.clientmailinserver.clear();
  b.clientmailinport.clear();
  b.clientmailoutserver.clear();
  b.clientmailoutport.clear();
  b.clientnewsserver.clear();
  b.clientnewsport.clear();
}

// Has to run before readnames: the client form is loaded from boxpar and stored back into it, so
// clearing afterwards could wipe what was just entered.
void clearclientaccounts(BoxRec& b)
{
  b.clientmailinenv.clear();
  b.clientmailinuser.clear();
  b.clientmailinpass.clear();
  b.clientmailfallback.clear();
  b.clientmailoutenv.clear();
  b.clientmailoutuser.clear();
  b.clientmailoutpass.clear();
  b.clientnewsfallback.clear();
  b.clientnewsuser.clear();
  b.clientnewspass.clear();
  b.clientexterncfg.clear();
  b.clientmailinuseenvto = b.clientmailinkeep = b.clientmailinapop = false;
  b.clientmailoutsmtpafterpop = b.clientmailoutsmtplogin = false;
  b.clientnewslist = true;
  b.clientnewsmaxlen = b.clientnewsmax = 0;
}

// The name form of net type nt; false when it was left with Esc.
bool readnames(std::uint8_t nt, NewServer& s, const std::string& title)
{
  // The client branch hands its values to boxpar as well as to s. The client and internet branches
  // set no s.user; newbox then derives it from the mail address.
  bool brk = false;
  if (ntisclient(nt)) {
    ClientValues v;
    getclient(*boxpar, v);
    _editclient(brk, v, title);
    if (brk) return false;
    putclient(v, *boxpar);
    s.name = v.name;
    s.komm = v.komm;
    s.email = v.email;
    s.realname = v.realname;
    s.replyto = v.replyto;
    s.fqdn = v.fqdn;
  } else if (ntisnntp(nt) || ntispop3(nt) || ntisimap(nt)) {
    InetNameValues v;
    inetnameread(nt, v, title, brk);
    if (brk) return false;
    s.name = v.boxname;
    s.email = v.email;
    s.komm = v.komm;
    s.realname = v.realname;
    s.replyto = v.replyto;
    s.fqdn = v.fqdn;
  } else {
    nameread(nt, s, title, brk);
    if (brk) return false;
  }
  return true;
}

}  // namespace

// The number before the colon is the zone: "21:100/5" gives 21 and so "/GERNET/", while "2:100/5"
// or a name without a colon gives an empty string.
std::string fidozoneprefix(const std::string& boxname)
{
  const std::size_t colon = boxname.find(':');
  if (colon == std::string::npos) return "";
  switch (ival(trim(boxname.substr(0, colon)))) {
    case 8: return "/METRONET/";
    case 9: return "/VIRNET/";
    case 10: return "/BEATNET/";
    case 16: return "/ZyXELNET";
    case 21: return "/GERNET/";
    case 23: return "/InvisibleNet/";
    case 52: return "/GLOBALNET/";
    case 144: return "/GAMESNET/";
    case 255: return "/FDNET/";
    default: return "";
  }
}

void newbox(UniselPage& pg)
{
  std::uint8_t nt = nt_client;
  if (pg.empty) {
    defaultboxpar(nt, boxpar);
  } else {
    pg.gobar();
    nt = static_cast<std::uint8_t>(dbreadint(pg.d, "netztyp"));
    readbox(0, boxfilename(pg.d), boxpar);
  }
  bool brk = false;
  readnetztyp(getres(914), nt, brk);
  if (brk) return;
  // Set before a name form opens, so that field checks see the chosen type and not the template's.
  formfields.own_nt = nt;
  BoxRec& b = *boxpar;
  clientvalues(nt, b);
  NewServer s;
  s.maps = defaultmaps(nt);
  s.domain = s.bdomain = ntdefaultdomain(nt);
  clearclientaccounts(b);
  if (!readnames(nt, s, getreps(915, netz_typ(nt)))) return;
  // A name already in the table ends the wizard before anything is written; the search has moved
  // the record, hence the return to the page's first line.
  dbseek(pg.d, 1, upper437(s.name));
  if (dbfound()) {
    rfehler(921);
    pg.gofirstline();
    return;
  }
  // "joe@host" gives "joe"; without an '@' find gives npos and the whole address becomes the user
  // name.
  if (s.user.empty()) s.user = s.email.substr(0, s.email.find('@'));
  if (s.domain.empty() && !ntdefaultdomain(nt).empty()) s.domain = maildomain(s.email);

  b.boxname = s.name;
  b.username = s.user;
  b._domain = s.domain;
  b._fqdn = s.fqdn;
  b.passwort = defboxpasswort;
  b.clientmailinenv = s.email;
  b.telefon.clear();
  clearcredentials(b);
  // The type's settings come first, so that the lines below can fill an empty prototyp and
  // override single values.
  nt_bpar(nt, b);
  if (b.prototyp.empty()) b.prototyp = "Z";
  b.sysopmode = false;
  b.sysopinp.clear();
  b.sysopout.clear();
  b.sysopstart.clear();
  b.sysopend.clear();
  b.pointname = ntispronet(nt) ? "01" : "";
  b.script.clear();
  b.o_script.clear();
  b.o_passwort.clear();
  for (auto& slot : b.exclude) slot = {kFreeSlot, kFreeSlot};
  if (ntextprot(nt)) b.uploader = b.downloader = "Zmodem";
  if (ntisuucp(nt) && existf("uucp.scr")) b.script = "uucp.scr";
  if (ntisfido(nt)) {
    // A zone without a prefix leaves magicbrett as it already is in the record.
    if (const std::string prefix = fidozoneprefix(s.name); !prefix.empty()) b.magicbrett = prefix;
    b.emsienable = true;
    b.additionalservers.clear();
    b.gettime = false;
  }
  if (ntismaus(nt)) b.exclude[0] = {"04:00", "06:00"};
  if (ntisnntp(nt)) b.nntp_port = 119;

  const std::string fn = createserverfilename(pg.d, nt, s.name);
  if (!writebox(fn, boxpar)) return;
  dbappend(pg.d);
  dbwriteint(pg.d, "netztyp", nt);
  storenames(pg.d, s);
  dbwritestr(pg.d, "Pointname", b.pointname);
  dbwritestr(pg.d, "dateiname", fn);
  dbwritestr(pg.d, "ReplyTo", s.replyto);
  // The test nodes stay out of the netcall of all servers.
  if (s.name == "99:99/99" || s.name == "99:99/98") dbwriteint(pg.d, "Script", 2);
  if (ntisclient(nt)) dbwriteint(pg.d, "Script", 0);
  dbflushclose(pg.d);
  ++ntused[nt];
  if (pg.empty) {
    pg.resetpage();
    return;
  }
  // One record before the page, so that a new server sorting just above it
  // shows.
  pg.gofirstline();
  // Skipping back from the first record runs off the start of the table, so the first record is
  // then selected again.
  dbskip(pg.d, -1);
  if (dbbof(pg.d)) dbgotop(pg.d);
  pg.rebuild = true;
}

}  // namespace dunrik
