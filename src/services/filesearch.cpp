/*
 * Searches the registered file lists of nodes for entries that hold the wanted terms and turns the
 * lines picked from the result into a file request. fidoseekfile runs the dialog, decides whether
 * the old result can be shown again, and otherwise has searchfilelists write a new one. There
 * Seeker cuts each list into entries and tests them, while SeekWriter puts out the text and
 * remembers a failure. Writing and picking depend on one layout: the node's address follows column
 * 80 of an entry's first line, where seekselection finds it again. The remembered search text ties
 * a later call to the stored result.
 */
#include "services/filesearch.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/listfile.h"
#include "app/upcalls.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "services/fidofiles.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik {

namespace fs = std::filesystem;

namespace {

// Both the width of the input field and the limit for a remembered text.
constexpr std::size_t kTextLength = 40;
constexpr std::size_t kAddressColumn = 80;  // the address follows column 80
constexpr std::size_t kReadBuffer = 16384;

// One valid line of FILELIST.CFG.
struct SeekList {
  std::string adr, name;
};

// The lists come in file order and duplicates stay, so a list registered twice is searched twice.
// "2:240/1 = list.fl" gives the address "2:240/1" and the name "LIST.FL". A file that cannot be
// opened gives no lists.
std::vector<SeekList> seeklists()
{
  std::vector<SeekList> out;
  std::ifstream f(fidofile("FILELIST.CFG"), std::ios::binary);
  std::string raw;
  while (std::getline(f, raw)) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    out.push_back({trim(line.substr(0, eq)), fnupper(trim(line.substr(eq + 1)))});
  }
  return out;
}

// A list name that stays inside the Fido directory.
bool plainname(const std::string& name)
{
  // Separators and the drive colon are refused anywhere in the name, the dot names only as a
  // whole: "A..B" still passes.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

bool anyfilelist()
{
  std::error_code ec;
  // An unreadable directory gives an empty iteration through ec and so counts as having no lists.
  for (const auto& e : fs::directory_iterator(fidofile(""), ec))
    if (fnupper(e.path().extension().string()) == ".FL") return true;
  return false;
}

// The text of a failed write or open of the result (errno err).
std::string writeerrortext(int err)
{
  // Missing permission is passed to ioerror as 5, any other cause as 101.
  return boxes::ioerror(err == EACCES || err == EPERM ? 5 : 101, getres2(2120, 1));
}

// Writes the result lines; after the first failure nothing more is
// written and the search ends.
class SeekWriter {
 public:
  // Both the stream and the progress object are borrowed and must outlive the writer, which
  // neither copies nor closes them.
  SeekWriter(std::FILE* out, const FileSeekProgress& p) : out_(out), p_(p) {}
  bool line(const std::string& s)
  {
    if (failed_) return false;
    // Cleared first, so that fail does not report an error left by an earlier call.
    errno = 0;
    if (std::fwrite(s.data(), 1, s.size(), out_) != s.size() || std::fwrite("\r\n", 1, 2, out_) != 2 ||
        std::ferror(out_) != 0)
      fail();
    return !failed_;
  }
  bool flush()
  {
    // Buffered text may fail only when it is flushed, so failed() is conclusive only after this
    // call.
    if (!failed_ && std::fflush(out_) != 0) fail();
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  void fail()
  {
    // The flag is set before the callback, and line and flush test it on entry, so writeerror is
    // called at most once.
    failed_ = true;
    if (p_.writeerror) p_.writeerror(writeerrortext(errno));
  }
  std::FILE* out_;
  const FileSeekProgress& p_;
  bool failed_ = false;
};

// One search run: the terms, the counters and the abort flag.
class Seeker {
 public:
  Seeker(std::vector<std::string> terms, bool icase, bool whole, SeekWriter& w, const FileSeekProgress& p)
      : terms_(std::move(terms)), icase_(icase), whole_(whole), w_(w), p_(p)
  {
  }

  // An entry is complete only when the next one starts or the list ends, so lines are gathered in
  // entry and handed to block at those two points.
  void list(const SeekList& l)
  {
    if (p_.list) p_.list(l.name);
    nodeinfo ni;
    if (nodelist && nodelist->fopen) getnodeinfo(l.adr, ni, 1);
    const std::string head = l.adr + " (" + (ni.found ? ni.boxname + ", " + ni.standort : std::string("??")) +
                             ", " + l.name + ")";
    w_.line("  " + head);
    w_.line("  " + std::string(head.size(), '\xC4'));
    w_.line("");
    adr_ = l.adr;
    std::ifstream f;
    std::vector<char> buf(kReadBuffer);
    // The buffer is set before open, as a file stream may ignore it later.
    f.rdbuf()->pubsetbuf(buf.data(), static_cast<std::streamsize>(buf.size()));
    f.open(fidofile(l.name), std::ios::binary);
    std::vector<std::string> entry;
    bool inentry = false;
    std::string raw;
    while (!aborted() && std::getline(f, raw)) {
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      // Tabs are expanded before the line is stored, so that the text keeps its columns when the
      // address is placed behind it.
      std::string line = raw.find('\t') == std::string::npos ? raw : expandtabs(raw);
      // Lines in front of the first entry are dropped, because inentry is still false for them.
      if (startsentry(line)) {
        if (inentry) block(entry);
        entry.clear();
        inentry = true;
      }
      // Lines beyond the limit are neither searched nor written; the entry itself goes on until
      // the next start line.
      if (inentry && entry.size() < kSeekEntryLines) entry.push_back(std::move(line));
    }
    // No start line follows the last entry, so it is tested here.
    if (inentry && !aborted()) block(entry);
  }

  bool aborted() const { return abort_ || w_.failed(); }
  int found() const { return found_; }

 private:
  void block(const std::vector<std::string>& entry)
  {
    // An entry that does not match returns here, so escape is polled after written entries.
    if (!terms_.empty() && !testblock(entry, terms_, icase_, whole_)) return;
    if (!terms_.empty()) {
      // The first line is brought to 80 columns so that the address starts at index 80, where
      // seekselection cuts it off. Continuation lines carry no address.
      w_.line(forms(entry[0], static_cast<int>(kAddressColumn)) + adr_);
      for (std::size_t i = 1; i < entry.size(); ++i) w_.line(entry[i]);
      ++found_;
      if (p_.found) p_.found(found_);
    }
    if (p_.escape && p_.escape()) abort_ = true;
  }

  std::vector<std::string> terms_;
  bool icase_, whole_;
  SeekWriter& w_;
  const FileSeekProgress& p_;
  std::string adr_;
  int found_ = 0;
  bool abort_ = false;
};

}  // namespace

std::vector<std::string> initsearchstr(const std::string& text)
{
  std::string rest = text.substr(0, kSeekSplitLength);
  std::vector<std::string> terms;
  // The loop runs at least once, so an empty text still gives one term. "A/&B" gives "A" and "B",
  // "A/&/&B" has an empty term between them, and "A/&" gives just "A", since nothing is left after
  // the separator.
  do {
    const std::size_t p = rest.find(kSeekSeparator);
    if (p == std::string::npos) {
      terms.push_back(rest);
      rest.clear();
    } else {
      terms.push_back(rest.substr(0, p));
      rest.erase(0, p + 2);
    }
  } while (!rest.empty() && terms.size() < kSeekMaxTerms);
  return terms;
}

std::string testseekstr(const std::string& text)
{
  // One separator is removed, not several: "/&/&A" becomes "/&A".
  return text.rfind(kSeekSeparator, 0) == 0 ? text.substr(2) : text;
}

bool finstr(const std::string& term, const std::string& line, std::size_t pos)
{
  // end is the index just behind the occurrence. "NET" at 5 in "FIDO NET" ends at 8, the line's
  // length, and is a word; in "NETMAIL" an 'M' follows at 3. Punctuation does not end a word, so
  // "NET," fails too.
  const std::size_t end = pos + term.size();
  return (pos == 0 || line[pos - 1] == ' ') && (end >= line.size() || line[end] == ' ');
}

std::string expandtabs(const std::string& line)
{
  std::string out;
  out.reserve(line.size() + 16);
  for (char c : line) {
    // The gap depends on the output so far: after "ab" a tab adds 6 blanks, and at column 8 it
    // adds a full 8.
    if (c == '\t')
      out.append(8 - out.size() % 8, ' ');
    else
      out += c;
  }
  return out;
}

bool startsentry(const std::string& line)
{
  if (line.empty()) return false;
  // The cast is needed for the range test: as a signed char, an accented letter would be negative
  // and never start an entry. Empty lines count as continuation.
  const auto c = static_cast<unsigned char>(line[0]);
  return c > ' ' && (c < 0xB0 || c > 0xDF);
}

// The terms may be spread over different lines of the entry, but one term is not found across a
// line break. An empty term makes the whole test fail.
bool testblock(const std::vector<std::string>& entry, const std::vector<std::string>& terms, bool ignorecase,
               bool wholewords)
{
  if (terms.empty()) return false;
  std::vector<std::string> upper;
  if (ignorecase) {
    upper.reserve(entry.size());
    for (const std::string& l : entry) upper.push_back(upper437(l));
  }
  const std::vector<std::string>& lines = ignorecase ? upper : entry;
  for (const std::string& term : terms) {
    if (term.empty()) return false;
    bool found = false;
    for (const std::string& l : lines) {
      // For whole words, the term "NET" in "SUBNET NET" is found at 3, behind a 'B', so this line
      // does not count and the next one is tried.
      const std::size_t p = l.find(term);
      if (p != std::string::npos && (!wholewords || finstr(term, l, p))) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

FileSeekResult searchfilelists(const std::string& text, bool ignorecase, bool wholewords, std::FILE* out,
                               const FileSeekProgress& progress)
{
  // The converted text serves the matching, while the header shows the text as typed.
  const std::string searched = ignorecase ? upper437(text) : text;
  SeekWriter w(out, progress);
  const std::string label = getres2(2120, 9);
  // The 3 stands for the blank and the two quotation marks: a label of 8 and a text of 5
  // characters give a rule of 16.
  const std::string rule = "  " + std::string(searched.size() + label.size() + 3, '\xCD');
  w.line(rule);
  w.line("  " + label + " \"" + text + "\"");
  w.line(rule);
  w.line("");
  Seeker s(initsearchstr(searched), ignorecase, wholewords, w, progress);
  for (const SeekList& l : seeklists()) {
    if (s.aborted()) break;
    // Names that are not plain and lists whose file is missing are skipped without a message, and
    // the search goes on.
    if (!plainname(l.name) || !existf(fidofile(l.name))) continue;
    s.list(l);
  }
  // Must come before the result is filled in, since a late write failure shows up here.
  w.flush();
  FileSeekResult r;
  r.found = s.found();
  r.writefailed = w.failed();
  // A write failure sets aborted as well, so callers can test this one flag to discard the result.
  r.aborted = s.aborted();
  return r;
}

SeekSelection seekselection(const std::vector<std::string>& lines)
{
  SeekSelection sel;
  for (const std::string& l : lines) {
    // Lines of 80 characters or fewer have no address and give an empty node.
    const std::string node = l.size() > kAddressColumn ? l.substr(kAddressColumn) : std::string();
    if (sel.node.empty() && sel.names.empty()) sel.node = node;
    // Names gathered before the foreign line are kept. Two lines of one node starting with
    // "GAME.ZIP" and "TOOL.ARJ" give " GAME.ZIP TOOL.ARJ".
    if (node != sel.node) {
      sel.foreign = true;
      break;
    }
    const std::string name = trim(l.substr(0, 12));
    if (!name.empty()) sel.names += " " + name;
  }
  return sel;
}

std::string fidoseekfile()
{
  if (!existf(fidofile("FILELIST.CFG")) || !anyfilelist()) {
    fehler(getres2(2120, 2));
    return "";
  }
  const std::string before = fidolastseek;
  // The remembered form is two letters, J or N, for ignoring case and whole words, then the text:
  // "JNmodem" ignores case and also finds parts of words.
  bool icase = !before.empty() && before[0] == 'J';
  bool whole = before.size() > 1 && before[1] == 'J';
  std::string text = before.size() > 2 ? before.substr(2) : std::string();
  // A trailing escape character marks an aborted search and is not part of the text.
  if (!text.empty() && text.back() == '\x1b') text.pop_back();
  text = text.substr(0, kTextLength);
  std::int32_t x = 0, y = 0;
  bool brk = false;
  dialog(57, 6, getres2(2120, 3), x, y);
  maddstring(3, 2, getres2(2120, 4), text, static_cast<std::int32_t>(kTextLength),
             static_cast<std::int32_t>(kTextLength), "");
  maddbool(3, 4, getres2(2120, 5), icase);
  maddbool(3, 5, getres2(2120, 11), whole);
  readmask(brk);
  enddialog();
  text = testseekstr(text);
  fidolastseek = std::string(icase ? "J" : "N") + (whole ? "J" : "N") + text;
  if (brk) return "";

  const std::string result = dospathnew(kFileSeekResult);
  // After an aborted search the escape mark makes the two strings differ, so the same input is
  // searched again. A missing result file has the same effect.
  if (fidolastseek != before || !existf(result)) {
    msgbox(30, 6, getres2(2120, 6), x, y);
    wrt(x + 3, y + 2, getres2(2120, 7));
    wrt(x + 3, y + 3, getres2(2120, 8));
    FileSeekProgress p;
    p.list = [&](const std::string& name) {
      attrtxt(col.colmboxhigh);
      wrt(x + 13, y + 2, forms(name, 12));
      attrtxt(col.colmbox);
      screenflush();
    };
    p.found = [&](int n) {
      attrtxt(col.colmboxhigh);
      wrt(x + 13, y + 3, strsn(n, 5));
      attrtxt(col.colmbox);
      screenflush();
    };
    p.escape = [] {
      if (!keypressed()) return false;
      const char c = readkey();
      // Special keys arrive as a zero and a second character; the second is read here so that it
      // is not taken for a key of its own.
      if (c == '\0') readkey();
      return c == '\x1b';
    };
    p.writeerror = [](const std::string& msg) { fehler(msg); };
    // The result is written beside the old one and replaces it when whole.
    const std::string tmp = result + ".tmp";
    FileSeekResult r;
    if (std::FILE* f = std::fopen(tmp.c_str(), "wb")) {
      r = searchfilelists(text, icase, whole, f, p);
      // Closing may still write buffered data and fail. This is reported only if the search has
      // not already shown a write error.
      if (std::fclose(f) != 0 && !r.writefailed) {
        r.writefailed = r.aborted = true;
        fehler(writeerrortext(errno));
      }
    } else {
      fehler(writeerrortext(errno));
      r.aborted = true;
    }
    saveconfig2();
    signal();
    if (r.aborted) {
      ::unlink(tmp.c_str());
      ::unlink(result.c_str());
      // The old result was deleted too, and the mark keeps this text from counting as an unchanged
      // search.
      fidolastseek += '\x1b';
      closebox();
      return "";
    }
    std::error_code ec;
    fs::rename(tmp, result, ec);
    closebox();
    if (ec) {
      ::unlink(tmp.c_str());
      fehler(writeerrortext(ec.value()));
      return "";
    }
  }

  std::vector<std::string> lines;
  {
    const ScreenLayer layer;
    std::unique_ptr<SavedScreen> saved;
    sichern(saved);
    // The sizes are limited to 255 before the cast to a byte, which would otherwise wrap; the
    // lower edge is at least 5.
    TLister list(1, static_cast<std::uint8_t>(std::min(screenwidth, 255)), 4,
                 static_cast<std::uint8_t>(std::max(5, std::min(screenlines - fnkeylines - 1, 255))), 0,
                 "/NS/SB/M/NA/S/NLR/APGD/");
    followlistarea(list);
    try {
      list.readfromfile(result, 0, false);
    } catch (const std::exception&) {
      // What could be read of the result is shown.
    }
    list.FOnTestMark = [](const std::string& line, bool block) { return fstestmark(line, block); };
    list.FOnKeyPressed = [](TLister& l, taste& t) { appbrowser->listext(l, t); };
    // Both globals are changed just for this list and must be put back after show, as other
    // listers use them.
    const std::uint8_t oldmakros = listmakros;
    const bool oldllh = llh;
    listmakros = 0;
    llh = false;
    {
      HelpPage help(83);
      list.show();
    }
    listmakros = oldmakros;
    llh = oldllh;
    // Without marks the selected line alone is taken, and an empty selection requests nothing.
    if (list.fselcount == 0) {
      const std::string sel = list.getselection();
      if (!sel.empty()) lines.push_back(sel);
    } else {
      for (std::string l = list.firstmarked(); l != TLister::endmarker; l = list.nextmarked()) lines.push_back(l);
    }
    holen(saved);
  }
  const SeekSelection sel = seekselection(lines);
  // The message does not end the request: the names of the first node are still used.
  if (sel.foreign) fehler(getres2(2120, 10));
  if (sel.names.empty()) return "";
  keyboard(keycr);
  // trim removes the blank that seekselection puts in front of the first name.
  return fidorequest(sel.node, trim(sel.names));
}

}  // namespace dunrik
