// The reference search behind the browser's "-" key.
#include "browser/refsearch.h"

#include <algorithm>

#include "base/appservices.h"
#include "base/resource.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/writing.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/marks.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/subjects.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace {

// Lines of text the quoted address or id is looked for in.
constexpr int kQuoteLines = 7;
// Bytes of the text read for them.
constexpr int32_t kQuoteBytes = 8192;
// Marks of a search by subject alone.
constexpr std::size_t kMaxSubjectMarks = 20000;

// Looks for the answered message by the strongest clue at hand. bezuege_suchen first tries the
// last reference of the header in the reference table; failing that, it walks back through the
// board comparing ids, or subjects with the quoted sender as an extra filter. get_username
// supplies that id or address for text messages without a reference, and addresschar helps it
// strip punctuation from the ends of a word. Hits go into the shared mark list, and the position
// in mbase moves with the search.
bool addresschar(char c)
{
  const unsigned char u = static_cast<unsigned char>(upper437(std::string(1, c))[0]);
  return u == '+' || u == '/' || (u >= '0' && u <= '9') || u == '<' || u == '>' || (u >= 'A' && u <= 'Z') ||
         u == '\\' || u == '_' || u == '~' || u == 0x8e || u == 0x99 || u == 0x9a;
}

bool startswith(const std::string& s, std::size_t at, const char* what)
{
  return s.compare(at, std::char_traits<char>::length(what), what) == 0;
}

}  // namespace

QuotedRef get_username(const std::string& text, bool autozer)
{
  QuotedRef q;
  std::size_t pos = 0;
  for (int n = 0; n < kQuoteLines && (q.user.empty() || q.ref.empty()) && pos < text.size(); ++n) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "---" || line == "--") break;
    if (!line.empty() && line[0] == '>') continue;
    // Positions found in up are applied to line, so upper437 must keep the length.
    const std::string up = upper437(line);
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = up.find('@', from);
      if (at == std::string::npos || startswith(up, from, "MESSAGE") || startswith(up, from, "FROM:")) break;
      std::size_t b = up.rfind(' ', at);
      b = b == std::string::npos ? 0 : b + 1;
      std::size_t e = up.find(' ', at);
      if (e == std::string::npos) e = up.size();
      from = e;
      while (b < e && !addresschar(line[b])) ++b;
      while (e > b && !addresschar(line[e - 1])) --e;
      if (e - b <= 4) continue;
      std::string word = line.substr(b, e - b);
      const std::string uword = up.substr(b, e - b);
      const std::size_t wat = uword.find('@');
      if (word[0] == '<') {
        if (!q.ref.empty()) continue;
        const bool lower = wat != std::string::npos && wat + 1 < word.size() && word[wat + 1] >= 'a' && word[wat + 1] <= 'z';
        // The brackets go in any case: stored ids never carry them.
        if (!lower && wat != std::string::npos) {
          const std::size_t zer = uword.find(".ZER", wat);
          if (zer != std::string::npos) word.resize(zer);
        }
        if (!word.empty() && word.front() == '<') word.erase(0, 1);
        if (!word.empty() && word.back() == '>') word.pop_back();
        q.ref = word;
      } else if (q.user.empty()) {
        std::string u = uword;
        if (wat != std::string::npos) {
          const std::size_t zer = u.find(".ZER", wat);
          if (zer != std::string::npos) u.resize(zer);
        }
        q.user = u;
      }
    }
  }
  if (!q.ref.empty() || q.user.size() < 4) q.user.clear();
  if (!q.user.empty() && q.user.find('.') == std::string::npos && autozer) q.user += ".ZER";
  return q;
}

void bezuege_suchen(bool& brk)
{
  brk = false;
  marked.clear();
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  std::string ref = hds > 1 && !hd.references.empty() ? hd.references.back() : std::string();
  const uint8_t nt = static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff);
  if (!ref.empty() && ntkomkette(nt)) {
    const int32_t here = dbrecno(mbase);
    if (getbezug(ref) != 0) {
      msgaddmark();
      return;
    }
    // The lookup may have moved the record, and the walk below must start from the current
    // message.
    dbgo(mbase, here);
  }
  std::string user;
  if (ref.empty() && dbreadintn(mbase, mb_typ) == 'T') {
    std::string text;
    if (hds > 1) {
      // The text only: the store holds the next message behind it.
      int32_t size = std::clamp<int32_t>(dbreadintn(mbase, mb_msgsize) - hds, 0, kQuoteBytes);
      text.resize(static_cast<std::size_t>(size));
      xmemread(hds, size, text.data());
      text.resize(static_cast<std::size_t>(std::max<int32_t>(0, size)));
    }
    const QuotedRef q = get_username(text, ntautozer(nt));
    user = q.user;
    ref = q.ref;
  }
  const std::string refkey = ref.empty() ? std::string() : formmsgid(normalizebezug(ref));
  // An address equal to the message's own sender says nothing about whom it answers.
  if (!user.empty() && user == upper437(dbreadstrn(mbase, mb_absender))) user.clear();
  const std::string brett = dbreadstrn(mbase, mb_brett);
  std::string betr = dbreadstrn(mbase, mb_betreff);
  const int32_t r = recount(betr);
  betr = upper437(betr);

  dbskip(mbase, -1);
  if (dbbof(mbase)) return;
  moment();
  struct Close {
    ~Close() { closebox(); }
  } close;
  while (!dbbof(mbase) && dbreadstrn(mbase, mb_brett) == brett) {
    dw_testbrk(brk);
    if (brk) break;
    std::string cand = dbreadstrn(mbase, mb_betreff);
    const int32_t cr = recount(cand);
    // With r = 3 a candidate needs a count of 2; r = 0 lets any count through, and a known id
    // makes the count irrelevant.
    if (r == 0 || cr == r - 1 || !refkey.empty()) {
      if (!refkey.empty()) {
        if (dbreadstrn(mbase, mb_msgid) == refkey) msgaddmark();
      } else {
        // Compared over the shorter length, so a cut subject still matches: "MEETING ON" fits
        // "MEETING ON MONDAY". A common length of two or less is too little to count as a match.
        const std::size_t l = std::min(cand.size(), betr.size());
        if (l > 2 && upper437(cand).compare(0, l, betr, 0, l) == 0 &&
            (user.empty() || upper437(dbreadstrn(mbase, mb_absender)) == user))
          msgaddmark();
      }
    }
    // A search by id or address ends at its first hit, the nearest one going back; a search by
    // subject alone goes on collecting up to the limit.
    if (!marked.empty() && (!refkey.empty() || !user.empty())) break;
    if (marked.size() >= kMaxSubjectMarks) break;
    dbskip(mbase, -1);
  }
}


}  // namespace dunrik
