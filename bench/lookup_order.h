// The rows of bench/btree_bench.cpp and bench/btree_vs_sqlite.cpp, and the
// order of their random lookups: both sides seek the same keys in the same
// shuffled order (a Fisher-Yates shuffle driven by a fixed xorshift, so the
// order is the same in every run and in both programs).
#pragma once

#include <cstdint>
#include <vector>

namespace benchrows {

constexpr int kRows = 200000;

inline long long key_of(int i)
{
  return (static_cast<long long>(i) * 7919) % 200003;
}

// Row numbers 1 to kRows in random order.
inline std::vector<int> random_order()
{
  std::vector<int> order(kRows);
  for (int i = 0; i < kRows; ++i) order[i] = i + 1;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = kRows - 1; i > 0; --i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const int j = static_cast<int>(x % static_cast<uint64_t>(i + 1));
    const int t = order[i];
    order[i] = order[j];
    order[j] = t;
  }
  return order;
}

}  // namespace benchrows
