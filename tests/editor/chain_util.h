// Chains of paragraphs for editor tests: made from lines, read back as
// lines, freed at the end of the test.
#pragma once

#include <string>
#include <vector>

#include "editor/parstore.h"

namespace dunrik::editor::test {

inline absatzp makechain(const std::vector<std::string>& lines, bool umbruch = true)
{
  absatzp first = nullptr, last = nullptr;
  for (const std::string& l : lines) {
    absatzp p = allocabsatz(l, umbruch);
    p->prev = last;
    (last ? last->next : first) = p;
    last = p;
  }
  return first;
}

inline std::vector<std::string> texts(absatzp p)
{
  std::vector<std::string> v;
  for (; p; p = p->next) v.emplace_back(p->text());
  return v;
}

inline std::vector<bool> wrapflags(absatzp p)
{
  std::vector<bool> v;
  for (; p; p = p->next) v.push_back(p->umbruch);
  return v;
}

// Owns a chain for the test's lifetime.
struct Chain {
  absatzp p = nullptr;
  explicit Chain(absatzp q = nullptr) : p(q) {}
  explicit Chain(const std::vector<std::string>& lines, bool umbruch = true) : p(makechain(lines, umbruch)) {}
  ~Chain() { freeblock(p); }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  absatzp operator->() const { return p; }
};

}  // namespace dunrik::editor::test
