// The variable save stack: a routine saves the bytes of any variable
// (a setting, a screen state) with spush, changes it freely, and restores
// it with spop. Pushes and pops nest strictly and each pop names the
// variable it restores; misuse is a programming error and ends the
// program ("<Stack> Underflow", "<Stack> var mismatch", exit code 1).
// The stack owns its saved copies; it is global and not thread-safe.
#pragma once

#include <cstdint>
#include <type_traits>

namespace dunrik {

// Saves size bytes of the variable at x.
void spush(const void* x, uint16_t size);
// Restores the variable at x from the top entry and drops the entry.
void spop(void* x);
// Number of saved entries (for tests and checks).
int spushcount();

template <class T>
void spush(const T& x)
{
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 0xFFFF);
  spush(static_cast<const void*>(&x), static_cast<uint16_t>(sizeof(T)));
}

template <class T>
void spop(T& x)
{
  static_assert(std::is_trivially_copyable_v<T>);
  spop(static_cast<void*>(&x));
}

}  // namespace dunrik
