#include "app/language.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <vector>

#include "app/appscreen.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/extramenu.h"
#include "app/hotkeys.h"
#include "app/startchecks.h"
#include "app/toolkit.h"
#include "app/upcalls.h"
#include "base/appservices.h"
#include "base/calendar.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "msgbase/viewstate.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/terminal.h"
#include "ui/helpkeys.h"
#include "ui/helpview.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "base/resets.h"

namespace dunrik {

std::string keydeffile;
std::string _fehler_;
std::string _hinweis_;
std::string statbrett;
std::string unvbrett;
std::string netbrett;
std::string _jn_;
std::string _wotag_;


namespace {

constexpr long kPreload = 340000;
constexpr int kSmallTerminalText = 31100;
constexpr size_t kMaxLanguages = 20;
constexpr const char* kMask = "tamrix-*.res";

// The month names live here; the calendar's table points at them.
std::array<std::string, 12> monthnames;
// The resource file in use, as the program names it.
std::string activefile;

std::string rspname() { return ownpath + kLanguageChoiceFile; }

// The language files beside the program, in directory order.
std::vector<DosSearchRec> languagefiles() { return dosfind(libdir + kMask, 0); }

// The name the choice file keeps of a language file: the file name alone,
// in upper case. The directory is always the one beside the running
// program, so a moved or removed build leaves the choice intact.
std::string choicename(const std::string& fn)
{
  const size_t slash = fn.find_last_of("/\\");
  return fnupper(fn.substr(slash == std::string::npos ? 0 : slash + 1));
}

// The language file of a code, beside the program.
std::string languagefile(const std::string& code) { return libdir + "tamrix-" + code + ".res"; }

// Writes the remembered choice: one line, through a temporary file.
void wrlf(const std::string& fn)
{
  if (!replacelines(rspname(), {choicename(fn)}, 0644))
    debuglog("dw1", std::string("cannot write ") + kLanguageChoiceFile, 1);
}

// The first lines of a file as text (missing lines empty).
std::array<std::string, 3> headerlines(const std::string& fn)
{
  std::array<std::string, 3> lines;
  TextFile t(fn);
  t.setmaxline(128);
  if (t.reset())
    for (auto& l : lines)
      if (t.eof() || !t.readln(l)) break;
  t.close();
  ioresult();
  return lines;
}

// Opens fn as the resource file; false (and nothing open) when it breaks
// the format, which is checked first, so that a damaged file is refused
// like one of the wrong version instead of ending the program.
bool openlanguagefile(const std::string& fn, std::string& why)
{
  if (resisopen()) closeresource();
  try {
    (void)Resource::fromfile(dospath(fn));
  } catch (const ResourceError& e) {
    why = std::string(": ") + e.what();
    return false;
  }
  openresource(dospath(fn), kPreload);
  activefile = fn;
  return true;
}

bool versionfits() { return getres(6) == kResourceVersion; }

// One line of the hot-key page onto the keys of one view.
void getkeys(const std::string& line, int view)
{
  size_t p = 0;
  for (const HotKeyDef& k : hotkeyline(view)) {
    if (p >= line.size()) return;
    if (line[p] == '^') {
      if (++p >= line.size()) return;
      *k.key = static_cast<char>(static_cast<unsigned char>(line[p]) - 64);
    } else {
      *k.key = line[p];
    }
    p += 2;
  }
}

// Characters that never carry a hot key: blanks and ASCII punctuation.
bool isblankorpunct(char c)
{
  const auto u = static_cast<unsigned char>(c);
  return u < 0x80 && !std::isalnum(u);
}

std::string cut(std::string s, size_t n)
{
  if (s.size() > n) s.resize(n);
  return s;
}

}  // namespace

bool _deutsch()
{
  TextFile t("dw.res");
  std::string line;
  const bool ok = t.reset() && t.readln(line);
  t.close();
  ioresult();
  return ok && fnupper(line) == "TAMRIX-D.RES";
}

std::string languagecode(const std::string& filename)
{
  const size_t slash = filename.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? filename : filename.substr(slash + 1);
  const size_t dash = name.find('-');
  if (dash == std::string::npos) return {};
  const size_t dot = name.find('.', dash + 1);
  return fnlower(name.substr(dash + 1, dot == std::string::npos ? std::string::npos : dot - dash - 1));
}

void loadresource()
{
  col.colmbox = col.colmboxrahmen = 0x70;
  const auto found = languagefiles();
  std::ostream& out = std::cout;
  std::string fn;
  TextFile rsp(rspname());
  if (!rsp.reset()) {
    ioresult();
    std::string code = parlanguage;
    if (code.empty()) {
      code = found.empty() || found[0].name.size() < 8 ? "d" : fnlower(found[0].name.substr(7, 1));
      out << "<D>eutsch / <E>nglish ?  " << code << std::flush;
      for (;;) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(appterminal->key())));
        if (c == 'd' || c == 'e') {
          code = c;
          break;
        }
        // Enter takes the default, whether the terminal sends CR or LF.
        if (c == '\r' || c == '\n') break;
      }
      out << '\n' << std::flush;
    }
    fn = languagefile(code);
    wrlf(fn);
  } else {
    // The remembered choice is a language; its file is the one beside the
    // program (older choice files name a whole path: its file name counts).
    std::string remembered;
    rsp.readln(remembered);
    rsp.close();
    ioresult();
    fn = remembered.empty() ? std::string() : libdir + choicename(remembered);
    if (!parlanguage.empty()) {
      const std::string f = languagefile(parlanguage);
      if (!existf(f))
        out << "language file " << f << " not found\n" << std::flush;
      else
        fn = f;
    }
    if (remembered != choicename(fn)) wrlf(fn);
  }
  languageopt = found.size() > 1;
  if (!existf(fn)) interr(fn + " not found");
  parlanguage = languagecode(fn);
  deutsch = fnlower(headerlines(fn)[2]) == "deutsch";
  std::string why;
  if (!openlanguagefile(fn, why) || !versionfits()) {
    if (existf(rspname())) ::unlink(dospath(rspname()).c_str());
    interr((deutsch ? "falsche Version von " : "wrong version of ") + fn + why);
  }
  getresdata();
  if (parhelp) appterminal->helpscreen();
}

void getresdata()
{
  helpfile = getres(1);
  keydeffile = getres(2);
  _fehler_ = getres2(11, 1);
  _hinweis_ = getres2(11, 2);
  _daylen_ = ival(getres2(11, 3));
  _days_ = getres2(11, 4);
  statbrett = "$/\xaf" + getres2(11, 5);
  unvbrett = "$/\xaf" + getres2(11, 6);
  netbrett = "$/\xaf" + getres2(11, 7);
  _jn_ = getres2(11, 8);
  masklanguage(_jn_);
  _wotag_ = getres2(11, 9);
  for (int i = 0; i < 12; ++i) {
    monthnames[i] = cut(getres2(11, 10 + i), 9);
    monat[i].name = monthnames[i].c_str();
  }
  listhelpstr = cut(getres2(11, 22), 8);
  freeres();
  setterminalsmalltext(getres(kSmallTerminalText));
  if (isres(22)) {
    const std::vector<int> present = openresourcefile()->pagelines(22);
    for (int view = 0; view < kHotKeyViews; ++view)
      if (std::find(present.begin(), present.end(), view + 1) != present.end())
        getkeys(getres2(22, view + 1), view);
    freeres();
  }
}

bool _setlanguage(const std::string& code, const std::string& fn)
{
  rmessage(5);
  parlanguage = fnlower(code);
  deutsch = parlanguage == "d";
  // The help file is opened anew, in the new language, at the next request.
  releasehelp();
  inithlp = false;
  std::string why;
  const bool loaded = openlanguagefile(fn, why);
  if (loaded) {
    getresdata();
    freemenus();
    setmenus();
    freemain();
    appconfigdialogs->readkeydefs();
  }
  closebox();
  if (!loaded) return false;
  showscreen();
  aufbau = true;
  if (!versionfits()) return false;
  wrlf(fn);
  return true;
}

void setlanguage()
{
  std::vector<std::string> files;
  std::string text;
  for (const DosSearchRec& r : languagefiles()) {
    if (files.size() >= kMaxLanguages) break;
    const std::string name = headerlines(libdir + r.name)[2];
    if (name.empty()) continue;
    std::string entry = name;
    const std::string taken = fnupper(text);
    for (size_t i = 0; i < name.size(); ++i)
      if (!isblankorpunct(name[i]) && taken.find(fnupper(std::string("^") + name[i])) == std::string::npos) {
        entry.insert(i, "^");
        break;
      }
    text += (text.empty() ? "" : ",") + entry;
    files.push_back(fnupper(r.name));
  }
  if (files.empty()) {
    fehler("No language files found !?");
    return;
  }
  int pos = 1;
  for (int i = static_cast<int>(files.size()); i >= 2; --i)
    if (fnupper(files[i - 1]) == fnupper("tamrix-" + parlanguage + ".res")) {
      pos = i;
      break;
    }
  const int n = static_cast<int>(files.size());
  const int chosen = appdialogs->minisel(30, (screenlines - n) / 2, "", text, pos);
  if (chosen <= 0 || chosen > n) {
    menurestart = true;
    return;
  }
  const std::string& file = files[chosen - 1];
  const std::string code = languagecode(file);
  if (code == fnlower(parlanguage)) return;
  const std::string oldcode = parlanguage;
  const std::string oldfile = activefile;
  if (!_setlanguage(code, libdir + file)) {
    fehler("wrong version of " + file + "!");
    _setlanguage(oldcode, oldfile);
  }
}

void resetlanguage()
{
  keydeffile.clear();
  _fehler_.clear();
  _hinweis_.clear();
  statbrett.clear();
  unvbrett.clear();
  netbrett.clear();
  _jn_.clear();
  _wotag_.clear();
  activefile.clear();
  resethotkeys();
}

namespace {

const ResetRegistration registeredreset{"app/language", resetlanguage};

}  // namespace

}  // namespace dunrik
