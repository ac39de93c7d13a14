#include "app/runstate.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "msgbase/headerview.h"
#include "msgbase/marks.h"
#include "msgbase/viewstate.h"
#include "platform/path.h"
#include "ui/helpkeys.h"
#include "ui/keyloop.h"
#include "ui/lineedit.h"
#include "ui/maske.h"
#include "ui/nochar.h"
#include "base/resets.h"

namespace dunrik {

namespace {

std::vector<std::string> restokens()
{
  std::vector<std::string> lines;
  const int n = res2anz(222);
  for (int i = 0; i < n; ++i) lines.push_back(getres2(222, i));
  freeres();
  return lines;
}

}  // namespace

RunHooks runhooks{.hilfe = {}, .hilfealt = {}, .dosshell = {}, .kalender = {}, .scsaver = {}, .cfgsave = {},
                  .edittext = {}, .nodelistseek = {}, .screenshot = {}, .notepad = {}, .sethelppage = {},
                  .fidodefaults = {}, .headertokens = Hook<std::vector<std::string>()>(restokens)};

bool disablealtn = false;

void resetrunhooks()
{
  disablealtn = false;
  for (Hook<void()>* h : {&runhooks.hilfe, &runhooks.hilfealt, &runhooks.dosshell, &runhooks.kalender,
                          &runhooks.scsaver, &runhooks.cfgsave, &runhooks.edittext,
                          &runhooks.nodelistseek, &runhooks.screenshot, &runhooks.notepad})
    h->reset();
  runhooks.sethelppage.reset();
  runhooks.fidodefaults.reset();
  runhooks.headertokens.reset();
}

namespace {

// A key-table procedure that calls the hook in force when the key comes.
Proc call(Hook<void()>& h)
{
  return [&h] {
    if (h.installed()) h();
  };
}

}  // namespace

void initvar()
{
  mysection = kOstype == 1 ? "Linux" : kOstype == 2 ? "Win" : kOstype == 3 ? "OS2" : "Dos";
  usenewcfg = kOstype == 1;
  setcolors();
  masksetwrapmode(endonlast);
  masksetarrowspace(true);
  masksetautojump(1);
  maskcheckbuttons();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  iomaus = parmaus;
  mausfx = 8;
  fchar = static_cast<char>(250);
  marked.clear();
  marked.reserve(kMaxMarks);
  aktdispmode = 0;

  // F1 and Alt+F1 reach the help keys of the user interface unless replaced.
  if (!runhooks.hilfe.installed()) runhooks.hilfe.install(hilfe);
  if (!runhooks.hilfealt.installed()) runhooks.hilfealt.install(hilfealt);
  fnproc[0][1] = call(runhooks.hilfe);
  fnproc[3][1] = call(runhooks.hilfealt);
  // A typed character the texts cannot hold is refused aloud.
  nocharproc = [] { rfehler(25); };
  fnproc[0][9] = call(runhooks.dosshell);
  const struct {
    char scan;
    Hook<void()>* hook;
  } altkeys[] = {{0x25, &runhooks.kalender},   {0x78, &runhooks.scsaver},
                 {0x1f, &runhooks.cfgsave},    {0x12, &runhooks.edittext},
                 {0x31, &runhooks.nodelistseek}, {0x17, &runhooks.screenshot},
                 {0x14, &runhooks.notepad}};
  for (size_t i = 0; i < std::size(altkeys); ++i)
    altproc[i + 1] = AltProcEntry{taste{'\0', altkeys[i].scan}, call(*altkeys[i].hook), false};

  shortkeys = 0;
  scsaveadr = call(runhooks.scsaver);
  if (runhooks.sethelppage.installed()) runhooks.sethelppage(1);
  if (runhooks.fidodefaults.installed()) runhooks.fidodefaults(2, defaultfidonet, defaultfidonode);
  kludges = true;
  gakas.clear();
  autocrash.clear();
  orga.clear();
  postadresse.clear();
  telefonnr.clear();
  wwwhomepage.clear();
  fidobin = existf("fido-bin");
  clipboard = true;
}

void setdefaultheader()
{
  std::string s = "EMP KOP DISK ABS OEM OAB WAB ANTW BET ZUSF STW ";
  if (showmsgpath) s += "ROT ";
  if (showmsgid) s += "MID ";
  s += "EDA ";
  if (showmsgsize) s += "LEN ";
  s += "FILE MSTAT PGP ERR PART ---";
  setheader(s);
}

void setheader(std::string_view text)
{
  std::vector<std::string> tokens;
  for (const std::string& line : runhooks.headertokens()) tokens.push_back(line.substr(0, line.find(' ')));
  extraktheader.anz = -1;
  std::string s(text);
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  s += ' ';
  while (!s.empty()) {
    const size_t b = s.find(' ');
    const std::string word = s.substr(0, b);
    s.erase(0, b + 1);
    if (word.empty()) continue;
    // A word of page 222 enters with its item code; the list holds 41
    // entries, further words are ignored.
    const int code = headeritemcode(word);
    if (code >= 0 && std::find(tokens.begin(), tokens.end(), word) != tokens.end() &&
        extraktheader.anz + 1 < static_cast<int32_t>(extraktheader.v.size())) {
      ++extraktheader.anz;
      extraktheader.v[extraktheader.anz] = static_cast<uint8_t>(code);
    }
  }
}

void setaltfkeys()
{
  const FKeyEntry& alt1 = fkeys[kAltGroup][0];
  if (alt1.menue.empty() && alt1.prog.empty())
    fnproc[3][1] = call(runhooks.hilfealt);
  else
    fnproc[3][1] = dummyfn;
  fnproc[3][10] = dummyfn;
}

namespace {

const ResetRegistration registeredreset{"app/runstate", resetrunhooks};

}  // namespace

}  // namespace dunrik
