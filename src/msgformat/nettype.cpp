/*
 * Answers questions about a net type by testing its number against fixed sets, thresholds or
 * switch tables. No state is kept here: the settings some answers need are read at each call, so
 * an answer can change while the program runs. Some functions build on others, as ntdomainreply
 * does on ntmessageid and ntmidcompatible on ntrfccompatibleid, so a changed table there also
 * changes these. A number in no list gets false from a plain list, true from a negated one, and
 * the default branch of a switch.
 */
#include "msgformat/nettype.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "base/debug.h"
#include "base/settings.h"
#include "base/strings.h"

namespace dunrik {

namespace {


bool in(uint8_t nt, std::initializer_list<uint8_t> set)
{
  return std::find(set.begin(), set.end(), nt) != set.end();
}

// Keeps bits 0-7 of a Netztyp field, so 0x0128 gives 0x28, net type 40. The cast to unsigned comes
// first so that a negative field is masked by its bit pattern.
uint8_t lowbyte(int32_t field)
{
  return static_cast<uint8_t>(static_cast<uint32_t>(field) & 0xffu);
}

}  // namespace

// A threshold, not a list: unknown numbers above 1, 255 included, count as ZConnect too.
bool ntzconnect(uint8_t nt) { return nt > 1; }
bool ntconv(uint8_t nt) { return nt > 2; }
bool ntzdatum(uint8_t nt) { return nt >= 2; }
bool ntzcablage(uint8_t store) { return store > 9; }

bool ntbinary(uint8_t nt)
{
  // Fido depends on the setting fidobin; the listed types are binary whatever the settings say.
  return in(nt, {0, 2, 10, 11, 20, 40, 41, 50, 51, 52}) || (nt == nt_fido && fidobin);
}

bool ntmime(uint8_t nt)
{
  return in(nt, {40, 41, 50, 51, 52}) || (nt == nt_zconnect && zc_mime);
}

bool ntbinencode(uint8_t nt) { return in(nt, {20, 30}); }
// Decided by the id class, not the net type: classes 2 and 5 cover the types 2, 3, 40, 41, 50 and
// 51. Renumbering the classes in ntmessageid means changing this list as well.
bool ntdomainreply(uint8_t nt) { return in(ntmessageid(nt), {2, 5}); }
// IMAP mail carries internet message ids as POP3 mail does: an answer
// sent through either server keeps its reference.
bool ntrfccompatibleid(uint8_t nt) { return in(nt, {2, 3, 40, 41, 50, 51, 52}); }
bool ntmaf(uint8_t nt) { return nt == nt_magicnet; }
bool ntpromaf(uint8_t nt) { return nt == nt_pronet; }
bool ntquickmaps(uint8_t nt) { return nt == nt_quickmail; }
bool ntnude(uint8_t nt) { return nt == nt_maus; }
bool ntareamgr(uint8_t nt) { return nt == nt_fido; }
bool ntnomaps(uint8_t nt) { return nt == nt_pop3; }
// Negated list: a net type added later gets the general menu unless it is entered here.
bool ntmapsothers(uint8_t nt) { return !in(nt, {4, 10, 31, 41, 50, 51, 52}); }
bool ntmapsbrettliste(uint8_t nt) { return nt != nt_qwk; }
bool ntautozer(uint8_t nt) { return nt <= 1; }

bool ntgrossuser(uint8_t nt)
{
  return in(nt, {3, 4, 10, 11}) || (nt == nt_znetz && !smallnames);
}

bool ntgrossbrett(uint8_t nt) { return in(nt, {0, 4, 30}); }
bool ntkleinbrett(uint8_t nt) { return in(nt, {40, 41, 50}); }
bool ntonline(uint8_t nt) { return !in(nt, {11, 30, 31, 40, 41, 50, 51}); }
bool ntnetcall(uint8_t nt) { return nt != nt_qwk; }
bool ntonepw(uint8_t nt) { return nt == nt_maus; }

bool ntkomkette(uint8_t nt)
{
  // MagicNET keeps reply chains only while ombrelverkettung is set.
  return in(nt, {2, 4, 20, 30, 31, 40, 41, 50, 51}) ||
         (nt == nt_magicnet && ombrelverkettung);
}

bool ntorigid(uint8_t nt) { return in(nt, {20, 30}); }
bool ntempfbest(uint8_t nt) { return in(nt, {2, 3, 30, 40, 41, 50, 51}); }
bool ntmsg0(uint8_t nt) { return in(nt, {2, 30, 40, 41, 50, 51, 52}); }
bool ntnamespace(uint8_t nt) { return in(nt, {3, 4, 10, 11, 20, 30, 31}); }
bool ntbrettempf(uint8_t nt) { return in(nt, {3, 4, 30, 31}); }
bool nteditbrettempf(uint8_t nt) { return in(nt, {30, 31}); }
bool ntrealname(uint8_t nt) { return in(nt, {2, 3, 4, 40, 41, 50, 51}); }
bool ntrealumlaut(uint8_t nt) { return in(nt, {3, 4, 40, 41, 50, 51}); }
bool ntheaderumlaut(uint8_t nt) { return in(nt, {2, 3, 4, 40, 41, 50, 51}); }
bool ntcancel(uint8_t nt) { return in(nt, {2, 20, 40, 41, 50}); }
bool ntcancelpm(uint8_t nt) { return nt == nt_maus; }
bool ntersetzen(uint8_t nt) { return in(nt, {2, 40, 41, 50, 51}); }
bool ntpmreply(uint8_t nt) { return in(nt, {20, 40, 41, 50, 51, 52}); }
bool ntfollowup(uint8_t nt) { return in(nt, {2, 40, 50}); }

bool ntrfc(uint8_t nt) { return in(nt, {nt_uucp, nt_client, nt_nntp, nt_pop3, nt_imap}); }

bool ntfidoform(uint8_t nt) { return in(nt, {nt_fido, nt_qwk}); }

bool ntisznetz(uint8_t nt) { return nt == nt_znetz; }
bool ntiszconnect(uint8_t nt) { return nt == nt_zconnect; }
bool ntismagicnet(uint8_t nt) { return nt == nt_magicnet; }
bool ntispronet(uint8_t nt) { return nt == nt_pronet; }
bool ntisquickmail(uint8_t nt) { return nt == nt_quickmail; }
bool ntisgsmailbox(uint8_t nt) { return nt == nt_gsmailbox; }
bool ntismaus(uint8_t nt) { return nt == nt_maus; }
bool ntisfido(uint8_t nt) { return nt == nt_fido; }
bool ntisqwk(uint8_t nt) { return nt == nt_qwk; }
bool ntisuucp(uint8_t nt) { return nt == nt_uucp; }
bool ntisclient(uint8_t nt) { return nt == nt_client; }
bool ntisnntp(uint8_t nt) { return nt == nt_nntp; }
bool ntispop3(uint8_t nt) { return nt == nt_pop3; }
bool ntisimap(uint8_t nt) { return nt == nt_imap; }
// Takes the wide type so that a number such as 256 or -1 is tested before it is narrowed to a
// byte, where 256 would pass as 0.
bool ntinrange(int32_t nt) { return nt >= 0 && nt < static_cast<int32_t>(ntused.size()); }
bool ntisany(uint8_t nt) { return nt == 255; }
bool ntdirect(uint8_t nt) { return in(nt, {nt_client, nt_nntp, nt_pop3, nt_imap}); }

bool ntcrossam(uint8_t nt)
{
  return in(nt, {40, 41, 50}) || (nt == nt_zconnect && zc_xposts);
}

bool ntcrosspm(uint8_t nt) { return in(nt, {2, 40, 41, 51}); }
bool ntextprot(uint8_t nt) { return !in(nt, {30, 31, 40, 50, 51}); }
bool ntorigweiter(uint8_t nt) { return in(nt, {2, 20, 40, 41, 50, 51}); }
bool ntpmteledata(uint8_t nt) { return in(nt, {2, 40, 41, 50, 51}); }

bool ntamteledata(uint8_t nt)
{
  // POP3/SMTP has this in any case, ZConnect only while adrpmonly is off.
  return nt == nt_pop3 || (nt == nt_zconnect && !adrpmonly);
}

bool ntsec(uint8_t nt) { return in(nt, {2, 3, 4, 40, 41, 50, 51}); }
bool ntoptiso(uint8_t nt) { return nt == nt_zconnect; }
bool ntibm(uint8_t nt) { return in(nt, {0, 2, 3, 4, 10, 11, 20, 30, 31}); }

bool ntpgp(uint8_t nt)
{
  // ZConnect needs no setting. The four RFC types depend on pgp_uucp and Fido on pgp_fido, so
  // neither switch affects the other group.
  return nt == nt_zconnect || (in(nt, {40, 41, 50, 51}) && pgp_uucp) ||
         (nt == nt_fido && pgp_fido);
}

bool ntgrosspw(uint8_t nt) { return in(nt, {0, 3, 4, 10, 11}); }
bool ntdwctl(uint8_t nt) { return in(nt, {2, 30, 40, 41, 50, 51}); }
bool ntbrettebene(uint8_t nt) { return in(nt, {3, 4, 20, 30, 31}); }
bool ntbcc(uint8_t nt) { return in(nt, {2, 40, 41, 51}); }
bool ntdownarcpath(uint8_t nt) { return in(nt, {2, 30}); }
bool ntfilename(uint8_t nt) { return in(nt, {2, 40, 41}); }

// At most one net sets flags here, but RFC/Client sets two: 41 gives both nntp and client, 50
// gives nntp alone. A caller that treats them differently has to test client as well. An unknown
// type leaves every flag false.
NtDialect ntdialect(uint8_t nt)
{
  NtDialect d;
  d.maf = nt == nt_magicnet;
  d.promaf = nt == nt_pronet;
  d.quick = nt == nt_quickmail;
  d.maus = nt == nt_maus;
  d.fido = nt == nt_fido;
  d.gs = nt == nt_gsmailbox;
  d.uucp = nt == nt_uucp;
  d.nntp = nt == nt_client || nt == nt_nntp;
  d.client = nt == nt_client;
  d.qwk = nt == nt_qwk;
  return d;
}

bool ntreplytoall(int32_t netztyp) { return in(lowbyte(netztyp), {2, 40, 41, 50, 51}); }
bool ntenvelopes(int32_t netztyp) { return in(lowbyte(netztyp), {20, 40, 41, 50, 51, 52}); }

bool ntmidcompatible(uint8_t n1, uint8_t n2)
{
  // Equal types match even when unknown; different ones must both use RFC ids, so 3 with 52 is
  // true and 3 with 30 false.
  return n1 == n2 || (ntrfccompatibleid(n1) && ntrfccompatibleid(n2));
}

bool ntadrcompatible(uint8_t n1, uint8_t n2)
{
  // Both types must be in this set: 20 with 52 gives true, 20 with 30 false.
  static constexpr auto rfcish = [](uint8_t nt) { return in(nt, {2, 20, 40, 41, 50, 51, 52}); };
  return rfcish(n1) && rfcish(n2);
}

uint8_t ntmessageid(uint8_t nt)
{
  switch (nt) {
    case 2: case 3: return 2;
    case 4: return 6;
    case 20: return 3;
    case 30: return 4;
    case 40: case 41: case 50: case 51: return 5;
    default: return 1;
  }
}

uint8_t ntdomaintype(uint8_t nt)
{
  switch (nt) {
    case 0: case 1: return 0;
    case 2: return 5;
    case 3: return 1;
    case 4: return 7;
    case 10: case 11: return 2;
    // 90 has no named constant, yet it shares the address class of 20 and 31.
    case 20: case 31: case 90: return 3;
    case 30: return 4;
    case 40: return 6;
    default: return 8;
  }
}

int32_t ntbetrefflen(uint8_t nt)
{
  switch (nt) {
    case 0: case 4: return 40;
    case 3: return 60;
    // The largest int32_t means no practical limit; adding to it in a caller would overflow.
    default: return 2147483647;
  }
}

uint8_t ntboxnamelen(uint8_t nt)
{
  switch (nt) {
    case 2: case 40: case 41: case 50: case 51: return 20;
    case 3: case 11: return 10;
    case 4: return 9;
    case 10: case 30: case 31: return 15;
    default: return 8;
  }
}

std::string ntdefaultdomain(uint8_t nt)
{
  switch (nt) {
    // The leading dot is part of the value here and for ProNET, while Fido's domain has none.
    case 2: return ".invalid";
    case 4: return ".pro";
    case 30: return "fidonet";
    default: return "";
  }
}

std::string ntname(uint8_t nt)
{
  switch (nt) {
    case 0: return "Z-Netz alt";
    case 2: return "ZConnect";
    case 3: return "MagicNET";
    case 4: return "ProNET";
    case 10: return "QuickMail";
    case 11: return "GS-Mailbox";
    case 20: return "MausTausch";
    case 30: return "Fido";
    case 31: return "QWK";
    case 40: return "RFC/UUCP";
    case 41: return "RFC/Client";
    case 50: return "NNTP";
    case 51: return "POP3/SMTP";
    case 52: return "IMAP";
    default:
      // An unknown number is logged and still gets a printable name: 99 yields "? 99".
      debuglog("dwnt", "Unknown net type: " + std::to_string(nt), 2);
      return "? " + std::to_string(nt);
  }
}

uint8_t ntrelogin(uint8_t nt)
{
  if (in(nt, {30, 31, 50, 51})) {
    return 0;
  }
  // Unknown types end up with 2, like all those not listed in either test.
  return in(nt, {11, 40}) ? 1 : 2;
}

std::string grosschar(bool b) { return b ? ">" : ""; }

bool ntbrettempfused()
{
  // The same four types as in ntbrettempf; keep both lists alike. The direct indexing needs ntused
  // to reach at least entry 31.
  for (uint8_t nt : {nt_magicnet, nt_pronet, nt_fido, nt_qwk}) {
    if (ntused[nt] > 0) {
      return true;
    }
  }
  return false;
}

bool ntzonly()
{
  // Starts at entry 1, so servers of type 0 are not looked at: the result is also true when no
  // server is configured at all.
  return std::none_of(ntused.begin() + 1, ntused.end(),
                      [](int32_t n) { return n > 0; });
}

bool ntvalidaddress(uint8_t /*nt*/, const std::string& /*addr*/)
{
  debuglog("dwnt", "Unimplemented function called (ntValidAddress)", 2);
  return false;
}

bool ntnormalizeaddress(uint8_t /*nt*/, std::string& /*addr*/)
{
  debuglog("dwnt", "Unimplemented function called (ntNormalizeAddress)", 2);
  return false;
}

}  // namespace dunrik
