/*
 * Keeps the settings of one server in a text file of key=value lines and moves them to and from a
 * BoxRec. One table, fields(), ties a key to its member and its writing rule; the reader searches
 * it and the writer walks it in order, so a new plain setting needs a single entry there. readbox
 * starts from the defaults for the network type and lets the file override them, which is why a
 * missing file or key does no harm. writebox first looks for lines the reader cannot understand,
 * has them kept, and then replaces the whole file. The shared record behind boxpar is overwritten
 * by each readboxpar call.
 */
#include "app/boxpar.h"
#include "app/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/cfgline.h"
#include "app/files.h"
#include "app/toolkit.h"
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

// The record boxpar points to at the start. Code that needs the values of two servers at once must
// copy it or read into a record of its own.
BoxRec sharedrecord;

// One key of the file and the field it fills.
using Member = std::variant<std::string BoxRec::*, uint8_t BoxRec::*, uint16_t BoxRec::*, int32_t BoxRec::*,
                            bool BoxRec::*, double BoxRec::*>;
// When the writer puts a field's line into the file.
enum class Put {
  always,
  filled,      // a text that is not empty, a flag that is set
  readonly,    // read from older files, never written
  blankline,   // no field: an empty line
  exclusions,  // no field: the "Ausschluss" lines of the used slots
  spool,       // the own spool directory, whatever the field holds
};
struct Field {
  std::string_view key;  // the written key first; alternatives read too, separated by "|"
  Member m;
  Put put = Put::always;
  bool (*when)(const BoxRec&) = nullptr;  // a further condition for writing
};

// Every line of the file, in the writer's order: the reader accepts the
// keys, the writer puts them out.
const std::vector<Field>& fields()
{
  using B = BoxRec;
  constexpr Put filled = Put::filled;
  // Built at the first call and shared from then on. Entries without a field carry an empty member
  // pointer, which must not be applied to a record.
  static const std::vector<Field> table = {
      {"Boxname", &B::boxname}, {"Pointname", &B::pointname}, {"Username", &B::username},
      {"Domain", &B::_domain}, {"FQDN", &B::_fqdn}, {"Passwort", &B::passwort}, {"Telefon", &B::telefon},
      {"ZerbID", &B::zerbid}, {"Upload", &B::uploader}, {"Download", &B::downloader},
      {"Protokolltyp", &B::prototyp}, {"ZMOptions", &B::zmoptions}, {"UpArc", &B::uparcer},
      {"DownArc", &B::downarcer}, {"UnFreeze", &B::unfreezer, filled}, {"UnGZIP", &B::ungzipper, filled},
      {"UnBzip2", &B::unbzipper, filled}, {"UpArcExt", &B::uparcext}, {"DownArcExt", &B::downarcext},
      {"ConnWait", &B::connwait}, {"LoginWait", &B::loginwait}, {"RedialWait", &B::redialwait},
      {"RedialMax", &B::redialmax}, {"ConnectMax", &B::connectmax}, {"PackWait", &B::packwait},
      {"RetryLogin", &B::retrylogin}, {"ConnectTime", &B::conn_time}, {"Waehlbef", &B::owaehlbef, Put::readonly},
      {"ModemInit", &B::modeminit}, {"cpsMin", &B::mincps}, {"Port", &B::bport}, {"Params", &B::params},
      {"Baud", &B::baud}, {"Tarifzone", &B::gebzone}, {"SysopMode", &B::sysopmode},
      {"SysopInfile", &B::sysopinp}, {"SysopOutfile", &B::sysopout}, {"SysopStartprg", &B::sysopstart},
      {"SysopEndprg", &B::sysopend}, {"MagicNET", &B::magicnet}, {"MagicBrett", &B::magicbrett},
      {"LightLogin", &B::lightlogin}, {"OnlinePasswort", &B::o_passwort}, {"Logfile", &B::o_logfile},
      {"NetcallScript", &B::script}, {"OnlineScript", &B::o_script}, {"Ausschluss", {}, Put::exclusions},
      {"Brettmails", &B::brettmails}, {"Eingangsfilter", &B::efilter}, {"Ausgangsfilter", &B::afilter},
      {"SysopNetcall", &B::sysopnetcall}, {"SysopPacken", &B::sysoppack}, {"", {}, Put::blankline},
      {"FidoFakenet", &B::fpointnet}, {"Fido4Dadr", &B::f4d}, {"TosScan", &B::ftosscan},
      {"LocalINTL", &B::localintl}, {"FidoArea+", &B::areaplus}, {"AreaBetreff", &B::areabetreff},
      {"AreaPasswort", &B::areapw}, {"FileScanner", &B::filescanner}, {"FilescanPW", &B::filescanpw},
      {"EMSI", &B::emsienable}, {"GetTime", &B::gettime}, {"AdditionalServers", &B::additionalservers, filled},
      {"SendTrx", &B::sendtrx, filled}, {"NotSEmpty", &B::notsempty, filled}, {"PacketPW", &B::packetpw, filled},
      {"ExtFidoFNames", &B::extpfiles, filled}, {"LoginName", &B::loginname, filled},
      {"MaxFileSize", &B::maxfsize, Put::always, [](const B& b) { return b.maxfsize > 0; }},
      {"BrettmanagerTyp", &B::bmtyp}, {"BrettmanagerDomain", &B::bmdomain}, {"Sysfile", &B::chsysbetr, filled},
      {"7e1Login", &B::uucp7e1}, {"JanusPlus", &B::janusplus, filled}, {"DelQWK", &B::delqwk},
      {"UUCPname", &B::uucpname, filled},
      {"UU-MaxWinSize", &B::maxwinsize, Put::always, [](const B& b) { return b.maxwinsize != 7; }},
      {"UU-MaxPacketSize", &B::maxpacketsize, Put::always, [](const B& b) { return b.maxpacketsize != 1024; }},
      {"UU-VarPacketSize", &B::varpacketsize}, {"UU-ForcePacketSize", &B::forcepacketsize},
      {"UU-SizeNegotiation", &B::sizenego}, {"UU-SMTP", &B::uusmtp, filled}, {"UU-protocols", &B::uuprotos, filled},
      {"ReplaceOwn", &B::replaceown}, {"ReplaceDupes|DupeKiller", &B::replacedupes},
      {"Netcall-Mode", &B::conn_mode}, {"IP-Host", &B::conn_ip, filled},
      {"IP-Port", &B::conn_port, Put::always, [](const B& b) { return b.conn_port >= -1; }},
      {"NNTP-Host", &B::nntp_ip, filled},
      {"NNTP-Port", &B::nntp_port, Put::always, [](const B& b) { return b.nntp_port != -1; }},
      {"NNTP-ID", &B::nntp_id, filled}, {"NNTP-Password", &B::nntp_pwd, filled},
      {"NNTP-InitialNewsCount", &B::nntp_initialnewscount}, {"NNTP-MaxNews", &B::nntp_maxnews},
      {"POP3-IP", &B::pop3_ip}, {"POP3-ID", &B::pop3_id, filled}, {"POP3-Password", &B::pop3_pwd, filled},
      {"POP3Clear", &B::pop3_clear}, {"POP3APOP", &B::pop3_apop}, {"POP3OnlyNew", &B::pop3_onlynew},
      {"POP3ForceOneArea", &B::pop3_forceonearea}, {"POP3-Port", &B::pop3_port},
      {"POP3-MaxMailSize", &B::pop3_maxmailsize}, {"SMTP-IP", &B::smtp_ip}, {"SMTP-ID", &B::smtp_id, filled},
      {"SMTP-Password", &B::smtp_pwd, filled}, {"SMTP-Port", &B::smtp_port},
      {"SMTP-SecureLoginMandatory", &B::smtp_secureloginmandatory}, {"SmtpAfterPOP", &B::smtpafterpop},
      {"IMAP-IP", &B::imap_ip}, {"IMAP-ID", &B::imap_id}, {"IMAP-Password", &B::imap_pwd},
      {"IMAPClear", &B::imap_clear}, {"IMAPOnlyNew", &B::imap_onlynew},
      {"IMAPForceOneArea", &B::imap_forceonearea}, {"IMAP-Port", &B::imap_port},
      {"Connection", &B::connection},
      {"Letzte Verbindung", &B::lastcall, Put::always, [](const B& b) { return b.lastcall != 0; }},
      {"Client-Path", &B::clientpath}, {"Client-Exec", &B::clientexec},
      {"Client-AddServers", &B::clientaddservers}, {"Client-DialUp", &B::clientdialup},
      {"Client-Phone", &B::clientphone}, {"Client-Login", &B::clientlogin}, {"Client-Password", &B::clientpass},
      {"Client-AskIfConnect", &B::clientaskifconnect}, {"Client-AskIfDisconnect", &B::clientaskifdisconnect},
      {"Client-KeepConnectStatus", &B::clientkeepconnectstatus}, {"Client-Spool", &B::clientspool, Put::spool},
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

// Guards the reader against the two kinds of entry whose member pointer is null. The writer
// handles both before it reaches valuetext.
bool isfield(const Field& f) { return f.put != Put::blankline && f.put != Put::exclusions; }

// Keys of older files that are read and dropped; the type decides whether
// the value is accepted, as for a field.
struct Ignored {
  std::string_view key;
  std::variant<uint8_t, uint16_t, double, std::string> type;
};
// The values merely select a type for checking. A line like GebuehrNormal=abc is still reported as
// invalid, although a good value would be dropped.
const Ignored kIgnored[] = {
    {"Netztyp", uint8_t{}},         {"GebuehrNormal", double{}}, {"GebuehrBillig", double{}},
    {"GebuehrProEinheit", uint16_t{}}, {"Waehrung", std::string{}}, {"AreaListe", std::string{}},
};

bool parsereal(std::string_view v, double& out)
{
  std::string t = trim(v);
  if (t.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not reset it on success, so an older ERANGE would
  // otherwise reject a good number.
  errno = 0;
  double d = std::strtod(t.c_str(), &end);
  // The whole text must have been used: "1.5x" fails, and so does "1e999", which is out of range.
  // out keeps its value on failure.
  if (end != t.c_str() + t.size() || errno == ERANGE) return false;
  out = d;
  return true;
}

template <class T>
bool getnumber(std::string_view value, T& var)
{
  int64_t n = 0;
  // The limits follow from the field's type, so one template serves the 8, 16 and 32 bit fields.
  // The number arrives in 64 bits and is narrowed after it has been accepted.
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
    // Taken from the line as read, not from the upper-cased one, and without trimming: blanks
    // around a value and the case of a password survive.
    var = s.substr(eq + 1);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    // The first character after "=" decides, so "Ja", "j" and "J" all set the flag. An empty value
    // gives the zero character and is refused, as is a value that starts with a blank.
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
  // eq is found in the upper-cased copy but used as an index into s as well, so fnupper must keep
  // the length of the line.
  const std::string su = fnupper(s);
  std::size_t eq = su.find('=');
  if (eq == std::string::npos) return false;
  // Handled before the table because one entry there stands for several numbered lines. A number
  // outside 1 to 4 falls through, matches no field and makes the line invalid.
  if (su.compare(0, 10, "AUSSCHLUSS") == 0 && s.size() > 10 && s[10] >= '1' && s[10] <= '4') {
    auto& slot = b.exclude[static_cast<std::size_t>(s[10] - '1')];
    // copystr counts from 1. In "Ausschluss1=04:00-06:00" eq is 11, so the start is read from
    // position 13 and the end from position 19, behind the hyphen.
    slot[0] = copystr(s, static_cast<int>(eq) + 2, 5);
    slot[1] = copystr(s, static_cast<int>(eq) + 8, 5);
    return true;
  }
  std::size_t p;
  for (const Field& f : fields()) {
    if (!isfield(f) || !scomp(su, f.key, p)) continue;
    // visit picks the store that fits the member's type. When the value does not parse the search
    // goes on, and without another match the line counts as invalid, though a numeric field has
    // been set to 0 by then.
    if (std::visit([&](auto m) { return store(b.*m, s, su, eq); }, f.m)) return true;
  }
  for (const Ignored& ig : kIgnored) {
    if (!scomp(su, ig.key, p)) continue;
    // A scratch copy: the value is parsed into it for the check and then thrown away, leaving the
    // constant table untouched.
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
  // Without a "=" there is no telling key from value, so just the length is given.
  if (eq == std::string::npos) return "(" + std::to_string(s.size()) + " characters without \"=\")";
  return s.substr(0, eq) + "=...";
}

std::string realtext(double d)
{
  char buf[40];
  // One digit before the point and 16 after it make 17 significant digits, enough to read back the
  // same double. 150 becomes 1.5000000000000000E+02.
  std::snprintf(buf, sizeof buf, "%.16E", d);
  return buf;
}

// Has no backslash at the end: the writer appends one for the file, and the call that creates the
// directory uses the path as it is.
std::string spooldir(const std::string& dateiname) { return ownpath + "SPOOL\\" + dateiname; }

// A field's value as the file writes it; empty when Put::filled leaves
// the line out.
std::optional<std::string> valuetext(const Field& f, const BoxRec& b)
{
  // The lambda is compiled once for each member type in the variant; m is the member pointer the
  // entry holds. Put::filled has an effect on texts and flags, while numbers are left out by means
  // of a when condition.
  return std::visit(
      [&](auto m) -> std::optional<std::string> {
        const auto& v = b.*m;
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (f.put == Put::filled && v.empty()) return std::nullopt;
          return v;
        } else if constexpr (std::is_same_v<T, bool>) {
          if (f.put == Put::filled && !v) return std::nullopt;
          return v ? "J" : "N";
        } else if constexpr (std::is_same_v<T, double>) {
          return realtext(v);
        } else {
          // The 8 bit fields are promoted to int here and so appear as digits, not as a character.
          return std::to_string(v);
        }
      },
      f.m);
}

std::string boxfiletext(const std::string& dateiname, const BoxRec& b)
{
  std::string out;
  auto line = [&](std::string_view key, const std::string& v) {
    out.append(key);
    out += '=';
    out += v;
    out += "\r\n";
  };
  for (const Field& f : fields()) {
    // Both tests come before the value is looked at. A key that is merely read from older files
    // thus disappears the next time the file is written.
    if (f.put == Put::readonly || (f.when && !f.when(b))) continue;
    // Keeps the first name of a key with alternatives: "ReplaceDupes|DupeKiller" is written as
    // ReplaceDupes. Without a "|" find returns npos and substr takes the whole key.
    const std::string_view key = f.key.substr(0, f.key.find('|'));
    if (f.put == Put::blankline) {
      out += "\r\n";
    } else if (f.put == Put::exclusions) {
      // A slot is in use when its first half differs from kFreeSlot. The line carries the slot's
      // own number, so if slot 3 alone is used the file has just Ausschluss3 and the reader puts
      // it back into the same place.
      for (std::size_t i = 0; i < b.exclude.size(); ++i)
        if (b.exclude[i][0] != kFreeSlot)
          line(std::string(key) + std::to_string(i + 1), b.exclude[i][0] + "-" + b.exclude[i][1]);
    } else if (f.put == Put::spool) {
      // Derived from the file name, not from clientspool, so a record saved under another name
      // points to the directory of that name.
      line(key, spooldir(dateiname) + "\\");
    } else if (const std::optional<std::string> v = valuetext(f, b)) {
      line(key, *v);
    }
  }
  return out;
}

}  // namespace

BoxPtr boxpar = &sharedrecord;

// Changes just the fields in which a network type departs from the general defaults, so it has to
// run after they are set. An unlisted number changes nothing.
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
      // Takes what boxname holds at this moment. Within defaultboxpar that is the initial value of
      // a fresh record, since the file has not been read yet.
      b.pointname = b.boxname;
      // Fills the first slot and explicitly frees the others, so that the result does not depend
      // on what the slots held before.
      b.exclude[0] = {"04:00", "06:00"};
      for (std::size_t i = 1; i < b.exclude.size(); ++i) b.exclude[i] = {kFreeSlot, kFreeSlot};
      b.magicbrett = "/MAUS/";
      break;
    case 30:
      b.magicbrett = "/FIDO/";
      break;
    case 41:
      // The client that comes with the program, unless one is chosen.
      if (b.clientexec.empty()) b.clientexec = ownclientcommand();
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
  // Starts from a fresh record, so nothing of the server read before shows through. Fields not
  // named below keep the initial value that BoxRec gives them.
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
  // Both halves are set to the mark for a free slot; otherwise the writer would take the slots for
  // used ones and put out Ausschluss lines.
  for (auto& slot : b.exclude) slot = {kFreeSlot, kFreeSlot};
  b.fpointnet = 20000;
  b.f4d = b.ftosscan = b.areabetreff = true;
  b.filescanner = "FileScan";
  b.emsienable = b.localintl = b.brettmails = true;
  // This value and the 1024 below are repeated in the when conditions of fields(), which leave the
  // line out when the field equals the default. Change them together, or an omitted line would be
  // read back as a different number.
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
  // Comes before the check of the packers, because it may replace their commands and the new ones
  // have to be checked as well.
  nt_bpar(nt, b);
  // The packer defaults name programs of this system: one missing here
  // gives way to its counterpart, or to none.
  const auto ours = [](std::string& cmd, const char* instead) {
    // An empty command stays empty and one whose program exists stays as it is. Otherwise the
    // substitute is taken if its program exists, and failing that the command is cleared.
    if (cmd.empty() || executableexists(cmd)) return;
    cmd = instead != nullptr && executableexists(instead) ? instead : "";
  };
  // Without pkzip but with zip the command becomes "zip -j $UPFILE $PUFFER". A command set by
  // nt_bpar, such as lharc, has no substitute and becomes empty if its program is missing.
  ours(b.uparcer, b.uparcer.starts_with("pkzip ") ? "zip -j $UPFILE $PUFFER" : nullptr);
  ours(b.downarcer, b.downarcer.starts_with("pkunzip ") ? "unzip -o $DOWNFILE" : nullptr);
  ours(b.unfreezer, nullptr);
  ours(b.ungzipper, nullptr);
  ours(b.unbzipper, nullptr);
}

std::string ownprogramname()
{
  const std::size_t slash = tamrixexepath.find_last_of('/');
  // "/usr/bin/abc" gives "abc", and a path without a slash is taken whole. An empty result, from
  // an empty path or one ending in a slash, falls back to the fixed name.
  const std::string name = slash == std::string::npos ? tamrixexepath : tamrixexepath.substr(slash + 1);
  return name.empty() ? "dunrik" : name;
}

std::string ownclientcommand() { return ownprogramname() + " Client $CONFIG"; }

std::string boxparfilename(const std::string& dateiname)
{
  // The name and its extension go through fileuppercase together, while ownpath is left as it is.
  return ownpath + fileuppercase(dateiname + ".BFG");
}

void readbox(uint8_t nt, const std::string& dateiname, BoxPtr bp)
{
  // Runs even when no file name is given, so bp holds usable settings on every way out of this
  // function.
  defaultboxpar(nt, bp);
  if (dateiname.empty()) return;
  TextFile t(boxparfilename(dateiname));
  if (!t.reset()) {
    // Clears the pending error of the failed open, which a later check would otherwise report.
    ioresult();  // a missing file leaves the defaults
    return;
  }
  std::string s;
  while (t.readln(s)) {
    // The writer ends its lines with CR LF. A CR left behind would become part of text values.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.empty() || s[0] == '#') continue;
    if (!readline(*bp, s)) debuglog("dw9bp", "Invalid server config line: " + invalidlinetext(s), 2);
  }
  t.close();
  ioresult();

  // An old file of the default server still names the dial command, which
  // now belongs to the modem settings of the serial ports.
  if (stricmp(bp->boxname, defaultbox) && !bp->owaehlbef.empty()) {
    // The command goes to all four ports, and the configuration is saved before the server file is
    // rewritten, so the command is not lost if the program stops in between.
    for (std::size_t i = 0; i < 4; ++i) comn[i].mdial = bp->owaehlbef;
    saveconfig();
    bp->owaehlbef.clear();
    // The writer leaves Waehlbef out, so the next read finds the field empty and the move happens
    // just once. The file has been closed above, before it is replaced.
    writebox(dateiname, bp);
  }
}

namespace {

// The lines of a server file that readbox passes over as unreadable.
std::vector<int> unreadboxlines(const std::string& path)
{
  std::vector<int> nrs;
  std::ifstream f(path, std::ios::binary);
  std::string s;
  // Lines are tried out on a record of its own, so the settings about to be written are not
  // touched.
  BoxRec scratch;
  // Blank lines and comments are counted too, so the numbers match the lines of the file as an
  // editor shows them. A missing file yields no line and hence an empty list. The rules for
  // skipping must stay the same as in readbox.
  for (int nr = 1; std::getline(f, s); ++nr) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (!s.empty() && s[0] != '#' && !readline(scratch, s)) nrs.push_back(nr);
  }
  return nrs;
}

}  // namespace

bool writebox(const std::string& dateiname, BoxPtr bp)
{
  const std::string path = dospath(boxparfilename(dateiname));
  // Lines this program cannot read are not written again: the old file is
  // kept beside the new one, and the user is told which lines they were.
  const std::vector<int> unread = unreadboxlines(path);
  // If the unread lines cannot be kept the function gives up here, with the old file still in
  // place.
  if (!keepunreadlines(boxparfilename(dateiname), unread)) return false;
  tellunreadlines(boxparfilename(dateiname), unread);
  // The complete text is built in memory first and handed over in one piece. Mode 0600 limits the
  // file to its owner, since it contains passwords.
  if (!replacefile(path, boxfiletext(dateiname, *bp), 0600)) {
    rfehler(902);
    return false;
  }
  // The client's spool directory; a failure is of no concern here.
  createmultipledirectories(ownpath + "SPOOL;" + spooldir(dateiname));
  return true;
}

// Replaces the contents of the shared record. If no file name is found for box and the name comes
// back empty, the record holds the defaults for nt.
void readboxpar(uint8_t nt, const std::string& box) { readbox(nt, getserverfilename(box, ""), boxpar); }

std::string boxbrettebene(const std::string& box)
{
  // Reads the whole server file into the shared record for this one value, so boxpar describes
  // this server afterwards. Type 30 supplies "/FIDO/" when the file has no MagicBrett line.
  readboxpar(30, box);
  return boxpar->magicbrett;
}

}  // namespace dunrik
