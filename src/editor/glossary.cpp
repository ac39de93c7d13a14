// Text modules: the word at the cursor (or the marked block) is looked up
// in "glossary.cfg" and replaced by the module's text; an unknown word
// opens the list of all modules, from which the file can be edited.
//
// "glossary.cfg": a header line starts with ">" and holds "<"; the key is
// the text between them, compared without regard to case. The module is
// the lines after the header up to the next line starting with ">".
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/boxes.h"
#include "app/extprog.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "editor/edfile.h"
#include "editor/edloop.h"
#include "editor/glossary.h"
#include "editor/parstore.h"
#include "ui/helpstack.h"
#include "ui/keys.h"
#include "ui/lister.h"

namespace dunrik::editor {

namespace {

bool locked = false;  // the file is being edited from the list

std::vector<std::string> filelines(const std::string& text)
{
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

bool isheader(const std::string& line) { return !line.empty() && line[0] == '>' && line.find('<') != std::string::npos; }
bool startsmodule(const std::string& line) { return !line.empty() && line[0] == '>'; }

// The list of modules; the chosen header's start (">" and its key), empty
// when cancelled.
std::string choosemodule(const std::vector<std::string>& lines)
{
  static const std::string kEscLine = " >- ESC -<";
  pushhp(64);
  auto list = listbox(50, 8, "Glossary");
  list->addline(kEscLine);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isheader(lines[i])) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].empty()) ++j;
    if (j >= lines.size() || startsmodule(lines[j])) continue;
    list->addline(" " + forms(lines[i], 15) + "  " + forms(lines[j], 31));
  }
  list->FOnKeyPressed = glossary_ed;
  const bool brk = list->show();
  const std::string sel = brk ? std::string() : list->getselection();
  list.reset();
  closebox();
  pophp();
  if (sel.empty() || sel == kEscLine) return {};
  std::string key = sel.substr(1, 15);
  const std::size_t lt = key.find('<');
  if (lt != std::string::npos) key.resize(lt);
  return key;
}

}  // namespace

std::string glossaryfile() { return fileuppercase("glossary.cfg"); }
std::string glossarytmp() { return basetemppath() + "glossary.tmp"; }

bool scanglossary(const std::string& key)
{
  std::string text;
  if (readfile(glossaryfile(), text) != ReadResult::ok) {
    errsound();
    return false;
  }
  const std::vector<std::string> lines = filelines(text);
  const std::string want = upper437(">" + key + "<");
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size() && at == lines.size(); ++i)
    if (upper437(lines[i].substr(0, want.size())) == want) at = i;
  if (at == lines.size()) {
    const std::string chosen = choosemodule(lines);
    if (chosen.empty()) return false;
    for (std::size_t i = 0; i < lines.size() && at == lines.size(); ++i)
      if (lines[i].compare(0, chosen.size(), chosen) == 0) at = i;
    if (at == lines.size()) return false;
  }
  std::string module;
  for (std::size_t i = at + 1; i < lines.size() && !startsmodule(lines[i]); ++i) {
    if (i > at + 1) module += "\r\n";
    module += lines[i];
  }
  return replacefile(glossarytmp(), module, 0600);
}

void glossary_ed(TLister&, taste& key)
{
  if (key.size() != 1 || (key[0] != 'e' && key[0] != 'E') || locked) return;
  locked = true;
  editfile(glossaryfile(), false, false, false, 0, false);
  locked = false;
  key = keyesc;
  pushkey(taste("\n"));
}

void EdLoop::glossary()
{
  if (!blockshown()) {
    wortmarkieren(true);
    ed.redisplay = true;
  }
  const std::string key = marked2string();
  if (scanglossary(key)) {
    if (blockshown()) {
      placecursor(ed.block[1].pos);
      blockloeschen();
    }
    const std::string tmp = glossarytmp();
    absatzp chain = loadblock(tmp, true, 2, ed.rrand);
    ::unlink(tmp.c_str());
    position endpos;
    insert(chain, endpos);
    if (endpos.absatz) placecursor(endpos, false);
  }
  ed.blockhidden = true;
  ed.redisplay = true;
}

}  // namespace dunrik::editor
