// The help viewer: help file, page loading and preparation, drawing, the
// key loop and printing.
#include "ui/helpview.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/debug.h"
#include "base/error.h"
#include "base/printer.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "platform/dosfile.h"
#include "ui/cursor.h"
#include "ui/helpformat.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/mouse.h"
#include "ui/relayout.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

namespace hf = helpformat;

namespace {

// A cross reference: line (1-based, title included), column and length in
// the stored line, the display column, the target page, and where its text
// stands now in the prepared line (0-based).
struct Qvw {
  // readpage starts with pos = col - 1 and xout = col. prepareline then moves them apart, because
  // pos counts the << and >> markers in the stored line and xout does not.
  int line = 0, col = 0, len = 0, xout = 0, target = 0, pos = 0;
};

struct IndexEntry {
  std::uint16_t page = 0;
  std::int32_t offset = 0;
};

// A read failed or the file contradicts itself.
struct Damaged : Error {
  // Thrown by readat, readpage and inithelp; inithelp and ihs catch it and call damaged, so it
  // does not leave the viewer.
  Damaged() : Error("help file damaged") {}
};

constexpr int kHistory = 20;
constexpr int kMaxAliases = 8;

// The viewer's single state. inithelp fills the header values and the index, loadpage the tables
// of one page, and viewerloop moves the offset and the history. releasehelp empties file, page and
// history but keeps colours, position and printer strings.
struct HelpState {
  DosFile f;
  bool init = false;
  int wdt = 52, hgh = 16;
  std::uint16_t contents = 0, illp = 0;
  bool noheader = false, tabmode = false, dodecode = false;
  // Strictly ascending by page number, which inithelp checks and findpage relies on.
  std::vector<IndexEntry> pa;
  int x = 1, y = 1;
  bool blocksatz = false, headhigh = false;
  // The page now loaded (after an alias, its target) and its neighbours in the chain; 0 means
  // there is none.
  std::uint16_t ap = 0, last = 0, next = 0;
  std::vector<std::string> z;  // the lines of the current page
  // lines counts all of z, _lines only the text without the title line. Scrolling is measured in
  // _lines.
  int lines = 0, _lines = 0;
  std::vector<Qvw> qvw;
  // How many text lines are scrolled off above the window.
  int _a = 0;
  // The history: page, selected reference and scroll offset under the same index. Entries run from
  // 1 to pstp; slot 0 is not part of it.
  std::array<std::uint16_t, kHistory + 1> pst{};
  std::array<int, kHistory + 1> qst{}, ast{};
  int pstp = 0;
  std::uint8_t normcolor = 7, highcolor = 15, qvwcolor = 15, qvwselcolor = 0x70;
  // Set by sethelpcol; from then on inithelp leaves the colours alone.
  bool colset = false;
  taste printch;
  std::string pinit, pexit;
};

HelpState h;

std::uint16_t word(const std::string& s, std::size_t at)
{
  // The casts to unsigned char keep a byte above 7Fh from being sign-extended into the high half.
  // The bytes 90h 01h give 0190h, that is 400.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::int32_t longint(const std::string& s, std::size_t at)
{
  // Put together unsigned, so that shifting the high word cannot overflow. An offset with its top
  // bit set comes out negative, and readat rejects it.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(word(s, at)) |
                                   static_cast<std::uint32_t>(word(s, at + 2)) << 16);
}

// Returns exactly n bytes or throws, so callers may index the result without checking its length.
// With n = 0 it only seeks, as for a file with no pages.
std::string readat(std::int64_t pos, std::size_t n)
{
  std::string buf(n, '\0');
  if (pos < 0 || !h.f.seek(pos)) throw Damaged{};
  if (n > 0 && h.f.blockread(buf.data(), n) != n) throw Damaged{};
  return buf;
}

void damaged()
{
  // The name is copied first because releasehelp closes the file before the message is shown.
  // releasehelp also clears init, which tells do_help through helpopen to open the file again next
  // time.
  const std::string fn = h.f.name();
  ioresult();
  debuglog("help", "damaged help file " + fn, 1);
  releasehelp();
  fehler(getreps2(736, 1, fn));
}

// The index entry of page nr, searched by halving; -1 when missing.
int findpage(std::uint16_t nr)
{
  // Without this the size minus one would wrap round to a huge index.
  if (h.pa.empty()) return -1;
  std::size_t l = 0, r = h.pa.size() - 1;
  // Stops when l and r are neighbours, so both are tested afterwards. Looking for 5 in 1, 3, 5, 7:
  // l goes from 0 to 1, then to 2, where it is found.
  while (h.pa[l].page != nr && r - l > 1) {
    const std::size_t m = (l + r) / 2;
    if (h.pa[m].page <= nr) l = m;
    else r = m;
  }
  if (h.pa[l].page == nr) return static_cast<int>(l);
  if (h.pa[r].page == nr) return static_cast<int>(r);
  return -1;
}

// With a title, three rows go to the title, the line below it and a blank one. At least one text
// row is left however low the window is.
int rows() { return h.noheader ? h.hgh : std::max(1, h.hgh - 3); }
int textrow0() { return h.noheader ? h.y : h.y + 3; }
int titlelines() { return h.noheader ? 0 : 1; }

// The pseudo-random choice of the blanks justification doubles, seeded
// anew for every line so that a page always looks the same.
struct Rnd {
  std::uint32_t seed;
  std::uint32_t next(std::uint32_t n)
  {
    // The upper half of the 64-bit product scales the seed to 0 up to n - 1. From seed 100 with n
    // = 50 the seed becomes 592679413 and the result is 6.
    seed = seed * 134775813u + 1;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * n) >> 32);
  }
};

// Moves the references that start behind a place where characters were inserted or removed. One
// starting exactly there stays. Position in the string and display column change by the same
// amount.
void shiftrefs(std::vector<Qvw*>& refs, std::size_t after, int by)
{
  for (Qvw* q : refs)
    if (q->pos > static_cast<int>(after)) {
      q->pos += by;
      q->xout += by;
    }
}

// Justification, the "#" rule and the brace escapes of one text line.
void prepareline(std::string& s, std::vector<Qvw*>& refs)
{
  // The target length of the string. Each << stands for a marker pair, four characters that take
  // no room on the screen, so the string may be that much longer. In "<<Note>> see" a reference on
  // "see" has column 10 but display column 6.
  int w = h.wdt;
  for (std::size_t p = s.find("<<"); p != std::string::npos; p = s.find("<<", p + 2)) {
    w += 4;
    for (Qvw* q : refs)
      if (q->pos >= static_cast<int>(p)) q->xout -= 4;
  }
  const std::size_t hash = s.find('#');
  // A # without a backslash before it keeps the line from being justified; with one it is an
  // ordinary character.
  const bool plainhash = hash != std::string::npos && !(hash > 0 && s[hash - 1] == '\\');
  // Short lines stay ragged. The test for a blank is needed because the loop below must find one
  // to double, and the length test also keeps s.back() off an empty line.
  if (h.blocksatz && static_cast<int>(s.size()) > w / 3 && !plainhash && s.find(' ') != std::string::npos) {
    // The character before the first @, or else the last one, decides: after a closing mark such
    // as a full stop the line counts as an end and is not stretched.
    const std::size_t at = s.find('@');
    const char lastc = at != std::string::npos && at > 0 ? s[at - 1] : s.back();
    if (std::string_view("#.?!:").find(lastc) == std::string_view::npos) {
      Rnd rnd{100};
      while (static_cast<int>(s.size()) < w) {
        const std::size_t len = s.size();
        const std::size_t p = len > 2 ? rnd.next(static_cast<std::uint32_t>(len - 2)) : 0;
        // Doubles the first blank at or behind the random place, or the first one in the line if
        // none follows. Each round adds one character, so the loop ends at w.
        std::size_t b = s.find(' ', p);
        if (b == std::string::npos) b = s.find(' ');
        s.insert(b, 1, ' ');
        shiftrefs(refs, b, 1);
      }
    }
  }
  if (hash != std::string::npos) {
    // Searched again because justification may have moved it. Either the backslash goes and the #
    // stays, or the # itself goes; only the first # of a line is treated.
    const std::size_t k = s.find('#');
    const std::size_t del = k > 0 && s[k - 1] == '\\' ? k - 1 : k;
    s.erase(del, 1);
    shiftrefs(refs, del, -1);
  }
  // Replaces a brace escape of exactly three digits by the character with that code: {065} becomes
  // A. Zero, codes above 255 and anything else in braces stay as text. The new character is not
  // examined again.
  for (std::size_t i = 0; i + 4 < s.size(); ++i) {
    if (s[i] != '{' || s[i + 4] != '}') continue;
    int code = 0;
    bool digits = true;
    for (int k = 1; k <= 3; ++k) {
      const char c = s[i + k];
      if (c < '0' || c > '9') digits = false;
      else code = code * 10 + (c - '0');
    }
    if (!digits || code == 0 || code > 255) continue;
    s.replace(i, 5, 1, static_cast<char>(code));
    shiftrefs(refs, i, -4);
  }
}

// Reads page nr (or the default page when it is missing) into the tables.
void readpage(std::uint16_t nr)
{
  // Cleared first, so that a page found under neither number does not keep the lines or neighbours
  // of the page before.
  h.z.clear();
  h.qvw.clear();
  h.last = h.next = 0;
  int idx = findpage(nr);
  const bool missing = idx < 0;
  if (missing) {
    debuglog("help", "Help page missing: " + std::to_string(nr), 2);
    idx = findpage(h.illp);
  }
  if (idx >= 0) {
    const std::int64_t off = h.pa[static_cast<std::size_t>(idx)].offset;
    // Skips the two unused bytes; the seven read here complete the nine-byte record head. They
    // give the size of the variable part, which is read in one piece below.
    const std::string head = readat(off + 2, 7);
    h.last = word(head, 0);
    h.next = word(head, 2);
    const std::size_t size = word(head, 4);
    const std::size_t nq = static_cast<unsigned char>(head[6]);
    if (size > hf::kMaxText) throw Damaged{};
    std::string rest = readat(off + 9, nq * hf::kReference + size);
    for (std::size_t i = 0; i < nq; ++i) {
      const std::size_t at = i * hf::kReference;
      Qvw q;
      q.line = word(rest, at);
      q.col = static_cast<unsigned char>(rest[at + 2]);
      q.len = static_cast<unsigned char>(rest[at + 3]);
      q.target = word(rest, at + 4);
      q.xout = q.col;
      // The file counts columns from 1, the string from 0.
      q.pos = q.col - 1;
      h.qvw.push_back(q);
    }
    char* text = rest.data() + nq * hf::kReference;
    // Only the text is scrambled, not the reference table before it, and the key starts anew at
    // the first byte of the text.
    if (h.dodecode) hf::descramble(text, size);
    std::string cur;
    for (std::size_t i = 0; i < size; ++i) {
      const char c = text[i];
      // Only an end mark stores a line. Lines beyond kMaxLines are dropped, but the loop still
      // runs through the rest of the text.
      if (c == hf::kLineEnd) {
        if (h.z.size() < hf::kMaxLines) h.z.push_back(cur);
        cur.clear();
      } else if (c == hf::kBlanks) {
        // The byte after the mark is a count and not text, so it is skipped here. A mark at the
        // very end has no count and adds nothing.
        if (i + 1 < size) cur.append(static_cast<unsigned char>(text[++i]), ' ');
      } else {
        cur += c;
      }
    }
  }
  if (missing) {
    // A file without its default page shows an empty page with the number.
    if (idx < 0 && !h.noheader) h.z.assign(1, "");
    // The number asked for is shown below the default page; on a full page it takes the place of
    // the last line.
    const std::string mark = "[" + std::to_string(nr) + "]";
    if (h.z.size() < hf::kMaxLines) h.z.push_back(mark);
    else h.z.back() = mark;
  }
  h.lines = static_cast<int>(h.z.size());
  h._lines = std::max(0, h.lines - titlelines());
  // References outside the page's lines are never shown.
  std::erase_if(h.qvw, [](const Qvw& q) {
    // The line is tested before z is indexed with it. The code that prepares and draws references
    // relies on this and uses the line without another test.
    return q.line < 1 || q.line > h.lines || q.col < 1 || q.len < 1 ||
           q.col > static_cast<int>(h.z[static_cast<std::size_t>(q.line - 1)].size());
  });
}

void preparepage()
{
  // The title line is left as it is. The pointers into qvw stay valid because no reference is
  // added or removed while lines are prepared.
  for (int i = titlelines(); i < h.lines; ++i) {
    std::vector<Qvw*> refs;
    for (Qvw& q : h.qvw)
      if (q.line == i + 1) refs.push_back(&q);
    prepareline(h.z[static_cast<std::size_t>(i)], refs);
  }
  for (Qvw& q : h.qvw) {
    const auto& s = h.z[static_cast<std::size_t>(q.line - 1)];
    // Removing characters can leave a reference partly behind the end of its line. Clamping keeps
    // the substr in drawref within the string.
    q.pos = std::clamp(q.pos, 0, static_cast<int>(s.size()));
    q.len = std::min(q.len, static_cast<int>(s.size()) - q.pos);
  }
}

// Loads page nr; newentry adds a history entry for it.
void loadpage(std::uint16_t nr, bool newentry)
{
  // Asking for the page already loaded reads nothing and adds no history entry; it only takes over
  // the stored offset below.
  if (nr != h.ap || h.z.empty()) {
    h.ap = nr;
    if (newentry) {
      if (h.pstp >= kHistory) {
        // When the history is full its oldest entry falls out: 2 to 20 move to 1 to 19, and pstp
        // stays at 20 for the new one.
        std::move(h.pst.begin() + 2, h.pst.end(), h.pst.begin() + 1);
        std::move(h.qst.begin() + 2, h.qst.end(), h.qst.begin() + 1);
        std::move(h.ast.begin() + 2, h.ast.end(), h.ast.begin() + 1);
      } else {
        ++h.pstp;
      }
      h.pst[h.pstp] = nr;
      h.qst[h.pstp] = 1;
      h.ast[h.pstp] = 0;
    }
    readpage(nr);
    // An alias page loads the page it names; a circle of aliases ends.
    for (int hops = 0; hops < kMaxAliases && h.lines > 0 && h.z[0].compare(0, 2, "^^") == 0; ++hops) {
      const int target = std::atoi(h.z[0].c_str() + 2);
      if (target <= 0 || target > 65535) break;
      h.ap = static_cast<std::uint16_t>(target);
      // The entry gets the target instead of the alias, so that going back leads straight to the
      // page that was shown.
      if (newentry) h.pst[h.pstp] = h.ap;
      readpage(h.ap);
    }
    preparepage();
  }
  h._a = h.pstp > 0 ? h.ast[h.pstp] : 0;
}

// Index of the z line that shows at display row d (1-based) of the text.
int zline(int d) { return titlelines() + h._a + d - 1; }

bool visible(int sel)
{
  // Callers may pass 0 or a number beyond the list; both count as not visible.
  if (sel < 1 || sel > static_cast<int>(h.qvw.size())) return false;
  const int d = h.qvw[static_cast<std::size_t>(sel - 1)].line - titlelines() - h._a;
  return d >= 1 && d <= rows();
}

std::string stripmarkers(const std::string& s)
{
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "<<") == 0 || s.compare(i, 2, ">>") == 0) {
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// A text line at (x, row), the highlighted parts in their colour, cut and
// padded to the text width.
void drawline(int row, const std::string& s)
{
  int col = 0;
  auto put = [&](const std::string& part, std::uint8_t attr) {
    // Parts that begin behind the text width are dropped, and the one that reaches it is cut.
    // Marker characters never get here, so col counts screen columns.
    if (col >= h.wdt || part.empty()) return;
    const std::string p = part.substr(0, static_cast<std::size_t>(h.wdt - col));
    attrtxt(attr);
    fwrt(h.x + col, row, p);
    col += static_cast<int>(p.size());
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t open = s.find("<<", i);
    put(s.substr(i, open == std::string::npos ? std::string::npos : open - i), h.normcolor);
    if (open == std::string::npos) break;
    const std::size_t close = s.find(">>", open + 2);
    // A << without its >> highlights the rest of the line.
    put(s.substr(open + 2, close == std::string::npos ? std::string::npos : close - open - 2), h.highcolor);
    if (close == std::string::npos) break;
    i = close + 2;
  }
  attrtxt(h.normcolor);
  if (col < h.wdt) fillscreenline(h.x + col, row, ' ', h.wdt - col);
}

void drawref(int sel, std::uint8_t attr)
{
  if (!visible(sel)) return;
  const Qvw& q = h.qvw[static_cast<std::size_t>(sel - 1)];
  // xout is the screen column counted from 1, so wdt - xout + 1 columns remain up to the edge and
  // the text is cut there.
  if (q.xout < 1 || q.xout > h.wdt) return;
  const int row = textrow0() + q.line - titlelines() - h._a - 1;
  const std::string& s = h.z[static_cast<std::size_t>(q.line - 1)];
  const std::string text =
      s.substr(static_cast<std::size_t>(q.pos),
               static_cast<std::size_t>(std::min(q.len, h.wdt - q.xout + 1)));
  attrtxt(attr);
  fwrt(h.x + q.xout - 1, row, text);
}

void disppage(int sel)
{
  moff();
  attrtxt(h.normcolor);
  // More above means either scrolled lines or an earlier page in the chain, since PgUp uses both;
  // the same goes for below and PgDn.
  const bool above = h.last != 0 || h._a > 0;
  const bool below = h.next != 0 || h._a + rows() < h._lines;
  const int lower = h.y + h.hgh;
  if (h.tabmode) {
    const std::string top = above ? "\x1e" + std::string(h.wdt + 3, '\xc4') + "\x1e"
                                  : "\xc9" + std::string(h.wdt + 3, '\xcd') + "\xbb";
    const std::string bottom = below ? "\x1f" + std::string(h.wdt + 3, '\xc4') + "\x1f"
                                     : "\xc8" + std::string(h.wdt + 3, '\xcd') + "\xbc";
    fwrt(h.x - 3, h.y - 1, top);
    fwrt(h.x - 3, lower, bottom);
  } else {
    // The page keys' names from the texts; every hint is as wide as the
    // widest, so that the next page's hint covers this one's.
    const std::string up = getres2(20, 24), dn = getres2(20, 25);
    // Room for both names with a slash and two blanks, at least 11. Two names of four letters give
    // 4 + 4 + 3 = 11, and the subtractions below cannot go under zero.
    const std::size_t w = std::max<std::size_t>(11, up.size() + dn.size() + 3);
    auto bar = [](std::size_t n) { return std::string(n, '\xc4'); };
    // A page that fits keeps the frame's plain corner piece.
    std::string hint = bar(11);
    if (!above && !below) {
      fwrt(h.x + h.wdt - 10, lower, hint);
      hint.clear();
    } else if (!above && below) hint = bar(w - dn.size() - 2) + " " + dn + " ";
    else if (above && below) hint = bar(w - up.size() - dn.size() - 3) + " " + up + "/" + dn + " ";
    else if (above) hint = " " + up + " " + bar(w - up.size() - 2);
    if (!hint.empty()) fwrt(h.x + h.wdt + 1 - static_cast<int>(w), lower, hint);
  }
  if (!h.noheader) {
    // The label takes seven columns of the title row; the title is cut to the rest and padded, so
    // a longer old title is covered.
    const int tw = std::max(0, h.wdt - 7);
    const std::string title = h.lines > 0 ? stripmarkers(h.z[0]).substr(0, static_cast<std::size_t>(tw)) : "";
    // "Help: " in the language of the texts (the word the lister's status
    // line shows behind "F1-"), cut so that the title keeps the row's width.
    const std::string label = (listhelpstr + ": ").substr(0, 7);
    fwrt(h.x, h.y, label + std::string(7 - label.size(), ' '));
    attrtxt(h.headhigh && color ? static_cast<std::uint8_t>((h.normcolor & 0xf0) | 0x0f) : h.normcolor);
    fwrt(h.x + 7, h.y, title);
    attrtxt(h.normcolor);
    fillscreenline(h.x + 7 + static_cast<int>(title.size()), h.y, ' ', tw - static_cast<int>(title.size()));
    fwrt(h.x, h.y + 1, std::string(static_cast<std::size_t>(h.wdt), '\xc4'));
    fillscreenline(h.x, h.y + 2, ' ', h.wdt);
  }
  for (int d = 1; d <= rows(); ++d) {
    // Rows behind the last line are drawn empty, which clears what the page before left there.
    const int zi = zline(d);
    drawline(textrow0() + d - 1, zi < h.lines ? h.z[static_cast<std::size_t>(zi)] : std::string());
  }
  mon();
  // The selected reference is left out; viewerloop draws it in its own colour right after this.
  for (int i = 1; i <= static_cast<int>(h.qvw.size()); ++i)
    if (i != sel) drawref(i, h.qvwcolor);
}

void printit()
{
  openlst(drucklpt);
  TextFile& f = lst();
  if (!h.pinit.empty()) f.write(h.pinit);
  int start = 0;
  if (!h.noheader && h.lines > 0) {
    f.writeln(stripmarkers(h.z[0]));
    f.writeln(std::string(static_cast<std::size_t>(h.wdt), '-'));
    f.writeln();
    start = 1;
  }
  // Prints the whole page, not just the rows on the screen. The title was written above and is
  // skipped.
  for (int i = start; i < h.lines; ++i) {
    const std::string& s = h.z[static_cast<std::size_t>(i)];
    if (s.find("<<") == std::string::npos) {
      f.writeln(s);
      continue;
    }
    // The highlighted parts again on the same line, for the printer to
    // overstrike.
    std::string plain, over;
    bool high = false;
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (s.compare(k, 2, "<<") == 0 || s.compare(k, 2, ">>") == 0) {
        high = s[k] == '<';
        ++k;
        continue;
      }
      plain += s[k];
      // For "a <<b>> c" plain becomes "a b c" and over holds only the b at its place. The carriage
      // return between them puts both on one printed line.
      over += high ? s[k] : ' ';
    }
    f.write(plain);
    f.write("\r");
    f.writeln(trimright(over));
  }
  if (!h.pexit.empty()) f.write(h.pexit);
  closelst();
}

// Wraps a number into 1 to n, which must not be 0: with n = 5, 0 gives 5 and 6 gives 1. The inner
// + n is needed because the remainder of a negative number is negative in C++.
int cyc(int i, int n) { return ((i - 1) % n + n) % n + 1; }

// Up and Down among the references (see the viewer loop).
int vertical(int sel, bool down)
{
  const int n = static_cast<int>(h.qvw.size());
  if (n < 2 || sel < 1) return sel;
  const auto& q = h.qvw;
  const Qvw& c = q[static_cast<std::size_t>(sel - 1)];
  const bool oneline = std::all_of(q.begin(), q.end(), [&](const Qvw& r) { return r.line == q[0].line; });
  // With all references on one line there is no line to change to, so Up and Down act like Left
  // and Right.
  if (oneline) return cyc(down ? sel + 1 : sel - 1, n);
  // First choice: the nearest reference in the direction of travel that stands in the same column
  // on another line.
  for (int k = 1; k < n; ++k) {
    const int j = cyc(down ? sel + k : sel - k, n);
    const Qvw& r = q[static_cast<std::size_t>(j - 1)];
    if (r.line != c.line && r.xout == c.xout) return j;
  }
  // Otherwise the nearest one on another line fixes the line, and the reference there with the
  // closest column wins. From column 20 to a line with references at 5 and 24 this selects 24.
  for (int k = 1; k < n; ++k) {
    const int j = cyc(down ? sel + k : sel - k, n);
    const Qvw& r = q[static_cast<std::size_t>(j - 1)];
    if (r.line == c.line) continue;
    int found = j, best = 99;
    for (int i = 1; i <= n; ++i) {
      const Qvw& o = q[static_cast<std::size_t>(i - 1)];
      if (o.line != r.line) continue;
      const int d = std::abs(o.xout - c.xout);
      if (d < best) {
        best = d;
        found = i;
      }
    }
    return found;
  }
  return sel;
}

bool insidewindow()
{
  std::int32_t mx = 0, my = 0;
  maus_gettext(mx, my);
  // The bounds reach beyond the text to take in the frame; viewerloop treats a button released
  // outside them as Esc.
  return mx >= h.x - 1 && mx <= h.x + h.wdt + 2 && my >= h.y - 1 && my <= h.y + h.hgh;
}

// True when the screen changed size (keyrelayout), false after Esc.
bool viewerloop()
{
  const taste kF1{"\0\x3b", 2}, kAltF1{"\0\x68", 2};
  int sel = 0;
  std::uint16_t shownpage = 0;
  int shownoff = -1;
  bool pickfirst = true;  // choose the smallest visible reference, else the largest
  bool reload = true;
  // A page shown again in a window of another height ends on its last row.
  if (h._a > 0) h._a = std::max(0, std::min(h._a, h._lines - rows()));
  for (;;) {
    // Offset and selection are written back to the history entry in every round, so going back or
    // laying out the window anew returns to the same place.
    if (h.pstp > 0) h.ast[h.pstp] = h._a;
    if (reload || h.ap != shownpage || h._a != shownoff) {
      if (reload || h.ap != shownpage) sel = h.pstp > 0 ? h.qst[h.pstp] : 1;
      if (!visible(sel)) {
        std::vector<int> vis;
        for (int i = 1; i <= static_cast<int>(h.qvw.size()); ++i)
          if (visible(i)) vis.push_back(i);
        // If no reference is visible sel keeps its value; drawref then draws nothing and Enter
        // does nothing.
        if (!vis.empty()) sel = pickfirst ? vis.front() : vis.back();
      }
      disppage(sel);
      shownpage = h.ap;
      shownoff = h._a;
      reload = false;
    }
    // Highlighted only while waiting for a key and set back right after it, so a new selection
    // needs no redrawing of the page.
    drawref(sel, h.qvwselcolor);
    if (h.pstp > 0) h.qst[h.pstp] = sel;
    taste t;
    get(t, curoff);
    drawref(sel, h.qvwcolor);
    const int oldsel = sel, oldoff = h._a;
    const int n = static_cast<int>(h.qvw.size());
    const int r = rows();
    auto newpage = [&](std::uint16_t nr, bool entry) {
      loadpage(nr, entry);
      reload = true;
    };
    if (t == keyrelayout) return true;
    if (t == mausrup || (t == mauslup && !insidewindow())) t = keyesc;
    if (t == keyesc) return false;
    // A single letter is compared in upper case, so a lower-case key matches a print key given as
    // a capital.
    if (!h.printch.empty() && (t == h.printch || (t.size() == 1 && std::string(1, upcase437(t[0])) == h.printch))) {
      printit();
    } else if (t == keypgup) {
      // Scrolls within the page first; only at its top does the key go to the previous page of the
      // chain. That page takes over the current history entry, so Alt+F1 does not step through a
      // chain page by page.
      if (h._a > 0) h._a = std::max(0, h._a - r);
      else if (h.last != 0) {
        h.qst[h.pstp] = 1;
        h.ast[h.pstp] = 0;
        h.pst[h.pstp] = h.last;
        newpage(h.last, false);
      }
    } else if (t == keypgdn) {
      // The last step is shortened to keep the window full: with 40 lines and 16 rows the offset
      // goes 0, 16, 24, and the next press turns to the following page.
      if (h._a + r < h._lines) h._a = std::min(h._a + r, h._lines - r);
      else if (h.next != 0) {
        h.qst[h.pstp] = 1;
        h.ast[h.pstp] = 0;
        h.pst[h.pstp] = h.next;
        newpage(h.next, false);
      }
    } else if ((t == keyup || t == keydown) && h.tabmode && h._lines > r) {
      if (t == keyup && h._a > 0) --h._a;
      if (t == keydown && h._a + r < h._lines) ++h._a;
    } else if (t == kF1) {
      if (h.contents != 0) newpage(h.contents, true);
    } else if (t == kAltF1) {
      // The first entry is never left, so there is always a page to show.
      if (h.pstp > 1) {
        --h.pstp;
        h.ap = 0;  // read it again, whatever page is loaded now
        newpage(h.pst[h.pstp], false);
      }
    } else if (t == keyleft || t == keystab) {
      if (n > 1) sel = cyc(sel - 1, n);
    } else if (t == keyrght || t == keytab) {
      if (n > 1) sel = cyc(sel + 1, n);
    } else if (t == keyup || t == keydown) {
      sel = vertical(sel, t == keydown);
    } else if (t == keyhome || t == keyend) {
      if (n > 0) sel = t == keyhome ? 1 : n;
      else if (t == keyhome) h._a = 0;
      else if (h._lines > r) h._a = h._lines - r;
    } else if (t == keycpgu || t == keycpgd) {
      if (n > 0) {
        if (t == keycpgu) h._a = 0;
        else if (h._lines > r) h._a = h._lines - r;
      }
    } else if (t == keycr) {
      if (visible(sel)) newpage(static_cast<std::uint16_t>(h.qvw[static_cast<std::size_t>(sel - 1)].target), true);
    } else if (t.size() == 1 && static_cast<unsigned char>(t[0]) >= ' ' && n > 0) {
      const char c = upcase437(t[0]);
      auto first = [&](int i) {
        const Qvw& q = h.qvw[static_cast<std::size_t>(i - 1)];
        const std::string& s = h.z[static_cast<std::size_t>(q.line - 1)];
        return q.pos < static_cast<int>(s.size()) ? upcase437(s[static_cast<std::size_t>(q.pos)]) : '\0';
      };
      int found = 0;
      // Searches behind the selection first and then from the start, so that pressing a letter
      // again moves on to its next match.
      for (int i = std::max(sel, 0) + 1; i <= n && !found; ++i)
        if (first(i) == c) found = i;
      for (int i = 1; i <= n && !found; ++i)
        if (first(i) == c) found = i;
      if (found) sel = found;
    }
    const int delta = h._a - oldoff;
    // Scrolling up by less than a window height selects the last visible reference if the old one
    // has left the window; any other movement selects the first.
    pickfirst = !(delta < 0 && -delta < r);
    if (!reload && sel != oldsel && sel >= 1 && sel <= static_cast<int>(h.qvw.size())) {
      const int idx = h.qvw[static_cast<std::size_t>(sel - 1)].line - titlelines();
      for (std::size_t guard = 0; guard < hf::kMaxLines && idx <= h._a && h._a > 0; ++guard) h._a = std::max(0, h._a - r);
      for (std::size_t guard = 0; guard < hf::kMaxLines && idx > h._a + r; ++guard) {
        const int na = std::min(h._a + r, std::max(0, h._lines - r));
        if (na == h._a) break;
        h._a = na;
      }
    }
  }
}

}  // namespace

bool inithelp(std::string name, std::int32_t xh, std::int32_t yh, bool invers, bool blocksatz, bool headline)
{
  releasehelp();
  const std::size_t sep = name.find_last_of("\\/:");
  // Looks for a dot only behind the last separator, so one in a directory name does not count:
  // "/a.b/help" becomes "/a.b/help.HLP".
  if (name.find('.', sep == std::string::npos ? 0 : sep + 1) == std::string::npos) name += ".HLP";
  h.f.assign(name);
  if (!h.f.reset(1, fmRead | 0x20)) {
    ioresult();
    return false;
  }
  try {
    const std::string hd = readat(0, hf::kHeaderSize);
    h.wdt = static_cast<unsigned char>(hd[hf::kWidthAt]);
    // The stored height includes three rows for the title part; sethelppos can replace the value
    // later.
    h.hgh = std::max(1, static_cast<unsigned char>(hd[hf::kHeightAt]) - 3);
    const std::uint16_t pages = word(hd, hf::kPagesAt);
    h.contents = word(hd, hf::kContentsAt);
    h.illp = word(hd, hf::kDefaultAt);
    const std::int32_t ioff = longint(hd, hf::kIndexAt);
    h.noheader = hd[hf::kNoHeaderAt] != 0;
    h.tabmode = hd[hf::kTableAt] != 0;
    h.dodecode = hd[hf::kPlainAt] == 0;
    // The title row needs seven columns for its label and at least one for the title.
    if (h.wdt < 8) throw Damaged{};
    const std::string idx = readat(ioff, std::size_t{pages} * hf::kIndexEntry);
    h.pa.clear();
    for (std::size_t i = 0; i < pages; ++i) {
      const IndexEntry e{word(idx, i * hf::kIndexEntry), longint(idx, i * hf::kIndexEntry + 2)};
      // The search by halving needs the order the format promises.
      if (!h.pa.empty() && e.page <= h.pa.back().page) throw Damaged{};
      h.pa.push_back(e);
    }
  } catch (const Damaged&) {
    damaged();
    return false;
  }
  h.init = true;
  h.x = xh;
  h.y = yh;
  h.blocksatz = blocksatz;
  h.headhigh = headline;
  h._a = 0;
  if (!h.colset) {
    h.normcolor = invers ? invattr : normattr;
    // Keeps the background and raises the foreground: on a colour screen 17h gives 1Fh.
    h.highcolor = static_cast<std::uint8_t>(
        (h.normcolor & 0x70) + (color ? 0x0f : (h.normcolor < 0x70 ? 0x01 : h.normcolor & 0x0f)));
    if (invers)
      h.qvwcolor = color ? static_cast<std::uint8_t>((invattr & 0x70) + (cga ? 0x04 : 0x0e)) : normattr;
    else
      h.qvwcolor = highattr;
    h.qvwselcolor = invers ? (color ? 0x1e : 0x09) : invattr;
  }
  return true;
}

void releasehelp()
{
  if (h.f.isopen()) h.f.close();
  ioresult();
  h.init = false;
  h.pa.clear();
  h.z.clear();
  h.qvw.clear();
  h.lines = h._lines = 0;
  // With page and history cleared, ihs(0) starts from the contents page of the next file instead
  // of a page of the old one.
  h.ap = 0;
  h.pstp = 0;
}

void sethelppos(std::uint16_t x, std::uint16_t y, std::uint16_t height)
{
  // To be called after inithelp, which sets position and height itself; do_help keeps this order.
  h.x = x;
  h.y = y;
  h.hgh = std::max<int>(1, height);
}

void sethelpcol(std::uint8_t col, std::uint8_t colhi, std::uint8_t colqvw, std::uint8_t colselqvw)
{
  h.normcolor = col;
  h.highcolor = colhi;
  h.qvwcolor = colqvw;
  h.qvwselcolor = colselqvw;
  h.colset = true;
}

std::array<std::uint8_t, 4> helpcolours() { return {h.normcolor, h.highcolor, h.qvwcolor, h.qvwselcolor}; }

void help_printable(const taste& printchar, const std::string& pinit, const std::string& pexit)
{
  h.printch = printchar;
  h.pinit = pinit;
  h.pexit = pexit;
}

bool ihs(std::uint16_t page)
{
  if (!h.init) return false;
  bool relayout = false;
  // Both switches are off only while the viewer runs. They are restored behind the catch block, so
  // a damaged file does not leave them off.
  const bool up = autoupenable, down = autodownenable;
  autoupenable = autodownenable = false;
  try {
    // Page 0 goes on with the current history entry, or opens the contents page if there is none.
    // After a change of the screen's size do_help calls again with 0 and so returns to the same
    // page and offset.
    if (page != 0) loadpage(page, true);
    else if (h.pstp > 0) loadpage(h.pst[h.pstp], false);
    else if (h.contents != 0) loadpage(h.contents, true);
    else page = 0xffff;  // nothing to show
    if (page != 0xffff) relayout = viewerloop();
  } catch (const Damaged&) {
    damaged();
  }
  autoupenable = up;
  autodownenable = down;
  return relayout;
}

bool helpopen() { return h.init; }

std::vector<std::uint16_t> helppages()
{
  std::vector<std::uint16_t> out;
  for (const auto& e : h.pa) out.push_back(e.page);
  return out;
}

std::uint16_t helpcurrentpage() { return h.ap; }
std::vector<std::string> helplines() { return h.z; }
std::int32_t helphistorysize() { return h.pstp; }

void resethelp()
{
  // releasehelp leaves the settings below alone, so they are reset one by one. Clearing colset
  // lets the next inithelp choose the colours again.
  releasehelp();
  h.colset = false;
  h.printch.clear();
  h.pinit.clear();
  h.pexit.clear();
  h.x = h.y = 1;
  h.hgh = 16;
}

namespace {

const ResetRegistration registeredreset{"ui/helpview", resethelp};

}  // namespace

}  // namespace dunrik
