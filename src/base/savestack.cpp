/*
 * Keeps byte copies of variables in a file-local vector used as a stack, each with the address it
 * came from, which spop() compares before it copies the bytes back.
 */
#include "base/savestack.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"

namespace dunrik {

namespace {

struct Ste {
  std::vector<unsigned char> inhalt;  // the saved bytes
  const void* adr;                    // the variable they came from
};

std::vector<Ste> stack;

[[noreturn]] void stackerror(const char* text) { fatalerror(std::string("<Stack> ") + text); }

}  // namespace

void spush(const void* x, uint16_t size)
{
  auto p = static_cast<const unsigned char*>(x);
  stack.push_back(Ste{std::vector<unsigned char>(p, p + size), x});
}

void spop(void* x)
{
  if (stack.empty()) stackerror("Underflow");
  if (stack.back().adr != x) stackerror("var mismatch");
  const auto& bytes = stack.back().inhalt;
  // The length comes from the entry, not from the caller; an entry pushed with size 0 has nothing
  // to copy.
  if (!bytes.empty()) std::memcpy(x, bytes.data(), bytes.size());
  stack.pop_back();
}

int spushcount() { return static_cast<int>(stack.size()); }

}  // namespace dunrik
