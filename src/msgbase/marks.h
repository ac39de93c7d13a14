// Mark lists, in memory only: the marked messages (MSGS record number,
// arrival date, internal number; at most 20,000, normally in falling
// record-number order, in date order after sortmark) and the marked rows
// of the board or user list (at most 1,000 record numbers, always
// falling). The browser marks and asks; batch commands walk the lists.
#pragma once

#include <cstdint>
#include <vector>

namespace dunrik {

struct markrec {
  int32_t recno = 0;  // physical record number in MSGS
  int32_t datum = 0;  // EmpfDatum, packed date
  int32_t intnr = 0;  // INT_NR
};

inline constexpr int maxmark = 20000;
inline constexpr int maxbmark = 1000;

extern std::vector<markrec> marked;   // marked.size() is the mark count
extern bool marksorted;
extern std::vector<int32_t> bmarked;  // falling record numbers

// On the current record of mbase.
bool msgmarked();
void msgaddmark();
// The mark of the current record of mbase.
markrec msgmarkrec();
// Adds marks of records not marked yet, in their order up to the limit,
// as msgaddmark() one by one would: one merge, not one insert each.
void msgaddmarks(std::vector<markrec> add);
void msgunmark();
// Date order (EmpfDatum unsigned, then INT_NR) and back to record order.
void sortmark();
void unsortmark();

bool ubmarked(int32_t rec);
void ubaddmark(int32_t rec);
void ubunmark(int32_t rec);

// Empties both lists.
void resetmarks();

}  // namespace dunrik
