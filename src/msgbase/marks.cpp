/*
 * Keeps the marked messages and marked list rows as sorted vectors, so that asking for a mark is a
 * binary search. Adding and removing first look up the place through seekmark or seekbmark and
 * then change the vector there. marksorted says which order the message marks are in: sortmark and
 * unsortmark set it together with the sort, and the searches rely on it.
 */
#include "msgbase/marks.h"

#include <algorithm>

#include "database/database.h"
#include "msgbase/schema.h"
#include "base/resets.h"

namespace dunrik {

std::vector<markrec> marked;
bool marksorted = false;
std::vector<int32_t> bmarked;

namespace {

// Binary search over a falling list: the index of rec when found, else the
// last index holding a greater number (-1 when none).
template <class Get>
int seekdesc(int count, int32_t rec, Get get, bool& found)
{
  // The answer lies between l and r, both outside the list at first. For 9, 5, 2 and rec 4, l goes
  // to 1 (value 5) and r to 2, so 1 is returned and a new entry belongs at index 2.
  int l = -1, r = count;
  found = false;
  while (!found && l + 1 < r) {
    const int m = (l + r) / 2;
    const int32_t v = get(m);
    if (v == rec) {
      found = true;
      l = m;
    } else if (v > rec) {
      l = m;
    } else {
      r = m;
    }
  }
  return l;
}

int seekmark(int32_t rec, bool& found)
{
  // In date order the record numbers follow no order, so each entry is looked at. A miss returns
  // the last index.
  if (marksorted) {
    for (size_t i = 0; i < marked.size(); ++i)
      if (marked[i].recno == rec) {
        found = true;
        return static_cast<int>(i);
      }
    found = false;
    return static_cast<int>(marked.size()) - 1;
  }
  return seekdesc(static_cast<int>(marked.size()), rec, [](int i) { return marked[i].recno; }, found);
}

int seekbmark(int32_t rec, bool& found)
{
  return seekdesc(static_cast<int>(bmarked.size()), rec, [](int i) { return bmarked[i]; }, found);
}

// Compared unsigned, as a packed date with its top bit set is negative in an int32_t and would
// sort before the others. intnr settles equal dates.
bool datebefore(const markrec& a, const markrec& b)
{
  const auto da = static_cast<uint32_t>(a.datum), db = static_cast<uint32_t>(b.datum);
  return da < db || (da == db && a.intnr < b.intnr);
}

}  // namespace

bool msgmarked()
{
  if (marked.empty()) return false;
  bool found = false;
  seekmark(dbrecno(mbase), found);
  return found;
}

markrec msgmarkrec()
{
  markrec m;
  m.recno = dbrecno(mbase);
  m.datum = dbreadintn(mbase, mb_empfdatum);
  m.intnr = dbreadintn(mbase, 0);
  return m;
}

void msgaddmark()
{
  const markrec m = msgmarkrec();
  bool found = false;
  const int at = seekmark(m.recno, found);
  if (found || static_cast<int>(marked.size()) >= maxmark) return;
  // In date order a new mark goes to the end, whatever its date, until sortmark runs again.
  if (marksorted)
    marked.push_back(m);
  else
    marked.insert(marked.begin() + (at + 1), m);
}

void msgaddmarks(std::vector<markrec> add)
{
  const std::size_t room = marked.size() < static_cast<std::size_t>(maxmark) ? maxmark - marked.size() : 0;
  // Cut before sorting, so the first ones in the caller's order are kept: with room for 2, records
  // 3, 9, 7 leave 3 and 9, stored as 9, 3.
  if (add.size() > room) add.resize(room);
  if (marksorted) {
    marked.insert(marked.end(), add.begin(), add.end());
    return;
  }
  auto falling = [](const markrec& a, const markrec& b) { return a.recno > b.recno; };
  std::sort(add.begin(), add.end(), falling);
  const auto middle = static_cast<std::ptrdiff_t>(marked.size());
  marked.insert(marked.end(), add.begin(), add.end());
  // Needs both halves falling already: the old marks are, outside date order, and the new ones
  // were just sorted. Duplicates are not looked for.
  std::inplace_merge(marked.begin(), marked.begin() + middle, marked.end(), falling);
}

void msgunmark()
{
  bool found = false;
  const int at = seekmark(dbrecno(mbase), found);
  if (found) marked.erase(marked.begin() + at);
}

void sortmark()
{
  std::sort(marked.begin(), marked.end(), datebefore);
  marksorted = true;
}

void unsortmark()
{
  std::sort(marked.begin(), marked.end(), [](const markrec& a, const markrec& b) { return a.recno > b.recno; });
  marksorted = false;
}

bool ubmarked(int32_t rec)
{
  bool found = false;
  seekbmark(rec, found);
  return found;
}

void ubaddmark(int32_t rec)
{
  bool found = false;
  const int at = seekbmark(rec, found);
  if (found || static_cast<int>(bmarked.size()) >= maxbmark) return;
  // at is the last greater number, or -1, so inserting behind it keeps the list falling.
  bmarked.insert(bmarked.begin() + (at + 1), rec);
}

void ubunmark(int32_t rec)
{
  bool found = false;
  const int at = seekbmark(rec, found);
  if (found) bmarked.erase(bmarked.begin() + at);
}

void resetmarks()
{
  marked.clear();
  bmarked.clear();
  marksorted = false;
}

namespace {

const ResetRegistration registeredreset{"msgbase/marks", resetmarks};

}  // namespace

}  // namespace dunrik
