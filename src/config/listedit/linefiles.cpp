/*
 * Text files are read into the shared list e, which other code edits in place and which is then
 * written back. filewidth has to be set before loadfile, since it decides where lines are cut.
 * Saving uses e alone, so the caller must deal with unreadlines first.
 */
#include "config/listedit/linefiles.h"

#include <fstream>

#include "base/fileio.h"
#include "base/resets.h"
#include "base/strings.h"
#include "platform/path.h"

namespace dunrik {

std::vector<std::string> e;
int anzahl = 0;
int filewidth = 255;
std::vector<int> unreadlines;

void loadfile(int typ, const std::string& fn, const std::function<bool(const std::string&)>& readable)
{
  e.clear();
  unreadlines.clear();
  std::ifstream f(dospath(fn), std::ios::binary);
  std::string s;
  int nr = 0;
  while (f && std::getline(f, s)) {
    // Blank lines are counted before they are skipped, so unreadlines holds true file line
    // numbers, not positions in e.
    ++nr;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (trim(s).empty()) continue;
    if (typ == 2 && s[0] == '!') {
      // A comment belongs to the macro line before it.
      if (e.empty() || s.size() > static_cast<std::size_t>(kMacroCommentWidth) + 1) unreadlines.push_back(nr);
      if (e.empty()) continue;
      std::string& last = e.back();
      // Padding to 225 columns makes the comment start at column 226, where savefile splits the
      // line again.
      last.resize(kMacroLineWidth, ' ');
      last += s.substr(1, kMacroCommentWidth);
      continue;
    }
    if (s.size() > static_cast<std::size_t>(filewidth) || (readable && !readable(s))) unreadlines.push_back(nr);
    e.push_back(s.substr(0, static_cast<std::size_t>(filewidth)));
  }
  anzahl = static_cast<int>(e.size());
}

bool savefile(int typ, const std::string& fn)
{
  std::vector<std::string> out;
  if (typ == 1) out = e;
  if (typ == 2)
    for (const std::string& s : e) {
      out.push_back(trimright(s.substr(0, kMacroLineWidth)));
      if (s.size() > static_cast<std::size_t>(kMacroLineWidth)) {
        const std::string comment = trimright(s.substr(kMacroLineWidth));
        if (!comment.empty()) out.push_back("!" + comment);
      }
    }
  return replacelines(fn, out, 0600);
}

void releaseliste()
{
  e.clear();
  unreadlines.clear();
  anzahl = 0;
}

namespace {
// The reset also restores filewidth, which releaseliste leaves alone.
const ResetRegistration registeredreset{"config/listedit/linefiles", [] {
                                          releaseliste();
                                          filewidth = 255;
                                        }};
}  // namespace

}  // namespace dunrik
