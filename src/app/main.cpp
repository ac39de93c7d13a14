// Program entry: runs a built-in tool when the first argument names one,
// otherwise the interactive program.
#include <cstdio>

int main(int /*argc*/, char** /*argv*/)
{
  std::puts("dunrik: the interactive program is not built yet.");
  return 0;
}
