// helpcomp: compiles the readable help sources of one language into the
// help file the help viewer reads (the source format is described in
// helpsource.h).
//
//   helpcomp -o OUT SOURCE...   write the help file
//   helpcomp --pages SOURCE...  print the page numbers, one a line
//
// Every problem is reported as "FILE:LINE: message" (or with the page it
// concerns); the exit code is 1 when there was any, and no file is
// written then.
#include <cstdio>
#include <string>
#include <vector>

#include "helpsource.h"
#include "outfile.h"

namespace {

int usage()
{
  std::fprintf(stderr,
               "usage: helpcomp -o OUT SOURCE...\n"
               "       helpcomp --pages SOURCE...\n");
  return 2;
}

int report(const std::vector<std::string>& errors)
{
  for (const std::string& e : errors) std::fprintf(stderr, "helpcomp: %s\n", e.c_str());
  return errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string output;
  bool pages = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (a == "--pages") pages = true;
    else if (!a.empty() && a[0] == '-') return usage();
    else files.push_back(a);
  }
  if (files.empty() || (!pages && output.empty())) return usage();

  helpcomp::Help help;
  for (const std::string& f : files) helpcomp::readsource(f, help);
  if (help.errors.empty()) helpcomp::finish(help);
  if (!help.errors.empty()) return report(help.errors);

  if (pages) {
    for (const auto& [nr, page] : help.pages) std::printf("%d\n", nr);
    return 0;
  }
  const std::string bytes = helpcomp::buildfile(help);
  if (!rescomp::writeoutput(output, bytes)) return report({output + ": cannot write the file"});
  return 0;
}
