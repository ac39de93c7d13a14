/*
 * Hands out keys from forwardkeys first and asks the console only once that string is empty. The
 * string holds plain characters, so an extended key lies in it as two.
 */
#include "ui/keys.h"

#include "platform/keys_console.h"
#include "platform/keys_decoder.h"
#include "base/resets.h"

namespace dunrik {

std::string forwardkeys;
func_test func_proc = func_dummy;

void func_dummy(taste&) {}

bool keypressed() { return !forwardkeys.empty() || conskeypressed(); }

char readkey()
{
  if (!forwardkeys.empty()) {
    char c = forwardkeys.front();
    forwardkeys.erase(0, 1);
    return c;
  }
  return consreadkey();
}

void keyboard(std::string_view s) { forwardkeys += s; }

// A later call is read before an earlier one: "a" and then "b" come out as "ba".
void _keyboard(std::string_view s) { forwardkeys.insert(0, s); }

void clearkeybuf()
{
  forwardkeys.clear();
  while (conskeypressed()) consreadkey();
}

void pushkey(const taste& t) { forwardkeys += t; }

void pushkeyv(const taste& t) { forwardkeys += t; }

namespace {

std::uint16_t kbstat() { return conskbstat(); }

}  // namespace

bool kb_shift() { return kbstat() & (kShiftRight | kShiftLeft); }
bool kb_ctrl() { return kbstat() & kShiftCtrl; }
bool kb_alt() { return kbstat() & kShiftAlt; }
bool scrollmode() { return kbstat() & kShiftScrollLock; }

// A hook takes a key for itself by emptying t; the loop then reads the next.
void _get(taste& t)
{
  do {
    t = readkey();
    if (t[0] == '\0') t += readkey();
    if (func_proc) func_proc(t);
  } while (t.empty());
}

void initkeysunit()
{
  forwardkeys.clear();
  func_proc = func_dummy;
}

namespace {

const ResetRegistration registeredreset{"ui/keys", initkeysunit};

}  // namespace

}  // namespace dunrik
