/*
 * Supplies the callbacks that the server, group, system and first-server forms hang on their input
 * fields, plus the derivation of file names for servers. Each callback receives the field text by
 * reference, may rewrite it, and reaches sibling fields through the numbers a dialog has stored in
 * the shared formfields record. Checks run while the user tries to leave a field, so a false
 * result normally follows an error box or a sound. Some routines prepare state for later ones:
 * gf_getntyp sets the Fido flag that dw9_testbox reads, and dw9_testbox leaves the accepted name
 * in own_name.
 */
#include "config/lists/fieldchecks.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/filehelpers.h"
#include "app/language.h"
#include "app/listfile.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/boxnettype.h"
#include "msgbase/upcalls.h"
#include "msgformat/addresstext.h"
#include "msgbase/schema.h"
#include "msgformat/nettype.h"
#include "netcall/loginscript.h"
#include "nodelist/nodelistcfg.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/fileselector.h"
#include "ui/mouse.h"
#include "base/resets.h"

namespace dunrik {

// One instance serves every form, so values stored by one dialog are still there when the next one
// runs. A dialog has to set the numbers its own callbacks use, and 0 makes most callbacks skip
// that field.
FormFieldState formfields;

namespace {

// The first letter of the language's yes/no text, with J as the fallback when that text is empty.
char yesletter() { return _jn_.empty() ? 'J' : _jn_[0]; }
bool isyes(const std::string& s) { return !s.empty() && upcase437(s[0]) == upcase437(yesletter()); }

bool isnamechar(char c)
{
  return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The directory of a typed path with its separator, relative names below
// base; the separator is the one the path uses ("\" when it has none).
std::string withsepa(std::string p)
{
  // For example "in/x" becomes "in/x/", while "in" becomes "in\". An empty path stays empty, so it
  // does not turn into the root directory.
  if (!p.empty() && !isdirsepa(p.back())) p += p.find('/') != std::string::npos ? '/' : '\\';
  return p;
}

bool isabsolute(const std::string& p) { return !p.empty() && (isdirsepa(p[0]) || (p.size() > 1 && p[1] == ':')); }

// The Linux form of a directory without its trailing separator, for
// comparing two spellings of one directory.
std::string dirkey(const std::string& dir)
{
  // The size test keeps the root directory "/" from being stripped to an empty string.
  std::string d = dospath(dir);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

// Offers to create a missing directory (question 900); false when the user
// declines or the creation fails (error 906).
// A directory as this system writes it: "/" between its parts, no "." or
// ".." left, a "/" at the end.
std::string systemdir(const std::string& dir)
{
  // The normalisation works on the text alone, so the directory need not exist yet.
  std::string p = std::filesystem::path(shownpath(dir)).lexically_normal().string();
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

// Asks first, then builds the path from the top down; only the final state of the target decides
// between success and error 906.
bool offercreate(const std::string& dir)
{
  if (!readjn(getreps(900, dir), true)) return false;
  // The directory is made with the ones above it that are missing.
  std::error_code ec;
  const std::filesystem::path target(dospath(dir));
  std::filesystem::path made;
  // A path ending in "/" yields an empty last part, which is skipped like a directory that already
  // exists. After a failed step the deeper ones could not succeed either, so the loop stops.
  for (const auto& part : target) {
    made /= part;
    if (part.empty() || std::filesystem::is_directory(made, ec)) continue;
    if (!std::filesystem::create_directory(made, ec)) break;
    // Only directories made here get these permissions, which leave access to the owner alone. A
    // failure is ignored because the directory itself exists.
    std::filesystem::permissions(made, std::filesystem::perms::owner_all, ec);
  }
  if (!std::filesystem::is_directory(target, ec)) {
    rfehler(906);
    return false;
  }
  return true;
}

// The extension an archiver command implies; "?" for none it knows.
void setarcext(std::int32_t fld, const std::string& s, bool upload)
{
  // Compares only the start of the command, so "pkzip -ex" still gives "zip". Packing and
  // unpacking use different program names for arc and zip, hence the upload switch. For "copy" an
  // extension of txt is kept and any other is emptied; an unknown command leaves the field as it
  // was.
  if (fld == 0) return;
  const std::string c = lower437(trim(s));
  const auto is = [&](const char* p) { return c.starts_with(p); };
  std::string ext = "?";
  if (upload ? (is("pkarc") || is("pkpak")) : (is("pkxarc") || is("pkunpak")))
    ext = "arc";
  else if (is("lha"))
    ext = "lzh";
  else if (is(upload ? "pkzip" : "pkunzip"))
    ext = "zip";
  else if (is("arj"))
    ext = "arj";
  else if (is("copy"))
    ext = stricmp(getfield(fld), "txt") ? getfield(fld) : "";
  if (ext != "?") setfield(fld, ext);
}

std::string domainfix(std::string s, bool copynext)
{
  // Net type 30 wants the domain without leading dots or "@"; the others want a dot in front, so
  // "example.org" becomes ".example.org". The copy goes only into a blank next field and so never
  // overwrites something typed there.
  if (trim(s).empty()) return s;
  if (formfields.domainnt == 30) {
    while (!s.empty() && (s[0] == '.' || s[0] == '@')) s.erase(0, 1);
    return s;
  }
  if (s[0] != '.') s = "." + s;
  if (copynext && formfields.bdomainnt && trim(getfield(fieldpos() + 1)).empty()) setfield(fieldpos() + 1, s);
  return s;
}

}  // namespace

void splitfidoadr(const std::string& s, FidoAdr& fa, std::uint16_t defzone)
{
  splitfido(s, fa, defzone);
}

// --- naming ----------------------------------------------------------------------

std::string createserverfilename(DB d, std::uint8_t nt, const std::string& boxname)
{
  // An address such as 2:240/5024 gives "02405024"; the modulo keeps each half at four digits, so
  // net 12345 contributes "2345". Other names are filtered character by character, then cut to
  // eight and put in upper case.
  std::string fn;
  if (ntisfido(nt) || (ntisqwk(nt) && boxname.find_first_of(":\\") != std::string::npos)) {
    FidoAdr fa;
    splitfidoadr(boxname, fa, 0);
    fn = formi(fa.net % 10000, 4) + formi(fa.node % 10000, 4);
  } else {
    for (char c : boxname)
      if (isnamechar(c)) fn += c;
    if (fn.empty()) fn = "box-0001";
    fn = fileuppercase(fn.substr(0, 8));
  }
  if (d != nullptr) {
    // The lookup goes through the table's second index with an upper-cased name, and dbfound
    // reports on the dbseek directly before it. The table's position is therefore not preserved
    // for the caller.
    const auto taken = [&](const std::string& n) {
      dbseek(d, 2, fnupper(n));
      return dbfound();
    };
    // The number replaces the end of the name: if "TESTSERV" is taken, "TESTSE01" is tried, then
    // "TESTSE02" and so on.
    if (taken(fn)) {
      fn = fn.substr(0, 6) + "01";
      for (int i = 2; taken(fn) && i < 100; ++i) fn = fn.substr(0, 6) + formi(i, 2);
    }
  }
  return fn;
}

std::string boxnamechars()
{
  // A leading "!" would ask the form for capitalised words, so it stands
  // last.
  std::string s;
  for (int c = '"'; c <= '~'; ++c)
    if (c != '@') s += static_cast<char>(c);
  return s + "!\x8E\x99\x9A";
}

// Net types without an entry of their own fall back to "SYSOP".
std::string defaultmaps(std::uint8_t nt)
{
  switch (nt) {
    case 0:
    case 2: return "MAPS";
    case 3: return "MAF";
    case 4:
    case 11: return "SYSTEM";
    case 20: return "MAUS";
    case 30: return "Areafix";
    case 31: return "DOVEK";
    case 40:
    case 41: return "changesys";
    default: return "SYSOP";
  }
}

// --- validity checks -------------------------------------------------------------

bool zidtest(std::string& s)
{
  // The length is taken untrimmed, so blanks count towards the four characters.
  if (s.size() == 4) return true;
  rfehler(903);
  return false;
}

bool validfile(std::string& s)
{
  if (s.empty() || validfilename(s)) return true;
  rfehler(904);
  return false;
}

// Blank text is accepted. Otherwise the field is rewritten to the full normalised path before the
// checks, so a refused entry shows what it was resolved to. Because ".." is already resolved,
// "in/.." is recognised as the program directory and refused with error 905.
bool testfidodir(std::string& s)
{
  if (trim(s).empty()) return true;
  std::string p = withsepa(trim(s));
  if (!isabsolute(p)) p = ownpath + p;
  p = systemdir(p);
  s = p;
  if (dirkey(p) == dirkey(ownpath)) {
    rfehler(905);
    return false;
  }
  if (ispath(p)) return true;
  return offercreate(p);
}

// Splits off the directory, lets testfidodir check or create it, and joins the parts again. A name
// without a directory passes, since testfidodir accepts an empty one; on refusal s stays
// unchanged.
bool testqwkinfiles(std::string& s)
{
  if (trim(s).empty()) return false;
  std::string dir, name, ext;
  fsplit(trim(s), dir, name, ext);
  if (!testfidodir(dir)) return false;
  s = dir + name + ext;
  return true;
}

bool testmbretter(std::string& s)
{
  // stricmp is true for equal texts here, the reverse of the C library convention. While the
  // outgoing buffer exists the old value is put back and any change is refused.
  if (formfields.pp_da && !stricmp(s, boxpar->magicbrett)) {
    s = boxpar->magicbrett;
    rfehler(927);
    return false;
  }
  // An empty text becomes "/" here, which also makes the access to s[0] below valid.
  if (s.empty() || s.back() != '/') s += '/';
  if (s[0] != '/') s = "/" + s;
  return true;
}

// Accepts the whole-number divisors of 115200: 9600 (12 times) and 28800 (4 times) pass, 56000
// leaves a remainder and fails. Rates above 115200 leave 115200 itself as remainder and fail too.
// The limit of nine digits keeps the number within a 32-bit long.
bool testbaud(std::string& s)
{
  const std::string t = trim(s);
  if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const long b = std::strtol(t.c_str(), nullptr, 10);
  return b > 0 && 115200 % b == 0;
}

// Writes the address back in full form without its point, so "2:240/5024.7" becomes "2:240/5024".
// Text that yields neither net nor node is refused with a sound only.
bool testbossnode(std::string& s)
{
  FidoAdr fa;
  if (!trim(s).empty()) splitfidoadr(trim(s), fa, defaultzone);
  if (trim(s).empty() || (fa.net == 0 && fa.node == 0)) {
    errsound();
    return false;
  }
  s = std::to_string(fa.zone) + ":" + std::to_string(fa.net) + "/" + std::to_string(fa.node);
  return true;
}

bool testscript(std::string& s)
{
  if (trim(s).empty()) return true;
  std::string dir, name, ext;
  fsplit(s, dir, name, ext);
  // The extension is added before the file is looked up and stays in the field even when the file
  // is missing.
  if (ext.empty()) s += ".scr";
  if (existf(s)) return true;
  rfehler1(22, fitpath(shownpath(s), 40));
  return false;
}

bool testvertreterbox(std::string& s)
{
  if (trim(s).empty()) return true;
  std::uint8_t nt = 0;
  if (!completeboxname(s, nt)) {
    rfehler(2702);
    return false;
  }
  // The substitute for board messages must have exactly the same net type; for the other
  // substitute field a compatible address format is enough.
  const bool fits = fieldpos() == formfields.amvfield ? nt == formfields.domainnt : ntadrcompatible(nt, formfields.domainnt);
  if (!fits) rfehler(2713);
  return fits;
}

bool testsysname(std::string& s)
{
  if (!trim(s).empty()) return true;
  errsound();
  return false;
}

bool testlogfile(std::string& s)
{
  if (trim(s).empty()) return true;
  // The bare name "logfile" gets an extension in the case of its first letter: "logfile.log" but
  // "LOGFILE.LOG".
  if (stricmp(s, "logfile")) s += s[0] == 'l' ? ".log" : ".LOG";
  // Without a directory of its own the file lies in the log directory; on
  // this system "/" names a directory as well as "\".
  if (s.find_first_of(":\\/") == std::string::npos) s = shownpath(logpath + s);
  if (validfilename(s)) return true;
  rfehler(928);
  return false;
}

// Goes on after a bad name, so each server in the list that is unknown or not Fido gets its own
// error 929.
bool testakaservers(std::string& s)
{
  bool ok = true;
  std::string rest = trim(s);
  while (!rest.empty()) {
    const std::size_t b = rest.find(' ');
    const std::string name = rest.substr(0, b);
    rest = b == std::string::npos ? "" : trim(rest.substr(b));
    if (!ntisfido(ntboxnetztyp(name)) || name.empty()) {
      rfehler1(929, name);
      ok = false;
    }
  }
  return ok;
}

// Only warns: the name is accepted even after error 930. Letters must be upper case, so "a_B"
// reports "a, _". Repeated characters are listed once, and the list ends before it would exceed 40
// characters.
bool testzcpointname(std::string& s)
{
  std::string bad;
  for (char c : s) {
    if (c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) continue;
    const std::string one(1, c);
    if (bad.find(one) != std::string::npos) continue;
    const std::string next = bad.empty() ? one : bad + ", " + one;
    if (next.size() > 40) break;
    bad = next;
  }
  if (!bad.empty()) rfehler1(930, bad);
  return true;
}

// Fido names go through testbossnode as addresses; all others are shortened by the rules of their
// net type. Both ways store the result in own_name.
bool dw9_testbox(std::string& s)
{
  if (trim(s).empty()) {
    rfehler(919);
    return false;
  }
  if (formfields.gf_fido) {
    if (!testbossnode(s)) return false;
    formfields.own_name = s;
    return true;
  }
  std::uint8_t nt = formfields.domainnt;
  // The form has no fixed net type yet, so the type is found by comparing the name in field 1 with
  // the names of all 256 possible numbers. Without a match it stays 0.
  if (ntisany(nt)) {
    nt = 0;
    const std::string name = getfield(1);
    for (int n = 0; n < 256; ++n)
      if (stricmp(ntname(static_cast<std::uint8_t>(n)), name)) {
        nt = static_cast<std::uint8_t>(n);
        break;
      }
  }
  const auto cutdot = [&] {
    const std::size_t p = s.find('.');
    if (p != std::string::npos) s.erase(p);
  };
  if (ntismaus(nt)) {
    // "MAUSKA" becomes "KA", but the bare name "MAUS" is kept because nothing would be left of it.
    if (s.size() > 4 && startswithnocase(s, "MAUS")) s.erase(0, 4);
    cutdot();
    s = s.substr(0, 6);
  } else if (ntisznetz(nt)) {
    if (s.ends_with(".ZER")) s.erase(s.size() - 4);
  } else if (ntiszconnect(nt) || ntisuucp(nt)) {
    cutdot();
  }
  formfields.own_name = s;
  return true;
}

bool notempty2(std::string& s)
{
  if (!trim(s).empty()) return true;
  rfehler(920);
  return false;
}

bool dw9_setclientfqdn(std::string& s)
{
  // The choices are emptied before the address is checked, so a refused address leaves no host
  // name from an earlier one in field 6.
  mclearsel(6);
  if (trim(s).empty()) {
    errsound();
    return false;
  }
  if (!ismailaddress(s)) {
    rfehler(908);
    return false;
  }
  std::string host = s;
  const std::size_t at = host.find('@');
  std::string tail = host.substr(at);
  if (!formfields.dialinmaildomain.empty() && stricmp(tail, formfields.dialinmaildomain)) host.insert(at, ".dialin");
  std::replace(host.begin(), host.end(), '@', '.');
  std::replace(host.begin(), host.end(), '_', '-');
  mappendsel(6, false, host);
  return true;
}

// A text that needed correction is replaced but still refused, so the user sees the new form
// before leaving the field.
bool dw9_fqdntest(std::string& s)
{
  std::string t = mailstring(s, false);
  std::replace(t.begin(), t.end(), '@', '.');
  std::replace(t.begin(), t.end(), '_', '-');
  while (!t.empty() && t[0] == '.') t.erase(0, 1);
  if (t == s) return true;
  s = t;
  errsound();
  return false;
}

bool pppclientpathtest(std::string& s)
{
  if (trim(s).empty()) {
    rfehler(939);
    return false;
  }
  // A refused value stays in the field as it was typed.
  const std::string dir = withsepa(trim(s));
  std::string name = dir;
  if (name.starts_with(".\\") || name.starts_with("./")) name.erase(0, 2);
  name.pop_back();
  // One plain directory below the program directory: no drive, no
  // separator of either kind, no dots but a leading one.
  const bool plain = !name.empty() && name.find_first_of(":\\/") == std::string::npos &&
                     name.find('.', 1) == std::string::npos && name.back() != '.';
  if (!plain) {
    int x = 0, y = 0;
    // The box as wide as its two lines need, in either language.
    const std::string l1 = getres2(10900, 37), l2 = getres2(10900, 38);
    msgbox(static_cast<int>(std::max(l1.size(), l2.size())) + 4, 4, "", x, y);
    mwrt(x + 2, y + 1, l1);
    mwrt(x + 2, y + 2, l2);
    errsound();
    dunrik::wait(curoff);
    closebox();
    return false;
  }
  // The directory is looked up below the program directory, but the field keeps the relative form
  // with its separator, to which pppclienttest can append the program name.
  if (!ispath(ownpath + name) && !offercreate(ownpath + name)) return false;
  s = dir;
  return true;
}

// Reduces the command line to the program, without a start prefix and without arguments, and looks
// for it on disk. s itself is never rewritten, and a missing program only gives error 907 while
// the entry is accepted.
bool pppclienttest(std::string& s)
{
  std::string t = trim(s);
  for (const char* p : {"start /wait ", "start /wai ", "start /wa ", "start /w "})
    if (startswithnocase(t, p)) t.erase(0, std::string(p).size());
  const std::size_t b = t.find(' ');
  if (b != std::string::npos) t.erase(b);
  if (t.empty()) {
    errsound();
    return false;
  }
  std::string dir, name, ext;
  fsplit(t, dir, name, ext);
  // fsplit leaves the separator at the end of the directory, so it is cut off before the
  // comparison. Any directory other than "$CLPATH+" is refused.
  if (!dir.empty() && !stricmp(dir.substr(0, dir.size() - 1), "$CLPATH+")) {
    rfehler1(936, upper437(t));
    return false;
  }
  std::string prog = name + ext;
  if (!dir.empty()) {
    // "$CLPATH+" stands for the client directory of the field before.
    std::string prev = getfield(fieldpos() - 1);
    if (prev.starts_with(".\\")) prev.erase(0, 2);
    prog = prev + prog;
  }
  // The program itself brings a client of its own.
  bool found = dir.empty() && prog == ownprogramname();
  if (!found && !ext.empty()) {
    found = existf(ownpath + prog);
  } else if (!found) {
    // A Linux program has no extension; the plain name counts too.
    for (const char* e : {"", ".exe", ".com", ".BAT"})
      if (!found) found = existf(ownpath + prog + e);
  }
  if (!found) rfehler1(907, upper437(name + ext));
  return true;
}

// --- after leaving ---------------------------------------------------------------

void set_uparcext(std::string& s) { setarcext(formfields.uparcnr, s, true); }
void set_downarcext(std::string& s) { setarcext(formfields.downarcnr, s, false); }

// For net type 20 the extension "TXT" is stored as empty.
void testarcext(std::string& s)
{
  if (formfields.editpnt == 20 && stricmp(s, "TXT")) s.clear();
}

// Completes an address without refusing it: "240/5024.3" becomes "2:240/5024.3", with zone 2
// assumed when none is typed. Unlike testbossnode it keeps the point.
void setfidoadr(std::string& s)
{
  if (trim(s).empty()) return;
  FidoAdr fa;
  splitfidoadr(trim(s), fa, 2);
  s = std::to_string(fa.zone) + ":" + std::to_string(fa.net) + "/" + std::to_string(fa.node);
  if (fa.ispoint) s += "." + std::to_string(fa.point);
}

// Removes blanks around the first "@", so "name @ host" becomes "name@host"; text without "@" is
// left alone.
void ps_setempf(std::string& s)
{
  const std::size_t at = s.find('@');
  if (at == std::string::npos) return;
  s = trim(s.substr(0, at)) + "@" + trim(s.substr(at + 1));
}

// Fills the login name only while it is still empty, so an entry made by hand survives.
void uucp_getloginname(std::string& s)
{
  if (formfields.loginfld != 0 && getfield(formfields.loginfld).empty()) setfield(formfields.loginfld, s);
}

void setdomain(std::string& s) { s = domainfix(s, true); }
void setdomain2(std::string& s) { s = domainfix(s, false); }

// Relabels field 4, a fixed number, so the form using this must keep its password field in that
// place.
void setpasswdfield(std::string& s) { setfieldtext(4, getres2(903, stricmp(s, "UUCP-Fileserver") ? 7 : 6)); }

// Works on the stored fields, not on its argument. Only when the EMSI field starts with N is a
// password longer than eight characters cut to its first eight. An empty EMSI field is read as a
// blank and changes nothing.
void fidotestpasslen(std::string&)
{
  if (formfields.emsifield == 0 || upcase437(getfield(formfields.emsifield).empty() ? ' ' : getfield(formfields.emsifield)[0]) != 'N') return;
  const std::string pw = getfield(formfields.fidopwfld);
  if (pw.size() <= 8) return;
  rfehler(926);
  setfield(formfields.fidopwfld, pw.substr(0, 8));
}

// A result of 0 from runscript means there is nothing to report; otherwise the error log is shown.
// A missing file is passed over silently.
void scripterrors(std::string& s)
{
  if (trim(s).empty() || !existf(s)) return;
  if (runscript(nullptr, nullptr, nullptr, true, s, false, false) == 0) return;
  rfehler(925);
  listfile(logpath + "SCERRORS.LOG", "SCERRORS.LOG", true, false, false, 0);
}

// Adapts the first-server form to the chosen net type. The server name must be the field directly
// after this one, because its label is changed through fieldpos() + 1.
void gf_getntyp(std::string& s)
{
  const auto is = [&](std::uint8_t nt) { return stricmp(s, ntname(nt)); };
  const bool rfc = is(41) || is(50) || is(52) || is(51);
  formfields.gf_fido = is(30);
  const bool uucp = is(40);
  setfieldtext(fieldpos() + 1, getres2(912, rfc ? 13 : 2));
  if (formfields.userfield == 0) return;
  const bool mixed = is(20) || formfields.gf_fido || uucp || rfc;
  set_chml(formfields.userfield, mixed ? "" : ">");
  setfieldtext(formfields.userfield, getres2(912, rfc ? 12 : 3));
}

// --- after each change -------------------------------------------------------------

bool togglesysop(std::string& s)
{
  // The number of fields that depend on the switch in field 1 varies with the net type, so fields
  // 2 to 7 or 2 to 6 follow it.
  const std::int32_t last = ntisznetz(formfields.own_nt) || ntisfido(formfields.own_nt) || ntisqwk(formfields.own_nt) ? 7 : 6;
  for (std::int32_t i = 2; i <= last; ++i) setfieldenable(i, isyes(s));
  return true;
}

// Shows either the telephone field or the address and port fields. Protocols e and t are disabled
// for modem connections, and testuucp leaves them out in the same case.
bool conn_setmode(std::string& s)
{
  const bool modem = stricmp(s, getres2(920, 71));
  for (auto [fld, on] : {std::pair{formfields.conn_telfld, modem}, {formfields.conn_ipfld, !modem}, {formfields.conn_portfld, !modem}}) {
    if (fld == 0) continue;
    setfieldenable(fld, on);
    setfieldnodisp(fld, !on);
  }
  if (formfields.uucp_pefld != 0) {
    setfieldenable(formfields.uucp_pefld, !modem);
    if (formfields.uucp_ptfld != 0) setfieldenable(formfields.uucp_ptfld, !modem);
  }
  return true;
}

bool uucp_setprot(std::string& s)
{
  // Both g variants share one set of parameters, which must stay enabled as long as either is on.
  // The changed field is judged by s, the other one by its stored text.
  const std::int32_t other = fieldpos() == formfields.uucp_pgfld ? formfields.uucp_p_gfld : formfields.uucp_pgfld;
  const bool on = isyes(s) || (other != 0 && isyes(getfield(other)));
  for (std::int32_t f : {formfields.uucp_gwinfld, formfields.uucp_gpktfld, formfields.uucp_gvarfld, formfields.uucp_gforfld})
    if (f != 0) setfieldenable(f, on);
  return true;
}

bool uucp_setsznego(std::string& s)
{
  if (formfields.uucp_maxsizefld != 0) setfieldenable(formfields.uucp_maxsizefld, isyes(s));
  return true;
}

// --- quitting and selection ---------------------------------------------------------

bool testuucp(bool brk, bool modified)
{
  // A cancelled or unchanged form may close without a check. Otherwise at least one protocol
  // switch has to be on.
  if (brk || !modified) return true;
  const bool modem = formfields.conn_modefld != 0 && stricmp(getfield(formfields.conn_modefld), getres2(920, 71));
  for (std::int32_t f = formfields.uup1; f <= formfields.uupl && f != 0; ++f) {
    // A disabled switch can still hold a yes, so e and t must not count as the chosen protocol on
    // a modem line.
    if (modem && (f == formfields.uucp_pefld || f == formfields.uucp_ptfld)) continue;
    if (isyes(getfield(f))) return true;
  }
  rfehler(909);
  return false;
}

// The extension is added for the file box and stripped from the result, so cr.s holds a bare name
// both before and after. On cancel cr.s keeps its old value.
void selschab(customrec& cr)
{
  const std::string chosen = fsbox(screenlines / 2 - 5, "*.DWS", "", cr.s + ".DWS", false, false, false);
  cr.brk = chosen.empty();
  if (cr.brk) return;
  std::string dir, name, ext;
  fsplit(chosen, dir, name, ext);
  cr.s = name;
}

namespace {
const ResetRegistration fieldcheckreset("config/lists/fieldchecks", resetfieldchecks);
}  // namespace

void resetfieldchecks() { formfields = FormFieldState{}; }

}  // namespace dunrik
