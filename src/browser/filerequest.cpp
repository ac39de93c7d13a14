// File request from the text of a Fido message: the words of the marked
// lister lines that look like file names go, with the sender's node, to
// the file request dialog; a request the user wants at once is a crash
// call to that node.
#include <algorithm>
#include <memory>
#include <string_view>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "base/uihooks.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/smallcommands.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "netcall/netcalldriver.h"
#include "nodelist/nodelookup.h"
#include "services/fidofiles.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/screenoutput.h"

namespace dunrik {

std::string fmsgreqnode;

namespace {

const ResetRegistration registeredreset{"browser/filerequest", [] {
  fmsgreqnode.clear();
}};

bool in(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }
bool alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The character classes of the scanner (0xAE and 0xAF are the guillemets
// of code page 437).
bool startchar(char c) { return alnum(c) || in(c, "!$@^"); }
bool sepbefore(char c) { return in(c, " \"(*,:;<>[_{\xAE\xAF"); }
bool resumechar(char c) { return in(c, " \"(*<>[_{\xAE\xAF"); }
bool wordchar(char c) { return alnum(c) || in(c, "!$%*-./?@_"); }
bool sepafter(char c) { return in(c, " \")*,:;<>]_}\xAE\xAF"); }

std::string asciiupper(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool onlyof(const std::string& s, std::string_view set)
{
  return s.find_first_not_of(set) == std::string::npos;
}

// One word taken from the front of s; what it adds to files.
void oneword(std::string& s, bool lmagics, std::string& files)
{
  char v = '\0';
  while (!s.empty() && !startchar(s[0])) {
    v = s[0];
    s.erase(0, 1);
  }
  if (v != '\0' && !sepbefore(v)) {
    // Glued to something else: skip to where a word may start again.
    while (!s.empty() && !resumechar(s[0])) s.erase(0, 1);
    return;
  }
  if (s.empty()) return;
  const bool mark = v == '*' || v == '_';
  std::size_t n = 1;
  while (n < s.size() && wordchar(s[n])) ++n;
  std::string t = s.substr(0, n);
  s.erase(0, n);
  if (!s.empty() && !sepafter(s[0])) return;
  if (mark && (t.back() == '*' || t.back() == '_')) t.pop_back();
  while (!t.empty() && in(t.back(), "!./?")) t.pop_back();
  if (t.size() < 2 || std::count(t.begin(), t.end(), '.') > 1 || t.find("**") != std::string::npos) return;
  if (!lmagics && t.size() < 5) {
    const std::size_t dot = t.find('.');
    if (dot == std::string::npos || dot < 2) return;
  }
  std::string aside;
  if (const std::size_t sl = t.find('/'); sl != std::string::npos) {
    aside = t.substr(sl, 20);
    t.erase(sl);
  }
  std::string u = asciiupper(t);
  static const char* const kWords[] = {"S0",  "DW", "ZMH", "NMH", "V.FC", "VFC", "ISDN", "USR", "FQDN",
                                       "INC", "IMHO", "YMMV", "ORG", "PGP", "FAQ", "OS",  "DOS"};
  if (u.size() < 2 || std::find(std::begin(kWords), std::end(kWords), u) != std::end(kWords)) return;
  if (u.size() == 3 && u.compare(0, 2, "RC") == 0 && u[2] >= '0' && u[2] <= '9') return;
  if (t.size() > 2 && t.find('@', 1) < t.size() - 1) return;  // a mail address
  std::string dir, name, ext;
  fsplit(u, dir, name, ext);
  if (ext == ".DIZ" || name == "FILES" || name == "FILE_ID" || name == "00GLOBAL" || name == "DESCRIPT") return;
  if (t.size() < 8) {
    std::string w = t;
    if (asciiupper(w.substr(0, 3)) == "VOL") w.erase(0, 3);
    if (!w.empty() && in(w[0], "vVxX")) w.erase(0, 1);
    if (onlyof(w, ".0123456789aAbBgG")) return;  // a version or a volume
  }
  std::string w = u;
  if (t.size() < 10) {
    w.erase(0, std::min(w.size(), w.find_first_not_of("0123456789")));
    if (!w.empty() && w[0] == '.') {
      w.erase(0, 1);
      w.erase(0, std::min(w.size(), w.find_first_not_of("0123456789")));
    }
    if (w == "K" || w == "KB" || w == "M" || w == "MB" || w == "B" || w == "BYTES") return;  // a size
  }
  if (onlyof(w, "()+-/0123456789")) return;  // a telephone number or a date
  if (lmagics && t == asciiupper(t)) {
    files += " " + t;
    return;
  }
  u = asciiupper(t);
  const std::size_t dot = u.find('.');
  if (dot == std::string::npos || dot < 1 || dot > 8 || u.size() < 4 || u.size() - dot - 1 > 3) return;
  files += " " + u + aside;
}

// One pass over the lines.
std::string pass(const std::vector<std::string>& lines, bool lmagics)
{
  std::string files;
  for (std::string s : lines) {
    const std::size_t gt = s.find('>');
    if (gt != std::string::npos && gt < 5) s.erase(0, gt + 1);
    while (!s.empty()) oneword(s, lmagics, files);
  }
  return trim(files);
}

}  // namespace

std::string fidorequestwords(const std::vector<std::string>& lines, bool magics)
{
  std::string files = pass(lines, magics);
  if (files.empty() && !magics) files = pass(lines, true);
  return files;
}

void fidomsgrequest(std::string& nnode)
{
  nnode.clear();
  TLister* l = lastlister;
  if (l == nullptr || (!l->fselbar && l->fselcount == 0)) {
    rfehler(438);
    return;
  }
  if (!testnodelist() || !testdefbox()) return;
  const std::string node = fmsgreqnode.substr(0, fmsgreqnode.find('.'));
  std::vector<std::string> lines;
  for (std::string s = l->firstmarked(); s != TLister::endmarker; s = l->nextmarked()) lines.push_back(s);
  const std::string files = fidorequestwords(lines, magics);
  if (files.empty()) {
    rfehler(438);
    return;
  }
  nnode = fidorequest(node, files);
}

void fido_msgrequest()
{
  std::string node;
  fidomsgrequest(node);
  if (node.empty()) return;
  const int32_t rec = dbrecno(mbase);
  std::unique_ptr<SavedScreen> saved;
  sichern(saved);
  showscreen(false);
  netcall(true, node, false, false, true);
  if (rec > 0) dbgo(mbase, rec);
  m2t = false;
  holen(saved);
}

}  // namespace dunrik
