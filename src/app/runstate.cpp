/*
 * Puts key tables, form options and user texts into their start state, turns a line of header
 * words into the item codes of extraktheader, and words the note about refused characters.
 * initvar() installs a callback that calls refusedcharnote(), which gathers codes in a file-local
 * list until the pause counter moves. setdefaultheader() composes a word list from the show flags
 * and hands it to setheader(), which checks it against page 222. initvar() puts hilfealt on
 * Alt+F1, so setaltfkeys() must run after it to have effect.
 */
#include "app/runstate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/extprog.h"
#include "app/upcalls.h"
#include "msgbase/headerview.h"
#include "msgbase/marks.h"
#include "msgbase/upcalls.h"
#include "msgbase/viewstate.h"
#include "base/numfmt.h"
#include "platform/keys_console.h"
#include "platform/path.h"
#include "ui/helpkeys.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/lineedit.h"
#include "ui/maske.h"
#include "ui/nochar.h"
#include "base/resets.h"

namespace dunrik {

namespace {

// Copies the lines before freeres(), so the result does not depend on the page staying loaded.
std::vector<std::string> restokens()
{
  std::vector<std::string> lines;
  const int n = res2anz(222);
  for (int i = 0; i < n; ++i) lines.push_back(getres2(222, i));
  freeres();
  return lines;
}

}  // namespace

bool disablealtn = false;

namespace {

// The characters refused since the user last paused (a paste refuses each
// of its own).
std::vector<std::string> refusedcodes;
std::uint32_t refusedpauses = 0;  // keypauses() at the last refusal

}  // namespace

std::string refusedcharnote(std::size_t width)
{
  if (keypauses() != refusedpauses) refusedcodes.clear();
  refusedpauses = keypauses();
  refusedcodes.push_back("U+" + hex(static_cast<std::int32_t>(consrefusedchar()), 4));
  // The latest that fit, "..." for those left out before them.
  for (std::size_t first = 0;; ++first) {
    // With U+0416, U+0417 and U+0418 refused, the rounds try "U+0416 U+0417 U+0418", then "...
    // U+0417 U+0418", then "... U+0418".
    std::string codes = first > 0 ? "..." : "";
    for (std::size_t i = first; i < refusedcodes.size(); ++i) codes += (codes.empty() ? "" : " ") + refusedcodes[i];
    const std::string note = reps(getres(3500), codes);
    // The last round returns its note even when wider than width, so the loop ends and the newest
    // code is always named.
    if (note.size() <= width || first + 1 >= refusedcodes.size()) return note;
  }
}

void resetrunhooks()
{
  disablealtn = false;
  refusedcodes.clear();
  refusedpauses = 0;
}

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

  // F1 and Alt+F1 reach the help keys of the user interface.
  fnproc[0][1] = hilfe;
  fnproc[3][1] = hilfealt;
  // A typed character the texts cannot hold is refused aloud: a tone and
  // a note on the last row, which takes no key (what is typed next counts).
  nocharproc = [] {
    // The floor of 1 keeps a tiny screenwidth from becoming a huge size_t in the cast; 80 columns
    // give 78.
    errsound();
    lastrownote(refusedcharnote(static_cast<std::size_t>(std::max(screenwidth - 2, 1))));
  };
  fnproc[0][9] = dosshell;
  // The position decides the slot: Alt+K (0x25) goes to altproc[1], Alt+T (0x14) to altproc[7],
  // and altproc[0] is not written.
  const struct {
    char scan;
    Proc proc;
  } altkeys[] = {{0x25, [] { appbrowser->kalender(); }},     {0x78, [] { appbrowser->scsaver(); }},
                 {0x1f, cfgsave},                             {0x12, [] { appeditor->edittext(); }},
                 {0x31, [] { appservices->nodelistseek(); }}, {0x17, [] { appbrowser->screenshot(); }},
                 {0x14, [] { appeditor->notepad(); }}};
  for (size_t i = 0; i < std::size(altkeys); ++i)
    altproc[i + 1] = AltProcEntry{taste{'\0', altkeys[i].scan}, altkeys[i].proc, false};

  shortkeys = 0;
  scsaveadr = [] { appbrowser->scsaver(); };
  hlp(1);
  // Called at once, so mbservices must be in force before initvar() runs; the key lambdas look up
  // their service at the key press.
  mbservices->setfidodefaults(2, static_cast<uint16_t>(defaultfidonet), static_cast<uint16_t>(defaultfidonode));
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
  for (const std::string& line : restokens()) tokens.push_back(line.substr(0, line.find(' ')));
  // anz is the index of the last entry, not a count: -1 is an empty list, 0 means one entry.
  extraktheader.anz = -1;
  std::string s(text);
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // The closing space ends the last word too, so find() in the loop never gives npos. An empty
  // text becomes one empty word and leaves the list empty.
  s += ' ';
  while (!s.empty()) {
    const size_t b = s.find(' ');
    const std::string word = s.substr(0, b);
    s.erase(0, b + 1);
    if (word.empty()) continue;
    // A word of page 222 enters with its item code; the list holds 41
    // entries, further words are ignored.
    const int code = headeritemcode(word);
    // A word must have a code and also stand on the page. One given twice is entered twice.
    if (code >= 0 && std::find(tokens.begin(), tokens.end(), word) != tokens.end() &&
        extraktheader.anz + 1 < static_cast<int32_t>(extraktheader.v.size())) {
      ++extraktheader.anz;
      extraktheader.v[extraktheader.anz] = static_cast<uint8_t>(code);
    }
  }
}

void setaltfkeys()
{
  // fkeys counts keys from 0 and fnproc from 1, so this entry belongs to fnproc[3][1].
  const FKeyEntry& alt1 = fkeys[kAltGroup][0];
  if (alt1.menue.empty() && alt1.prog.empty())
    fnproc[3][1] = hilfealt;
  else
    fnproc[3][1] = dummyfn;
  fnproc[3][10] = dummyfn;
}

namespace {

const ResetRegistration registeredreset{"app/runstate", resetrunhooks};

}  // namespace

}  // namespace dunrik
