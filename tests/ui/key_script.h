// Keys handed to a dialog one at a time while it waits: installed as the
// input loop's idle hook (multi3), it runs onidle first (which sees the
// screen as the dialog left it before reading the next key), then queues
// the next key of the script. Out of keys, a wait is an error unless
// patient is set (timed waits that end by themselves).
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"

namespace dunrik::test {

struct KeyScript {
  std::vector<taste> script;
  std::size_t next = 0;
  std::function<void()> onidle;
  bool patient = false;
  int idles = 0;

  void install() { multi3 = [this] { idle(); }; }
  static void uninstall() { multi3 = nullptr; }
  void play(std::vector<taste> keys, std::function<void()> f = {})
  {
    script = std::move(keys);
    next = 0;
    onidle = std::move(f);
  }
  void idle()
  {
    ++idles;
    if (onidle) onidle();
    if (keypressed()) return;
    if (next < script.size())
      pushkey(script[next++]);
    else if (!patient)
      throw std::logic_error("out of keys");
  }
};

}  // namespace dunrik::test
