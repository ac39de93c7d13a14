// Windows laid out for the screen's size: lists as high as the screen
// allows follow a change of the terminal's size (see wrelayout in
// ui/windows.h).
#pragma once

#include <functional>

#include "ui/keys.h"

namespace dunrik {

// A window laid out for the screen's size (a list as high as the screen
// allows) keeps one of these while it is open: while that window is on
// top, get() answers keyrelayout once the screen has changed size since
// the window was laid out (made or marked); the owner then closes it and
// opens it again at the size in use, in a WindowReopen, and marks it.
// keyrelayout is no key the user typed: it carries no character, and get()
// gives it once for each change of size, so that a loop that does not
// know it waits on for a key.
extern const taste keyrelayout;
class RelayoutWatch {
 public:
  RelayoutWatch();  // for the window on top now
  ~RelayoutWatch();
  RelayoutWatch(const RelayoutWatch&) = delete;
  RelayoutWatch& operator=(const RelayoutWatch&) = delete;
  // Laid out for the size in use, on top of the stack as it is now.
  void mark();
  bool due() const;
  // The window laid out anew at the size in use: close() takes it away,
  // open() lays it out again (in a WindowReopen); then marked.
  void reopen(const std::function<void()>& close, const std::function<void()>& open);

 private:
  friend void relayoutgiven();
  friend bool relayoutdue();
  RelayoutWatch* outer_;
  int depth_ = 0, seen_ = 0;
  int given_ = -1;  // the change keyrelayout was last given for
};
// Whether the innermost RelayoutWatch is due and keyrelayout was not yet
// given for this change of size (get() asks, and notes with
// relayoutgiven() that it gave it).
bool relayoutdue();
void relayoutgiven();
// While one lives, no watch made before it is due: a procedure that runs
// inside get() (a function key's) reads its keys without the waiting
// loop's keyrelayout. Watches made inside it work as usual.
class RelayoutShield {
 public:
  RelayoutShield();
  ~RelayoutShield();
  RelayoutShield(const RelayoutShield&) = delete;
  RelayoutShield& operator=(const RelayoutShield&) = delete;

 private:
  RelayoutWatch* outer_;
};
// While one lives, closing the last window does not build the screen under
// it at the new size yet (the window opens again at once); at its end it
// does, when the stack is then empty.
class WindowReopen {
 public:
  WindowReopen();
  ~WindowReopen();
  WindowReopen(const WindowReopen&) = delete;
  WindowReopen& operator=(const WindowReopen&) = delete;
};

}  // namespace dunrik
