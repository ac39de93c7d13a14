/*
 * Queues decoded keys and deals them out one character at a time. The functions share the queue,
 * the rest of the key being read and the shift word, and look at these before asking the decoder
 * for more.
 */
#include "platform/keys_console.h"

#include <deque>
#include <string>

#include "platform/screen.h"

namespace dunrik {

namespace {

std::deque<DecodedKey> waiting;  // decoded, not yet read
std::string current;             // the rest of the key being read
std::uint16_t shiftstate = 0;
char32_t refused = 0;

KeyDecoder decoder([](int timeout_ms) { return screenbackend().readinput(timeout_ms); });

// False means either a timeout or input that made no key; decoder.gotinput() tells the two apart.
bool fetch(int timeout_ms)
{
  if (auto k = decoder.next(timeout_ms)) {
    waiting.push_back(std::move(*k));
    return true;
  }
  return false;
}

}  // namespace

bool conskeypressed()
{
  if (!current.empty() || !waiting.empty()) return true;
  screenflush();
  // Bytes that make no key (an unknown sequence) are passed over.
  while (true) {
    if (fetch(0)) return true;
    if (!decoder.gotinput()) return false;
  }
}

bool conswaitkey(int timeout_ms)
{
  if (!current.empty() || !waiting.empty()) return true;
  screenflush();
  // Unusable bytes end the wait early; conskeypressed() then picks up what else has arrived,
  // without waiting again.
  return fetch(timeout_ms) || conskeypressed();
}

char consreadkey()
{
  if (current.empty()) {
    if (waiting.empty()) {
      screenflush();
      // An unknown sequence or a Scroll-Lock toggle also ends a fetch without a key.
      while (!fetch(-1)) {
      }
    }
    current = std::move(waiting.front().key);
    // Set only when a key begins, so both reads of an extended key see the same shift word.
    shiftstate = waiting.front().shift;
    if (waiting.front().refused != 0) refused = waiting.front().refused;
    waiting.pop_front();
  }
  char c = current.front();
  current.erase(0, 1);
  return c;
}

std::uint16_t conskbstat() { return shiftstate | (decoder.scrolllock() ? kShiftScrollLock : 0); }

char32_t consrefusedchar() { return refused; }

KeyDecoder& conskeydecoder() { return decoder; }

void resetconsolekeys()
{
  waiting.clear();
  current.clear();
  shiftstate = 0;
  refused = 0;
  decoder.reset();
}

}  // namespace dunrik
