// Key scripts for the user-interface tests: typed text as keys, and
// scripts joined with +.
#pragma once

#include <string>
#include <vector>

#include "ui/keys.h"

namespace dunrik::test {

inline std::vector<taste> chars(const std::string& s)
{
  std::vector<taste> v;
  for (char c : s) v.emplace_back(1, c);
  return v;
}

inline std::vector<taste> operator+(std::vector<taste> a, const std::vector<taste>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace dunrik::test
