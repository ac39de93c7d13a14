// Find (^Q F), replace (^Q A) and find again (^L): a paragraph-by-paragraph
// search from the cursor towards the end of the text with a
// Knuth-Morris-Pratt matcher; a match never spans two paragraphs and the
// search does not wrap around.
#include "editor/edsearch.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/numfmt.h"
#include "base/resets.h"
#include "base/uihooks.h"
#include "editor/eddisplay.h"
#include "editor/edloop.h"
#include "editor/parstore.h"
#include "editor/wrap.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik::editor {

// Looks through the cursor's paragraph and then its successors for the search text, and either
// marks the hit or replaces hits one after another. suchen drives it: the editor's dialogs fill
// searchstate, seekstr runs on one paragraph at a time, and askreplace decides on a hit until the
// answer is "all", after which paragraphs are edited in place. An edit may put a paragraph into a
// new allocation, so its pointer is taken again afterwards and the place to go on from is rebuilt
// from it.
SearchState searchstate;

namespace {

// Starts from the identity, so a byte without a capital maps to itself. small and capital are
// parallel lists: a new pair needs its entry at the same index in both.
std::array<unsigned char, 256> makecasemap()
{
  std::array<unsigned char, 256> m{};
  for (int i = 0; i < 256; ++i) m[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) m[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 32);
  static constexpr unsigned char small[] = {129, 130, 132, 134, 135, 145, 148};
  static constexpr unsigned char capital[] = {154, 144, 142, 143, 128, 146, 153};
  for (std::size_t i = 0; i < sizeof small; ++i) m[small[i]] = capital[i];
  return m;
}

const std::array<unsigned char, 256> casemap = makecasemap();

}  // namespace

std::int32_t seekstr(const char* data, std::uint32_t len, std::string_view s, bool igcase)
{
  const auto map = [igcase](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return igcase ? casemap[u] : u;
  };
  const std::int32_t m = static_cast<std::int32_t>(s.size());
  if (m == 0) return 0;
  std::vector<unsigned char> pat(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) pat[i] = map(s[i]);
  // fail[k] is the length of the longest proper prefix that also ends the first k pattern
  // characters, so a mismatch shortens the match without going back in data. For ABAB it is -1, 0,
  // 0, 1, 2. In ABAABAB the mismatch at offset 3 drops k from 3 to 1 and then to 0, and the hit is
  // returned as 7 - 4 = 3.
  std::vector<std::int32_t> fail(s.size() + 1);
  // -1 ends the fallback loops; the ++k behind them turns it into 0, an empty match before the
  // next character.
  fail[0] = -1;
  for (std::int32_t i = 0, k = -1; i < m;) {
    while (k >= 0 && pat[static_cast<std::size_t>(k)] != pat[static_cast<std::size_t>(i)]) k = fail[static_cast<std::size_t>(k)];
    fail[static_cast<std::size_t>(++i)] = ++k;
  }
  for (std::int64_t j = 0, k = 0; j < static_cast<std::int64_t>(len);) {
    const unsigned char c = map(data[j]);
    while (k >= 0 && pat[static_cast<std::size_t>(k)] != c) k = fail[static_cast<std::size_t>(k)];
    ++k;
    ++j;
    if (k == m) return static_cast<std::int32_t>(j - m);
  }
  return -1;
}

namespace {

enum class Answer { yes, no, all, stop };

// Asks whether to replace the match the cursor stands on.
Answer askreplace(EdData& ed)
{
  const std::string q = language ? language->askreplace : std::string();
  // A letter's place gives its meaning: first yes, second no, third all. With JNA a typed n
  // becomes N, index 1, and answers no.
  const std::string letters = language ? language->replacechr : std::string("JNA");
  std::string line = " " + q;
  line.resize(static_cast<std::size_t>(std::max<Column>(ed.w, 0)), ' ');
  moff();
  textattr = ed.col.colstatus;
  fwrt(ed.x, ed.y, line);
  mon();
  for (;;) {
    gotoxy(ed.x + ed.scx - 1, ed.y + ed.scy);
    taste k;
    get(k, curnorm);
    if (k == keyesc) return Answer::stop;
    if (k.size() != 1) continue;
    const unsigned char u = static_cast<unsigned char>(k[0]);
    const char c = u < 128 ? static_cast<char>(std::toupper(u)) : k[0];
    const std::size_t p = letters.find(c);
    if (p == 0) return Answer::yes;
    if (p == 1) return Answer::no;
    if (p == 2) return Answer::all;
  }
}

}  // namespace

void EdLoop::suchen(bool again, bool replace)
{
  SearchState& st = searchstate;
  if (again) {
    if (st.lastop == 0) {
      errsound();
      return;
    }
    // Find again takes the kind of operation from lastop, whatever the caller passed in replace.
    replace = st.lastop == 2;
  }
  st.lastop = replace ? 2 : 1;
  if (!again) {
    // A callback that is not set counts as a cancelled dialog.
    const bool ok = replace ? ed.procs.replfunc && ed.procs.replfunc(&ed, st.txt, st.repby, st.igcase)
                            : ed.procs.findfunc && ed.procs.findfunc(&ed, st.txt, st.igcase);
    if (!ok) return;
  }
  // seekstr answers 0 for an empty pattern, which would be a hit at any position.
  if (st.txt.empty()) return;
  std::string pat = st.txt;
  if (st.igcase)
    for (char& c : pat)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  const CharCount plen = static_cast<CharCount>(pat.size());
  const CharCount rlen = static_cast<CharCount>(st.repby.size());

  rows();
  position at;
  getposition(ed, at);
  // One behind the cursor, because a find leaves the cursor on its hit and find again would return
  // the same one. At the paragraph's end the length to search is 0 and the loop below moves on to
  // the next paragraph.
  at.offset = std::min(at.offset + 1, at.absatz->size);
  std::int32_t count = 0;
  bool all = false;
  std::chrono::steady_clock::time_point lastpoll{};
  for (;;) {
    absatzp ap = at.absatz;
    CharOffset from = at.offset;
    std::int32_t r = -1;
    while (ap) {
      r = seekstr(ap->cont() + from, static_cast<std::uint32_t>(ap->size - from), pat, st.igcase);
      if (r >= 0) break;
      ap = ap->next;
      from = 0;
    }
    if (!ap) {
      if (count == 0) error(6);
      break;
    }
    // r counts from where the search began in this paragraph: from 10 and r 3 give offset 13.
    const CharOffset m = from + r;
    ++count;
    if (all) {
      // Without questions the text changes in place and the cursor moves
      // once, to behind the last replacement. The keyboard is looked at
      // every few milliseconds, not for every match.
      const auto now = std::chrono::steady_clock::now();
      if (now - lastpoll >= std::chrono::milliseconds(20)) {
        lastpoll = now;
        bool brk = false;
        testbrk(brk);
        if (brk) break;
      }
      if (!fitsparagraph(ap->size - plen + rlen)) {
        toolong(ap->size - plen + rlen, 0);
        break;
      }
      ap = absdelete(ap, m, plen, false);
      // Taken after the deletion, so size - m is the tail behind the gap. When bar becomes quux in
      // "foo bar baz", m is 4 and size 8; the paragraph grows to 12, the 4 tail characters move
      // from 4 to 8 and quux fills the gap.
      const CharCount size = ap->size;
      ap = resizeabsatz(ed, ap, size + rlen);
      std::memmove(ap->cont() + m + rlen, ap->cont() + m, static_cast<std::size_t>(size - m));
      std::memcpy(ap->cont() + m, st.repby.data(), static_cast<std::size_t>(rlen));
      blockabsinsert(ap, ap, m, rlen);
      ed.modified = true;
      // Going on behind the new text keeps the loop from finding the search text inside its own
      // replacement, as when A becomes AA.
      at = {ap, m + rlen};
      continue;
    }
    gotopos({ap, m}, false);
    rows();
    ap = actabs(ed);  // the move may have replaced the paragraph
    setblock(1, ap, m, kInWindow);
    setblock(2, ap, m + plen, kInWindow);
    // A plain find ends here, with the hit between the two block marks.
    if (!replace) break;
    display(ed);
    const Answer a = askreplace(ed);
    // The question was written over the status line.
    showstat(ed);
    if (a == Answer::stop) break;
    // The hit just asked about is still replaced below; the branch without questions takes over
    // from the next one.
    if (a == Answer::all) all = true;
    if (a == Answer::no) {
      // One character on, not behind the match, so an overlapping hit is offered too: after "no"
      // to AA at 0 in AAA, the one at 1 follows.
      at = {ap, m + 1};
      continue;
    }
    // The paragraph must hold the replacement before the match goes.
    if (!fitsparagraph(ap->size - plen + rlen)) {
      toolong(ap->size - plen + rlen, 0);
      break;
    }
    ap = absdelete(ap, m, plen, false);
    if (rlen > 0) {
      placecursor({ap, m});
      absatzp chain = allocabsatz(st.repby, ap->umbruch);
      position endpos;
      insert(chain, endpos);
      ap = endpos.absatz;
    }
    // The next search starts directly behind the replacement, so a match
    // right after it is not passed over.
    at = {ap, m + rlen};
    checkblockorder();
    placecursor(at, false);
  }
  if (all) {
    checkblockorder();
    placecursor(at, false);
  }
  if (all) message = strs(count) + (language ? language->ersetzt : std::string());
  ed.redisplay = true;
}

namespace {

// lastop returns to 0, so find again beeps until a new search is started.
void resetsearch() { searchstate = SearchState{}; }

const ResetRegistration reset{"editor/edsearch", resetsearch};

}  // namespace

}  // namespace dunrik::editor
