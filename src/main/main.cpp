// Program entry: runs a built-in tool when the first argument names one,
// otherwise the interactive program.
#include <cstdio>
#include <string>
#include <vector>

#include "main/tools.h"

int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto code = dunrik::startinternaltools(args)) return *code;
  std::puts("dunrik: the interactive program is not built yet.");
  return 0;
}
