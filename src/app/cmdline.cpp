/*
 * Turns the option texts of a run into global variables and, for a few options, into queued keys
 * or log settings. The argc/argv form of readpar() copies the arguments and calls the vector form,
 * which passes option file lines, then arguments, then parameter file lines one by one to
 * parauswerten(). That function matches the text and stores the value itself or hands it to a
 * helper such as netpar() or par_mailto(). The globals are the shared state, so the order of the
 * sources decides which value stays. The help output is a separate path that ends the process.
 */
#include "app/cmdline.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/upcalls.h"
#include "base/debug.h"
#include "base/fatal.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "database/dberror.h"
#include "dwlib/console.h"
#include "platform/clock.h"
#include "platform/conskey.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "base/resets.h"

namespace dunrik {

bool parhelp;
// Collects bits: each /df: value is ORed in, so /df:1 followed by /df:4 gives 5, and a later
// option cannot clear a bit.
uint8_t pardebflags;
bool partrace;
bool parnojoke;
bool parxx;
// Written by netpar() for /n:, /nr: and /nsp: alike; parrelogin and parnspecial tell the last two
// apart from a plain /n:.
std::string parnetcall;
std::string parnctime;
bool parrelogin;
bool parnspecial;
bool parreorg;
bool partestres = true;
bool parpack;
bool parxpack;
std::string parxpfile;
bool parquiet;
std::string parpuffer;
bool parpufed;
uint8_t partiming;
bool parexit;
std::string parsetuser;
std::string parsendbuf;
char parkey = ' ';
bool parempfbest;
std::string parpass;
std::string parpasswd;
uint8_t parzeilen;
bool parssaver;
std::string parautost;
std::string parav;
std::string parlanguage;
bool parnomem;
bool parnosmart;
bool parlcd;
bool parmenu;
bool parg1, parg2;
bool parnolock;
bool parnobeta;


namespace {

std::string copy(std::string_view s, size_t from, size_t n)
{
  // Positions count from 1, so the value of "/t:50" starts at 4. The cap lets callers pass a whole
  // string size as the count without overflowing the int.
  return copystr(s, static_cast<int>(from), static_cast<int>(std::min<size_t>(n, 100000)));
}

std::string twodigits(long n)
{
  std::string r = std::to_string(n);
  // Pads but never shortens: 7 gives "07", 123 stays "123".
  return r.size() < 2 ? "0" + r : r;
}

// Fields of a new message given by /mailto:, as long as the dialog takes.
constexpr size_t kAddressLen = 79;
constexpr size_t kSubjectLen = 70;
constexpr size_t kCommentLen = 70;

// What a /mailto: value may queue as keys: no control character (nothing
// that the dialog would take as a key of its own), cut to the field.
std::string fieldtext(std::string_view s, size_t maxlen)
{
  std::string r;
  // The unsigned comparison keeps characters from 128 up, such as umlauts, which a signed char
  // would make negative and drop. Filtering comes before the cut, so removed characters do not use
  // up field length.
  for (char c : s)
    if (static_cast<unsigned char>(c) >= ' ' && c != 127) r += c;
  if (r.size() > maxlen) r.resize(maxlen);
  return r;
}

// The explicit length is needed because the text starts with NUL, the lead byte of an extended DOS
// key; built from a plain C string it would be empty.
const std::string kKeyUp("\0\x48", 2);
const std::string kKeyDown("\0\x50", 2);

void par_mailto(std::string_view s)
{
  keyboard("nd");
  const size_t len = s.size();
  size_t i = s.find('\\');
  // 1-based place of the backslash that starts the comment, or one past the end. It therefore also
  // marks where the address or the query stops when there is no comment.
  i = i == std::string_view::npos ? len + 1 : i + 1;
  if (i <= len) keyboard(kKeyUp + fieldtext(s.substr(i), kCommentLen) + kKeyDown);
  const size_t jf = s.find('?');
  const size_t kf = s.find('&');
  size_t j = jf == std::string_view::npos ? 0 : jf + 1;
  size_t k = kf == std::string_view::npos ? 0 : kf + 1;
  // From here k is the place that ends the address: the nearer of "?" and "&", or i when there is
  // no "?". A lone "&" does not end it, because j is then 0 and resets k.
  if (k == 0 || j < k) k = j;
  if (k == 0) k = i;
  // With "/mailto:a@b?subject=Hi" the "?" is at place 12, so 12 - 9 = 3 characters from place 9
  // give "a@b". The guard keeps the unsigned subtraction from wrapping.
  keyboard(fieldtext(copy(s, 9, k > 9 ? k - 9 : 0), kAddressLen) + kKeyDown);
  if (j > 0) {
    const std::string q = copy(s, j + 1, i > j + 1 ? i - j - 1 : 0);
    if (upper437(q.substr(0, 4)) == "SUBJ") {
      // "subject=" has eight characters, so the text starts at place 9 of q. Only a subject
      // standing first after the "?" is found; further "&" parameters are cut off.
      std::string subj = copy(q, 9, q.size());
      const size_t amp = subj.find('&');
      if (amp != std::string::npos) subj.resize(amp);
      keyboard(fieldtext(subj, kSubjectLen));
    }
  }
  parnobeta = true;
}

void userpar(std::string v)
{
  // The colon is looked up before repldp() runs, and stays valid because that swaps one character
  // in place. "10_1:user" becomes "10:1:user", and blanking place 4 gives "10:1 user".
  const size_t p = v.find(':');
  v = repldp(v);
  if (p == std::string::npos) {
    std::cout << "fehlerhafte /user - Option\n";
    return;
  }
  v[p] = ' ';
  parsetuser = v;
}

void parkeys(std::string_view s)
{
  // s is the whole option, so size 4 means "/k:" and exactly one character: "/k:a" sets parkey to
  // 'a'. Any other length puts parkey back to blank, which undoes an earlier single key.
  if (s.size() == 4) {
    parkey = s[3];
    return;
  }
  parkey = ' ';
  if (s.size() > 4) keyboard(appconfigdialogs->getmacro(std::string(s.substr(4))));
}

}  // namespace

std::string repldp(std::string v)
{
  // Lets "_" stand for the colon inside a server number. "2_243" becomes "2:243", and so does the
  // front of "2_243:09:30", because a positive number precedes the "_". In "my_box:09:30" the text
  // before it is not a number, so the name stays as it is.
  const size_t p1 = v.find(':');
  const size_t p2 = v.find('_');
  if (p2 == std::string::npos) return v;
  bool change = p1 == std::string::npos;
  if (!change && p2 < p1) {
    const std::string before = v.substr(0, p2);
    change = !before.empty() && std::all_of(before.begin(), before.end(),
                                             [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
             ival(before) > 0;
  }
  if (change) v[p2] = ':';
  return v;
}

void netpar(std::string v)
{
  // The colon found before the conversion separates server and time. For "2_243:09:30" it is at
  // index 5, so the server is "2:243" and the time "09:30". Written as "2:243", the number would
  // be split at its own colon, hence the "_" form.
  const size_t p0 = v.find(':');
  v = repldp(trim(v));
  if (p0 == std::string::npos) {
    // Without a time part parnctime is left alone, so a time from an earlier option stays in
    // force.
    parnetcall = v;
    return;
  }
  const size_t p = p0 + 1;  // 1-based
  parnetcall = v.substr(0, std::min<size_t>(p - 1, 20));
  parnctime = twodigits(ival(copy(v, p + 1, 2))) + ":" + twodigits(ival(copy(v, p + 4, 2)));
}

void setdebugloglevels(std::string l)
{
  // The log file is opened here only when the DEBUG environment variable is empty, and before the
  // first level is set.
  if (!l.empty() && getenv("DEBUG").empty()) openlogfile(false, "debuglog.txt");
  // Takes "name=level" pairs separated by commas. Each pass removes at least one character, so the
  // loop ends; a rest without "=" stops it. In "a,b=3" the comma comes before the "=", so "a," is
  // dropped and "b=3" is read next.
  while (!l.empty()) {
    const size_t i = l.find('=');
    if (i == std::string::npos) break;
    size_t j = l.find(',');
    if (j == std::string::npos) j = l.size();
    if (j < i) {  // a word without "=": skip it, the next pair still counts
      l.erase(0, j + 1);
      continue;
    }
    setloglevel(l.substr(0, i), static_cast<int>(ival(l.substr(i + 1, j - i - 1))));
    l.erase(0, std::min(j + 1, l.size()));
  }
}

void setzeilen(int n)
{
  // The line counts accepted for /z:; any other number, such as 43, leaves parzeilen unchanged.
  static constexpr int kLines[] = {25, 26, 28, 30, 33, 36, 40, 44, 50};
  if (std::find(std::begin(kLines), std::end(kLines), n) != std::end(kLines))
    parzeilen = static_cast<uint8_t>(n);
}

void parauswerten(std::string_view s)
{
  // Names are compared in lower case, but values are cut from s and keep their case unless a
  // branch converts them. is() wants the whole text, isl() only the beginning; the colon inside
  // the isl() names keeps "/n:" and "/nr:" apart whatever the order of the tests.
  const std::string ls = lower437(s);
  const auto is = [&](std::string_view o) {
    return ls.size() == o.size() + 1 && (ls[0] == '/' || ls[0] == '-') && ls.compare(1, o.size(), o) == 0;
  };
  const auto isl = [&](std::string_view o) {
    return ls.size() >= o.size() + 1 && (ls[0] == '/' || ls[0] == '-') && ls.compare(1, o.size(), o) == 0;
  };
  const auto value = [&](std::string_view o) { return std::string(s.substr(o.size() + 1)); };
  // Numbers beyond the width of their global are ignored.
  const auto byte = [](long v, uint8_t& dst) {
    if (v >= 0 && v <= 255) dst = static_cast<uint8_t>(v);
  };

  if (is("h") || is("?") || is("-help")) parhelp = true;
  else if (is("d")) pardebug = true;
  else if (isl("df:")) {
    const long v = ival(value("df:"));
    if (v >= 0 && v <= 255) pardebflags |= static_cast<uint8_t>(v);
  } else if (isl("dl:")) setdebugloglevels(value("dl:"));
  else if (isl("dlmax")) setdebugloglevels("default=10");
  else if (is("dd")) parddebug = true;
  else if (is("trace")) partrace = true;
  else if (is("j")) parnojoke = true;
  else if (isl("n:")) netpar(upper437(value("n:")));
  else if (isl("nr:")) {
    netpar(upper437(value("nr:")));
    parrelogin = true;
  } else if (isl("nsp:")) {
    netpar(upper437(value("nsp:")));
    parnspecial = true;
  } else if (is("r")) parreorg = true;
  else if (is("rp")) partestres = false;
  else if (is("pack")) parpack = true;
  else if (isl("xpack:")) {
    parxpack = true;
    parxpfile = upper437(copy(s, 8, 8));
  } else if (is("xpack")) parxpack = true;
  else if (is("q")) parquiet = true;
  else if (is("maus")) parmaus = true;
  else if (isl("ip:")) parpuffer = upper437(copy(s, 5, 70));
  else if (isl("ipe:")) {
    parpuffer = upper437(copy(s, 6, 70));
    parpufed = true;
  } else if (is("g")) pargelesen = true;
  else if (isl("ips:")) parsendbuf = upper437(value("ips:"));
  else if (isl("t:")) byte(ival(copy(s, 4, 2)), partiming);
  else if (is("x")) parexit = true;
  else if (is("xx")) parxx = true;
  else if (isl("user:")) userpar(value("user:"));
  else if (isl("k:")) parkeys(s);
  else if (is("eb")) parempfbest = true;
  else if (is("pa")) parpass = "*";
  else if (isl("pa:")) parpass = value("pa:");
  else if (isl("pw:")) parpasswd = value("pw:");
  else if (isl("z:")) setzeilen(static_cast<int>(ival(value("z:"))));
  else if (is("ss")) parssaver = true;
  else if (isl("av:")) parav = value("av:");
  else if (isl("autostart:")) parautost = value("autostart:");
  else if (isl("l:")) parlanguage = lower437(value("l:"));
  else if (is("nomem")) parnomem = true;
  else if (is("sd")) parnosmart = true;
  else if (is("lcd")) parlcd = true;
  else if (is("menu")) parmenu = true;
  else if (is("g1")) parg1 = true;
  else if (is("g2")) parg2 = true;
  else if (is("nb")) parnobeta = true;
  else if (isl("mailto:")) par_mailto(s);
  else if (is("nolock")) parnolock = true;
  else {
    // Also reached by a flag option with text added, such as "/qq", and by a line without "/" or
    // "-". Each such text delays the start by half a second.
    std::cout << "unbekannte Option: " << s << '\a' << '\n';
    sleepfor(seconds(0.5));
  }
}

void readparfile(const std::string& fn)
{
  std::ifstream f(dospath(fn), std::ios::binary);
  std::string line;
  while (f && std::getline(f, line)) {
    line = trim(line);
    if (!line.empty()) parauswerten(line);
  }
}

void readpar(const std::vector<std::string>& args)
{
  for (const DosSearchRec& r : dosfind(ownpath + "AUTOEXEC\\*.OPT", faArchive | faReadOnly))
    readparfile(ownpath + "AUTOEXEC\\" + r.name);
  for (const std::string& a : args) parauswerten(a);
  for (const DosSearchRec& r : dosfind("AUTOEXEC\\*.par", faArchive | faReadOnly)) {
    const std::string fn = "AUTOEXEC\\" + r.name;
    readparfile(fn);
    // Erased only after its options have taken effect. If erasing fails, the file stays and would
    // apply again on the next run.
    if (std::remove(dospath(fn).c_str()) != 0)
      std::cout << "Fehler: kann AUTOEXEC/" << r.name << " nicht l\x94schen!\n";
  }
  // These two steps wait until all sources are read, so it does not matter which of them gave /dd
  // or /autostart:.
  if (parddebug) dl = true;
  // Compared as text, which works for four-digit times: "0000-2359" is dropped, "0800-1800" stays.
  // The size test keeps size() - 4 from wrapping on a short value.
  if (parautost.size() >= 4 && parautost.substr(0, 4) <= "0001" &&
      parautost.substr(parautost.size() - 4) >= "2359")
    parautost.clear();
}

void hidepasswords(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i) {
    char* a = argv[i];
    if (!a) continue;
    const std::string l = lower437(std::string_view(a).substr(0, 4));
    // The four-character match guarantees that a + 4 is still inside the string, at worst on its
    // closing NUL. The prefix itself stays readable in argv.
    if (l == "/pw:" || l == "-pw:") std::memset(a + 4, 0, std::strlen(a + 4));
  }
}

void readpar(int argc, char** argv)
{
  std::vector<std::string> args;
  // The arguments are copied into strings of their own, so wiping argv afterwards does not touch
  // the password already stored in parpasswd.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  readpar(args);
  hidepasswords(argc, argv);
}

void helpscreenlines(std::ostream& out, bool pause, int lines, const std::function<void()>& waitkey)
{
  const int n = res2anz(202);
  // The lower limit of 1 prevents a remainder by zero on a screen of three lines or fewer.
  const int every = std::max(1, lines - 3);
  out << '\n';
  for (int i = 1; i <= n; ++i) {
    out << getres2(202, i) << '\n';
    if (pause && (i + 5) % every == 0) {
      out << '\n' << getres(12) << std::flush;
      waitkey();
      // Blanks out the prompt and returns to column one, so the next help line starts on a clean
      // row.
      out << '\r' << std::string(30, ' ') << '\r';
    }
  }
  freeres();
  out << std::flush;
}

void helpscreen()
{
  iomaus = false;
  // Before the screen exists: the console's own key reader, and the text
  // recoded like all console output.
  helpscreenlines(toolout(), !sysoutputredirected(), screenlines, [] { rawconsolekey(); });
  // Has to come before fatalexit(), which does not return.
  closeresource();
  fatalexit(0);  // an orderly end: no error line after the help
}

// partestres starts as true and parkey as a blank, so clearing everything to zero would not do. A
// new option global needs its line here too, or its value leaks from one test into the next.
void resetcmdline()
{
  parhelp = partrace = parnojoke = parxx = false;
  pardebflags = 0;
  parnetcall.clear();
  parnctime.clear();
  parrelogin = parnspecial = parreorg = false;
  partestres = true;
  parpack = parxpack = false;
  parxpfile.clear();
  parquiet = false;
  parpuffer.clear();
  parpufed = pargelesen = false;
  partiming = 0;
  parexit = false;
  parsetuser.clear();
  parsendbuf.clear();
  parkey = ' ';
  parempfbest = false;
  parpass.clear();
  parpasswd.clear();
  parzeilen = 0;
  parssaver = false;
  parautost.clear();
  parav.clear();
  parlanguage.clear();
  parnomem = parnosmart = parlcd = parmenu = parg1 = parg2 = parnolock = parnobeta = false;
  parddebug = pardebug = parmaus = false;
}

namespace {

// Hands the function over during static initialisation, so nothing in this unit has to call it.
const ResetRegistration registeredreset{"app/cmdline", resetcmdline};

}  // namespace

}  // namespace dunrik
