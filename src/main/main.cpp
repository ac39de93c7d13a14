// Program entry: runs a built-in tool when the first argument names one,
// otherwise the interactive program. An exception that reaches the entry
// has been written to the crash report by the start-up; here it is reported
// on the restored terminal and the process ends with the crash exit code.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/startup.h"
#include "dwlib/console.h"
#include "main/install.h"
#include "main/tools.h"
#include "ui/terminal_session.h"

namespace {

std::string classname(const std::exception& e)
{
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? name.get() : typeid(e).name();
}

}  // namespace

int main(int argc, char** argv)
{
  using namespace dunrik;
  std::vector<std::string> args(argv + 1, argv + argc);
  // A tool prints the build line itself, in its language.
  if (auto code = startinternaltools(args)) return *code;
  toolwrite(buildline() + "\n");
  startargs = args;
  startargc = argc;
  startargv = argv;
  installprogramhooks();
  try {
    return starttamrix();
  } catch (const std::exception& e) {
    stopterminalscreen();
    char addr[32];
    std::snprintf(addr, sizeof addr, "%p", static_cast<const void*>(&e));
    toolwrite("\r\nException " + classname(e) + " at " + addr + ": " + e.what() + "\r\n");
    std::exit(kCrashExitCode);
  }
}
