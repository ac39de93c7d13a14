// imap_demo: fetches every mail of an IMAP inbox into a directory (one file
// per mail, lines ended by LF), for the benchmark.
//
//   imap_demo HOST PORT OUTDIR
//
// The account comes from the environment variables IMAP_USER and
// IMAP_PASSWORD, never from the command line. Prints "fetched N" and exits
// 0 when every mail came.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "transport/imap.h"

int main(int argc, char** argv)
{
  using namespace dunrik;
  if (argc != 4) {
    std::fprintf(stderr, "usage: imap_demo HOST PORT OUTDIR\n");
    return 2;
  }
  int fetched = 0;
  try {
    TIMAP imap(argv[1], nullptr);
    imap.setport(std::atoi(argv[2]));
    imap.escapepressed = [] { return false; };
    const char* u = std::getenv("IMAP_USER");
    const char* p = std::getenv("IMAP_PASSWORD");
    imap.fuser = u ? u : "";
    imap.fpassword = p ? p : "";
    imap.fonlynew = false;
    imap.connect();
    if (!imap.stat()) throw EIMAP("SELECT refused");
    for (int32_t i = 1; i <= imap.fmailcount; ++i) {
      std::vector<std::string> lines;
      imap.retr(i, lines);
      if (lines.empty()) throw EIMAP("FETCH " + std::to_string(i) + " refused");
      std::ofstream f(std::string(argv[3]) + "/" + std::to_string(i), std::ios::binary);
      for (const std::string& l : lines) f << l << '\n';
      ++fetched;
    }
    imap.disconnect();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("fetched %d\n", fetched);
  return 0;
}
