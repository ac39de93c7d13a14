// nntp_demo: fetches every article of a news group into one rnews batch
// file (LF line ends), fifteen requests at a time, for the benchmark.
//
//   nntp_demo HOST PORT GROUP OUTFILE
//
// Prints "fetched N" (the batch's articles) and exits 0 on success.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "transport/nntp.h"

int main(int argc, char** argv)
{
  using namespace dunrik;
  if (argc != 5) {
    std::fprintf(stderr, "usage: nntp_demo HOST PORT GROUP OUTFILE\n");
    return 2;
  }
  int fetched = 0;
  try {
    TNNTP nntp(argv[1], nullptr);
    nntp.setport(std::atoi(argv[2]));
    nntp.escapepressed = [] { return false; };
    if (!nntp.connect()) throw ENNTP("connect failed: " + nntp.errormsg);
    nntp.selectgroup(argv[3]);
    std::vector<std::string> list;
    for (int32_t first = nntp.firstnr; first <= nntp.lastnr; first += 15)
      nntp.getmessage(first, std::min(15, nntp.lastnr - first + 1), list, false);
    nntp.disconnect();
    std::ofstream f(argv[4], std::ios::binary);
    for (const std::string& l : list) {
      f << l << '\n';
      fetched += l.rfind("#! rnews ", 0) == 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("fetched %d\n", fetched);
  return 0;
}
