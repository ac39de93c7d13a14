// rescomp: compiles the readable resource sources of one language into the
// binary resource file the program reads.
//
//   rescomp --header FILE -o OUT SOURCE...   write the resource file
//   rescomp --list SOURCE...                 print the entries: number, tab,
//                                            line number (empty for a text),
//                                            tab, the code page 437 bytes in hex
//
// Every problem is reported as "FILE:LINE: message"; the exit code is 1
// when there was any, and no output file is written then.
#include <cstdio>
#include <string>
#include <vector>

#include "outfile.h"
#include "source.h"

namespace {

int usage()
{
  std::fprintf(stderr,
               "usage: rescomp --header FILE -o OUT SOURCE...\n"
               "       rescomp --list SOURCE...\n");
  return 2;
}

std::string hex(const std::string& bytes)
{
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

int report(const std::vector<std::string>& errors)
{
  for (const std::string& e : errors) std::fprintf(stderr, "rescomp: %s\n", e.c_str());
  return errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string header, output;
  bool list = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--header" && i + 1 < argc) header = argv[++i];
    else if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (a == "--list") list = true;
    else if (!a.empty() && a[0] == '-') return usage();
    else files.push_back(a);
  }
  if (files.empty() || (!list && (header.empty() || output.empty()))) return usage();

  rescomp::Sources src;
  for (const std::string& f : files) rescomp::readsource(f, src);
  if (!src.errors.empty()) return report(src.errors);

  if (list) {
    for (const auto& [nr, e] : src.entries) {
      if (!e.split) std::printf("%d\t\t%s\n", nr, hex(e.text.bytes).c_str());
      for (const auto& [lnr, t] : e.lines) std::printf("%d\t%d\t%s\n", nr, lnr, hex(t.bytes).c_str());
    }
    return 0;
  }

  std::vector<std::string> errors;
  const auto lines = rescomp::readheader(header, errors);
  std::string bytes;
  if (errors.empty()) bytes = rescomp::buildfile(src, lines, errors);
  if (!errors.empty()) return report(errors);

  if (!rescomp::writeoutput(output, bytes)) return report({output + ": cannot write the file"});
  return 0;
}
