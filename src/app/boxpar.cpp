#include "app/boxpar.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

#include "app/cfgline.h"
#include "app/hooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "msgbase/references.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

namespace {

BoxRec sharedrecord;

// One key of the file and the field it fills.
using Member = std::variant<std::string BoxRec::*, uint8_t BoxRec::*, uint16_t BoxRec::*, int32_t BoxRec::*,
                            bool BoxRec::*, double BoxRec::*>;
struct Field {
  std::string_view key;  // alternatives separated by "|"
  Member m;
};

// Every key the reader accepts, in the record's order.
const std::vector<Field>& fields()
{
  using B = BoxRec;
  static const std::vector<Field> table = {
      {"Boxname", &B::boxname}, {"Pointname", &B::pointname}, {"Username", &B::username},
      {"Domain", &B::_domain}, {"FQDN", &B::_fqdn}, {"Passwort", &B::passwort}, {"Telefon", &B::telefon},
      {"Netcall-Mode", &B::conn_mode}, {"IP-Host", &B::conn_ip}, {"IP-Port", &B::conn_port},
      {"ZerbID", &B::zerbid}, {"Upload", &B::uploader}, {"Download", &B::downloader},
      {"ZMOptions", &B::zmoptions}, {"Protokolltyp", &B::prototyp}, {"UpArc", &B::uparcer},
      {"DownArc", &B::downarcer}, {"UnFreeze", &B::unfreezer}, {"UnGZIP", &B::ungzipper},
      {"UnBzip2", &B::unbzipper}, {"UpArcExt", &B::uparcext}, {"DownArcExt", &B::downarcext},
      {"ConnWait", &B::connwait}, {"LoginWait", &B::loginwait}, {"RedialWait", &B::redialwait},
      {"RedialMax", &B::redialmax}, {"ConnectMax", &B::connectmax}, {"PackWait", &B::packwait},
      {"RetryLogin", &B::retrylogin}, {"ConnectTime", &B::conn_time}, {"Waehlbef", &B::owaehlbef},
      {"ModemInit", &B::modeminit}, {"cpsMin", &B::mincps}, {"Port", &B::bport}, {"Params", &B::params},
      {"Baud", &B::baud}, {"Tarifzone", &B::gebzone}, {"SysopMode", &B::sysopmode},
      {"SysopInfile", &B::sysopinp}, {"SysopOutfile", &B::sysopout}, {"SysopStartprg", &B::sysopstart},
      {"SysopEndprg", &B::sysopend}, {"OnlinePasswort", &B::o_passwort}, {"Logfile", &B::o_logfile},
      {"OnlineScript", &B::o_script}, {"MagicNET", &B::magicnet}, {"MagicBrett", &B::magicbrett},
      {"LightLogin", &B::lightlogin}, {"FidoFakenet", &B::fpointnet}, {"Fido4Dadr", &B::f4d},
      {"TosScan", &B::ftosscan}, {"FidoArea+", &B::areaplus}, {"AreaBetreff", &B::areabetreff},
      {"AreaPasswort", &B::areapw}, {"FileScanner", &B::filescanner}, {"FilescanPW", &B::filescanpw},
      {"EMSI", &B::emsienable}, {"AdditionalServers", &B::additionalservers}, {"GetTime", &B::gettime},
      {"SendTrx", &B::sendtrx}, {"NotSEmpty", &B::notsempty}, {"PacketPW", &B::packetpw},
      {"ExtFidoFNames", &B::extpfiles}, {"LocalINTL", &B::localintl}, {"Brettmails", &B::brettmails},
      {"LoginName", &B::loginname}, {"UUCPname", &B::uucpname}, {"UU-MaxWinSize", &B::maxwinsize},
      {"UU-MaxPacketSize", &B::maxpacketsize}, {"UU-VarPacketSize", &B::varpacketsize},
      {"UU-ForcePacketSize", &B::forcepacketsize}, {"UU-protocols", &B::uuprotos},
      {"UU-SizeNegotiation", &B::sizenego}, {"UU-SMTP", &B::uusmtp}, {"ReplaceOwn", &B::replaceown},
      {"ReplaceDupes|DupeKiller", &B::replacedupes}, {"Eingangsfilter", &B::efilter},
      {"Ausgangsfilter", &B::afilter}, {"SysopNetcall", &B::sysopnetcall}, {"SysopPacken", &B::sysoppack},
      {"NetcallScript", &B::script}, {"Sysfile", &B::chsysbetr}, {"7e1Login", &B::uucp7e1},
      {"JanusPlus", &B::janusplus}, {"DelQWK", &B::delqwk}, {"BrettmanagerTyp", &B::bmtyp},
      {"BrettmanagerDomain", &B::bmdomain}, {"MaxFileSize", &B::maxfsize}, {"NNTP-Host", &B::nntp_ip},
      {"NNTP-Port", &B::nntp_port}, {"NNTP-ID", &B::nntp_id}, {"NNTP-Password", &B::nntp_pwd},
      {"NNTP-InitialNewsCount", &B::nntp_initialnewscount}, {"NNTP-MaxNews", &B::nntp_maxnews},
      {"POP3-IP", &B::pop3_ip}, {"POP3-ID", &B::pop3_id}, {"POP3-Password", &B::pop3_pwd},
      {"POP3Clear", &B::pop3_clear}, {"POP3APOP", &B::pop3_apop}, {"POP3OnlyNew", &B::pop3_onlynew},
      {"POP3ForceOneArea", &B::pop3_forceonearea}, {"POP3-Port", &B::pop3_port},
      {"POP3-MaxMailSize", &B::pop3_maxmailsize}, {"SMTP-IP", &B::smtp_ip}, {"SMTP-ID", &B::smtp_id},
      {"SMTP-Password", &B::smtp_pwd}, {"SMTP-Port", &B::smtp_port},
      {"SMTP-SecureLoginMandatory", &B::smtp_secureloginmandatory}, {"SmtpAfterPOP", &B::smtpafterpop},
      {"IMAP-IP", &B::imap_ip}, {"IMAP-ID", &B::imap_id}, {"IMAP-Password", &B::imap_pwd},
      {"IMAPClear", &B::imap_clear}, {"IMAPOnlyNew", &B::imap_onlynew},
      {"IMAPForceOneArea", &B::imap_forceonearea}, {"IMAP-Port", &B::imap_port},
      {"Connection", &B::connection}, {"Letzte Verbindung", &B::lastcall}, {"Client-Path", &B::clientpath},
      {"Client-Exec", &B::clientexec}, {"Client-AddServers", &B::clientaddservers},
      {"Client-DialUp", &B::clientdialup}, {"Client-Phone", &B::clientphone},
      {"Client-Login", &B::clientlogin}, {"Client-Password", &B::clientpass},
      {"Client-AskIfConnect", &B::clientaskifconnect}, {"Client-AskIfDisconnect", &B::clientaskifdisconnect},
      {"Client-KeepConnectStatus", &B::clientkeepconnectstatus}, {"Client-Spool", &B::clientspool},
      {"Client-MailInServer", &B::clientmailinserver}, {"Client-MailInPort", &B::clientmailinport},
      {"Client-MailInProtocol", &B::clientmailinprotocol}, {"Client-MailInEnvelope", &B::clientmailinenv},
      {"Client-MailInUser", &B::clientmailinuser}, {"Client-MailInPassword", &B::clientmailinpass},
      {"Client-MailInUseEnvTo", &B::clientmailinuseenvto}, {"Client-MailInKeep", &B::clientmailinkeep},
      {"Client-MailInAPOP", &B::clientmailinapop}, {"Client-MailOutServer", &B::clientmailoutserver},
      {"Client-MailOutPort", &B::clientmailoutport}, {"Client-MailFallback", &B::clientmailfallback},
      {"Client-MailOutEnvelope", &B::clientmailoutenv}, {"Client-MailOutUser", &B::clientmailoutuser},
      {"Client-MailOutPassword", &B::clientmailoutpass},
      {"Client-MailOutSMTPafterPOP", &B::clientmailoutsmtpafterpop},
      {"Client-MailOutSMTPLogin", &B::clientmailoutsmtplogin}, {"Client-NewsServer", &B::clientnewsserver},
      {"Client-NewsPort", &B::clientnewsport}, {"Client-NewsFallback", &B::clientnewsfallback},
      {"Client-NewsUser", &B::clientnewsuser}, {"Client-NewsPassword", &B::clientnewspass},
      {"Client-NewsList", &B::clientnewslist}, {"Client-NewsMaxLen", &B::clientnewsmaxlen},
      {"Client-NewsMax", &B::clientnewsmax}, {"Client-ExternalConfig", &B::clientexterncfg},
      {"Torvik-RecodeCharset", &B::torvikcharsetrecode},
  };
  return table;
}

// Keys of older files that are read and dropped; the type decides whether
// the value is accepted, as for a field.
struct Ignored {
  std::string_view key;
  std::variant<uint8_t, uint16_t, double, std::string> type;
};
const Ignored kIgnored[] = {
    {"Netztyp", uint8_t{}},         {"GebuehrNormal", double{}}, {"GebuehrBillig", double{}},
    {"GebuehrProEinheit", uint16_t{}}, {"Waehrung", std::string{}}, {"AreaListe", std::string{}},
};

bool parsereal(std::string_view v, double& out)
{
  std::string t = trim(v);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || errno == ERANGE) return false;
  out = d;
  return true;
}

template <class T>
bool getnumber(std::string_view value, T& var)
{
  int64_t n = 0;
  if (!cfgnumber(value, std::numeric_limits<T>::is_signed, std::numeric_limits<T>::min(),
                 std::numeric_limits<T>::max(), n)) {
    var = 0;  // a malformed number clears the field, as the configuration reader does
    return false;
  }
  var = static_cast<T>(n);
  return true;
}

// Stores the value of a line whose key matched; false when the value does
// not parse for the field's type. s is the line as read, su upper-cased,
// eq the position of the "=".
template <class Var>
bool store(Var& var, const std::string& s, const std::string& su, std::size_t eq)
{
  using T = std::remove_reference_t<Var>;
  if constexpr (std::is_same_v<T, std::string>) {
    var = s.substr(eq + 1);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    char c = eq + 1 < su.size() ? su[eq + 1] : '\0';
    if (c != 'J' && c != 'N') return false;  // a flag keeps its value
    var = c == 'J';
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (parsereal(std::string_view(s).substr(eq + 1), var)) return true;
    var = 0;
    return false;
  } else {
    return getnumber(std::string_view(s).substr(eq + 1), var);
  }
}

bool readline(BoxRec& b, const std::string& s)
{
  const std::string su = fnupper(s);
  std::size_t eq = su.find('=');
  if (eq == std::string::npos) return false;
  if (su.compare(0, 10, "AUSSCHLUSS") == 0 && s.size() > 10 && s[10] >= '1' && s[10] <= '4') {
    auto& slot = b.exclude[static_cast<std::size_t>(s[10] - '1')];
    slot[0] = copystr(s, static_cast<int>(eq) + 2, 5);
    slot[1] = copystr(s, static_cast<int>(eq) + 8, 5);
    return true;
  }
  std::size_t p;
  for (const Field& f : fields()) {
    if (!scomp(su, f.key, p)) continue;
    if (std::visit([&](auto m) { return store(b.*m, s, su, eq); }, f.m)) return true;
  }
  for (const Ignored& ig : kIgnored) {
    if (!scomp(su, ig.key, p)) continue;
    auto type = ig.type;
    if (std::visit([&](auto& v) { return store(v, s, su, eq); }, type)) return true;
  }
  return false;
}

// The debug line of an invalid line: the key only, never the value, which
// may be a password.
std::string invalidlinetext(const std::string& s)
{
  std::size_t eq = s.find('=');
  if (eq == std::string::npos) return "(" + std::to_string(s.size()) + " characters without \"=\")";
  return s.substr(0, eq) + "=...";
}

std::string jn(bool b) { return b ? "J" : "N"; }

// The lines of the file, in the writer's order.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void s(std::string_view key, const std::string& v) { line(key, v); }
  void sx(std::string_view key, const std::string& v) { if (!v.empty()) line(key, v); }  // when not empty
  void n(std::string_view key, int64_t v) { line(key, std::to_string(v)); }
  void x(std::string_view key, bool v) { line(key, jn(v)); }
  void xj(std::string_view key, bool v) { if (v) line(key, "J"); }  // only when true
  void empty() { out_ += "\r\n"; }
  void line(std::string_view key, const std::string& v)
  {
    out_.append(key);
    out_ += '=';
    out_ += v;
    out_ += "\r\n";
  }

 private:
  std::string& out_;
};

std::string realtext(double d)
{
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.16E", d);
  return buf;
}

std::string spooldir(const std::string& dateiname) { return ownpath + "SPOOL\\" + dateiname; }

std::string boxfiletext(const std::string& dateiname, const BoxRec& b)
{
  std::string out;
  Writer w(out);
  w.s("Boxname", b.boxname);
  w.s("Pointname", b.pointname);
  w.s("Username", b.username);
  w.s("Domain", b._domain);
  w.s("FQDN", b._fqdn);
  w.s("Passwort", b.passwort);
  w.s("Telefon", b.telefon);
  w.s("ZerbID", b.zerbid);
  w.s("Upload", b.uploader);
  w.s("Download", b.downloader);
  w.s("Protokolltyp", b.prototyp);
  w.s("ZMOptions", b.zmoptions);
  w.s("UpArc", b.uparcer);
  w.s("DownArc", b.downarcer);
  w.sx("UnFreeze", b.unfreezer);
  w.sx("UnGZIP", b.ungzipper);
  w.sx("UnBzip2", b.unbzipper);
  w.s("UpArcExt", b.uparcext);
  w.s("DownArcExt", b.downarcext);
  w.n("ConnWait", b.connwait);
  w.n("LoginWait", b.loginwait);
  w.n("RedialWait", b.redialwait);
  w.n("RedialMax", b.redialmax);
  w.n("ConnectMax", b.connectmax);
  w.n("PackWait", b.packwait);
  w.n("RetryLogin", b.retrylogin);
  w.n("ConnectTime", b.conn_time);
  w.s("ModemInit", b.modeminit);
  w.n("cpsMin", b.mincps);
  w.n("Port", b.bport);
  w.s("Params", b.params);
  w.n("Baud", b.baud);
  w.s("Tarifzone", b.gebzone);
  w.x("SysopMode", b.sysopmode);
  w.s("SysopInfile", b.sysopinp);
  w.s("SysopOutfile", b.sysopout);
  w.s("SysopStartprg", b.sysopstart);
  w.s("SysopEndprg", b.sysopend);
  w.s("MagicNET", b.magicnet);
  w.s("MagicBrett", b.magicbrett);
  w.x("LightLogin", b.lightlogin);
  w.s("OnlinePasswort", b.o_passwort);
  w.s("Logfile", b.o_logfile);
  w.s("NetcallScript", b.script);
  w.s("OnlineScript", b.o_script);
  for (std::size_t i = 0; i < b.exclude.size(); ++i)
    if (b.exclude[i][0] != kFreeSlot)
      w.line("Ausschluss" + std::to_string(i + 1), b.exclude[i][0] + "-" + b.exclude[i][1]);
  w.x("Brettmails", b.brettmails);
  w.s("Eingangsfilter", b.efilter);
  w.s("Ausgangsfilter", b.afilter);
  w.x("SysopNetcall", b.sysopnetcall);
  w.x("SysopPacken", b.sysoppack);
  w.empty();
  w.n("FidoFakenet", b.fpointnet);
  w.x("Fido4Dadr", b.f4d);
  w.x("TosScan", b.ftosscan);
  w.x("LocalINTL", b.localintl);
  w.x("FidoArea+", b.areaplus);
  w.x("AreaBetreff", b.areabetreff);
  w.s("AreaPasswort", b.areapw);
  w.s("FileScanner", b.filescanner);
  w.s("FilescanPW", b.filescanpw);
  w.x("EMSI", b.emsienable);
  w.x("GetTime", b.gettime);
  w.sx("AdditionalServers", b.additionalservers);
  w.xj("SendTrx", b.sendtrx);
  w.xj("NotSEmpty", b.notsempty);
  w.xj("PacketPW", b.packetpw);
  w.xj("ExtFidoFNames", b.extpfiles);
  w.sx("LoginName", b.loginname);
  if (b.maxfsize > 0) w.n("MaxFileSize", b.maxfsize);
  w.n("BrettmanagerTyp", b.bmtyp);
  w.x("BrettmanagerDomain", b.bmdomain);
  w.sx("Sysfile", b.chsysbetr);
  w.x("7e1Login", b.uucp7e1);
  w.xj("JanusPlus", b.janusplus);
  w.x("DelQWK", b.delqwk);
  w.sx("UUCPname", b.uucpname);
  if (b.maxwinsize != 7) w.n("UU-MaxWinSize", b.maxwinsize);
  if (b.maxpacketsize != 1024) w.n("UU-MaxPacketSize", b.maxpacketsize);
  w.x("UU-VarPacketSize", b.varpacketsize);
  w.x("UU-ForcePacketSize", b.forcepacketsize);
  w.x("UU-SizeNegotiation", b.sizenego);
  w.xj("UU-SMTP", b.uusmtp);
  w.sx("UU-protocols", b.uuprotos);
  w.x("ReplaceOwn", b.replaceown);
  w.x("ReplaceDupes", b.replacedupes);
  w.n("Netcall-Mode", b.conn_mode);
  w.sx("IP-Host", b.conn_ip);
  if (b.conn_port >= -1) w.n("IP-Port", b.conn_port);
  w.sx("NNTP-Host", b.nntp_ip);
  if (b.nntp_port != -1) w.n("NNTP-Port", b.nntp_port);
  w.sx("NNTP-ID", b.nntp_id);
  w.sx("NNTP-Password", b.nntp_pwd);
  w.n("NNTP-InitialNewsCount", b.nntp_initialnewscount);
  w.n("NNTP-MaxNews", b.nntp_maxnews);
  w.s("POP3-IP", b.pop3_ip);
  w.sx("POP3-ID", b.pop3_id);
  w.sx("POP3-Password", b.pop3_pwd);
  w.x("POP3Clear", b.pop3_clear);
  w.x("POP3APOP", b.pop3_apop);
  w.x("POP3OnlyNew", b.pop3_onlynew);
  w.x("POP3ForceOneArea", b.pop3_forceonearea);
  w.n("POP3-Port", b.pop3_port);
  w.n("POP3-MaxMailSize", b.pop3_maxmailsize);
  w.s("SMTP-IP", b.smtp_ip);
  w.sx("SMTP-ID", b.smtp_id);
  w.sx("SMTP-Password", b.smtp_pwd);
  w.n("SMTP-Port", b.smtp_port);
  w.x("SMTP-SecureLoginMandatory", b.smtp_secureloginmandatory);
  w.x("SmtpAfterPOP", b.smtpafterpop);
  w.s("IMAP-IP", b.imap_ip);
  w.s("IMAP-ID", b.imap_id);
  w.s("IMAP-Password", b.imap_pwd);
  w.x("IMAPClear", b.imap_clear);
  w.x("IMAPOnlyNew", b.imap_onlynew);
  w.x("IMAPForceOneArea", b.imap_forceonearea);
  w.n("IMAP-Port", b.imap_port);
  w.s("Connection", b.connection);
  if (b.lastcall != 0) w.s("Letzte Verbindung", realtext(b.lastcall));
  w.s("Client-Path", b.clientpath);
  w.s("Client-Exec", b.clientexec);
  w.s("Client-AddServers", b.clientaddservers);
  w.s("Client-DialUp", b.clientdialup);
  w.s("Client-Phone", b.clientphone);
  w.s("Client-Login", b.clientlogin);
  w.s("Client-Password", b.clientpass);
  w.x("Client-AskIfConnect", b.clientaskifconnect);
  w.x("Client-AskIfDisconnect", b.clientaskifdisconnect);
  w.x("Client-KeepConnectStatus", b.clientkeepconnectstatus);
  w.s("Client-Spool", spooldir(dateiname) + "\\");
  w.s("Client-MailInServer", b.clientmailinserver);
  w.s("Client-MailInPort", b.clientmailinport);
  w.s("Client-MailInProtocol", b.clientmailinprotocol);
  w.s("Client-MailInEnvelope", b.clientmailinenv);
  w.s("Client-MailInUser", b.clientmailinuser);
  w.s("Client-MailInPassword", b.clientmailinpass);
  w.x("Client-MailInUseEnvTo", b.clientmailinuseenvto);
  w.x("Client-MailInKeep", b.clientmailinkeep);
  w.x("Client-MailInAPOP", b.clientmailinapop);
  w.s("Client-MailOutServer", b.clientmailoutserver);
  w.s("Client-MailOutPort", b.clientmailoutport);
  w.s("Client-MailFallback", b.clientmailfallback);
  w.s("Client-MailOutEnvelope", b.clientmailoutenv);
  w.s("Client-MailOutUser", b.clientmailoutuser);
  w.s("Client-MailOutPassword", b.clientmailoutpass);
  w.x("Client-MailOutSMTPafterPOP", b.clientmailoutsmtpafterpop);
  w.x("Client-MailOutSMTPLogin", b.clientmailoutsmtplogin);
  w.s("Client-NewsServer", b.clientnewsserver);
  w.s("Client-NewsPort", b.clientnewsport);
  w.s("Client-NewsFallback", b.clientnewsfallback);
  w.s("Client-NewsUser", b.clientnewsuser);
  w.s("Client-NewsPassword", b.clientnewspass);
  w.x("Client-NewsList", b.clientnewslist);
  w.n("Client-NewsMaxLen", b.clientnewsmaxlen);
  w.n("Client-NewsMax", b.clientnewsmax);
  w.s("Client-ExternalConfig", b.clientexterncfg);
  w.x("Torvik-RecodeCharset", b.torvikcharsetrecode);
  return out;
}

}  // namespace

BoxPtr boxpar = &sharedrecord;

void nt_bpar(uint8_t nt, BoxRec& b)
{
  switch (nt) {
    case 3:
      b.zerbid = "2200";
      b.lightlogin = false;
      break;
    case 4:
      b.magicnet = "ProNET";
      b.magicbrett = "/PRONET/";
      b.pointname = "01";
      b.downloader = "gsz.exe portx $ADDRESS,$IRQ rz";
      break;
    case 10:
      b.uparcer = "lharc a $UPFILE $PUFFER";
      b.downarcer = "lharc e $DOWNFILE";
      b.loginname = "NET410";
      break;
    case 20:
      b.pointname = b.boxname;
      b.exclude[0] = {"04:00", "06:00"};
      for (std::size_t i = 1; i < b.exclude.size(); ++i) b.exclude[i] = {kFreeSlot, kFreeSlot};
      b.magicbrett = "/MAUS/";
      break;
    case 30:
      b.magicbrett = "/FIDO/";
      break;
    case 40:
      b.uparcer = "compress -v -b12 $PUFFER";
      b.downarcer = "gzip -vdf $DOWNFILE";
      b.unfreezer = "freeze -vdif $DOWNFILE";
      b.ungzipper = "gzip -vdf $DOWNFILE";
      b.unbzipper = "bzip2 -vdf $DOWNFILE";
      b.chsysbetr = "your latest sys file entry";
      break;
    default:
      break;
  }
}

void defaultboxpar(uint8_t nt, BoxPtr bp)
{
  BoxRec& b = *bp;
  b = BoxRec{};
  b.passwort = b.o_passwort = b.areapw = defboxpasswort;
  b.filescanpw = deffilescanpw;
  b.telefon = "011-91";
  b.conn_mode = 1;
  b.zerbid = "0000";
  b.uploader = b.downloader = "Zmodem";
  b.prototyp = "Z";
  b.uparcer = "pkzip $UPFILE $PUFFER";
  b.downarcer = "pkunzip $DOWNFILE";
  b.uparcext = b.downarcext = fileuppercase("zip");
  b.connwait = 45;
  b.loginwait = 60;
  b.redialwait = 240;
  b.redialmax = 100;
  b.connectmax = 5;
  b.packwait = 1200;
  b.retrylogin = 10;
  b.conn_time = 5;
  b.mincps = 150;
  b.bport = 2;
  b.params = "8n1";
  b.baud = 19200;
  b.gebzone = "City";
  b.magicnet = "MagicNET";
  b.magicbrett = "/MAGIC/";
  for (auto& slot : b.exclude) slot = {kFreeSlot, kFreeSlot};
  b.fpointnet = 20000;
  b.f4d = b.ftosscan = b.areabetreff = true;
  b.filescanner = "FileScan";
  b.emsienable = b.localintl = b.brettmails = true;
  b.maxwinsize = 7;
  b.maxpacketsize = 1024;
  b.varpacketsize = b.sizenego = true;
  b.uuprotos = "tGgz";
  b.replaceown = b.replacedupes = b.sysopnetcall = b.delqwk = true;
  b.bmtyp = 1;
  b.nntp_ip = "news.example.com";
  b.nntp_port = 119;
  b.nntp_initialnewscount = 100;
  b.pop3_ip = "pop3.example.com";
  b.pop3_clear = b.pop3_apop = b.pop3_onlynew = true;
  b.pop3_port = 110;
  b.smtp_ip = "mail.example.com";
  b.smtp_port = 25;
  b.smtp_secureloginmandatory = b.smtpafterpop = true;
  b.imap_ip = "imap.example.com";
  b.imap_clear = b.imap_onlynew = true;
  b.imap_port = 143;
  b.clientkeepconnectstatus = true;
  b.clientmailinport = "110";
  b.clientmailinprotocol = "POP3";
  b.clientmailoutport = "25";
  b.clientnewsport = "119";
  b.clientnewslist = true;
  b.torvikcharsetrecode = true;
  nt_bpar(nt, b);
}

std::string boxparfilename(const std::string& dateiname)
{
  return ownpath + fileuppercase(dateiname + ".BFG");
}

void readbox(uint8_t nt, const std::string& dateiname, BoxPtr bp)
{
  defaultboxpar(nt, bp);
  if (dateiname.empty()) return;
  TextFile t(boxparfilename(dateiname));
  if (!t.reset()) {
    ioresult();  // a missing file leaves the defaults
    return;
  }
  std::string s;
  while (t.readln(s)) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.empty() || s[0] == '#') continue;
    if (!readline(*bp, s)) debuglog("dw9bp", "Invalid server config line: " + invalidlinetext(s), 2);
  }
  t.close();
  ioresult();

  // An old file of the default server still names the dial command, which
  // now belongs to the modem settings of the serial ports.
  if (stricmp(bp->boxname, defaultbox) && !bp->owaehlbef.empty()) {
    for (std::size_t i = 0; i < 4; ++i) comn[i].mdial = bp->owaehlbef;
    if (apphooks.saveconfig.installed()) apphooks.saveconfig();
    bp->owaehlbef.clear();
    writebox(dateiname, bp);
  }
}

bool writebox(const std::string& dateiname, BoxPtr bp)
{
  const std::string path = dospath(boxparfilename(dateiname));
  if (!replacefile(path, boxfiletext(dateiname, *bp), 0600)) {
    rfehler(902);
    return false;
  }
  // The client's spool directory; a failure is of no concern here.
  createmultipledirectories(ownpath + "SPOOL;" + spooldir(dateiname));
  return true;
}

void readboxpar(uint8_t nt, const std::string& box) { readbox(nt, getserverfilename(box, ""), boxpar); }

std::string boxbrettebene(const std::string& box)
{
  readboxpar(30, box);
  return boxpar->magicbrett;
}

}  // namespace dunrik
