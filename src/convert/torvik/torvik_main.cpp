#include "convert/torvik/torvik_main.h"

#include <ctime>
#include <exception>
#include <iostream>

#include <unistd.h>

#include "base/resource.h"
#include "base/datetime.h"
#include "base/resource.h"
#include "base/upcalls.h"
#include "dwlib/console.h"
#include "convert/torvik/torvik.h"
#include "convert/torvik/torvik_mime.h"

namespace dunrik {

namespace {

int helppage()
{
  toolout() << torvikusage() << std::flush;
  return 1;
}

}  // namespace

std::string torvikusage()
{
  // Lines 50 to 65 of the tool's page, the empty ones included.
  std::string text;
  for (int line = 50; line <= 65; ++line) text += getres2(3700, line) + "\n";
  return text;
}

std::string torviktimezone(int month)
{
  return month >= 4 && month <= 9 ? "S+2" : "W+1";
}

int starttorvik(const std::vector<std::string>& args)
{
  toolout() << "Dunrik\n" << getres2(3700, 0) << "\n\n";
  const std::time_t now = wallclock();
  torvikrandomize(static_cast<uint32_t>(now) ^ static_cast<uint32_t>(getpid()) << 16);
  std::tm tm{};
  localtime_r(&now, &tm);
  setdwtimezone(torviktimezone(tm.tm_mon + 1));

  TorvikOptions options;
  try {
    options = torvikoptions(args);
  } catch (const TorvikUsageError& e) {
    // The reason first (a bad job number, say), then the help page.
    toolout() << e.what() << "\n\n";
    return helppage();
  } catch (const std::exception& e) {
    toolout() << e.what() << std::endl;
    return 1;
  }
  try {
    // Converted is only what fitted into the spool; the rest waits in the
    // buffer (code 2, not success: the buffer is not done with).
    const TorvikResult r = convert(options);
    if (const int64_t left = r.messagesleft - r.messagessetaside; left > 0)
      toolout() << getreps2(3700, 12, std::to_string(left)) << "\n";
    if (r.messagesleft > 0) return 2;
  } catch (const ConvertError& e) {
    // A failed run is reported as such, never as success.
    toolout() << e.what() << std::endl;
    return e.code();
  }
  return 0;
}

}  // namespace dunrik
