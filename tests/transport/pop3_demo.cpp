// pop3_demo: fetches every mail of a POP3 mailbox into a directory (one
// file per mail, lines ended by LF), for the benchmark.
//
//   pop3_demo HOST PORT OUTDIR
//
// The account comes from the environment variables POP3_USER and
// POP3_PASSWORD, never from the command line. Logs in with USER/PASS
// (POP3_APOP=1: APOP). Prints "fetched N" and exits 0 when every mail came.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "transport/pop3.h"

int main(int argc, char** argv)
{
  using namespace dunrik;
  if (argc != 4) {
    std::fprintf(stderr, "usage: pop3_demo HOST PORT OUTDIR\n");
    return 2;
  }
  int fetched = 0;
  try {
    TPOP3 pop(argv[1], nullptr);
    pop.setport(std::atoi(argv[2]));
    pop.escapepressed = [] { return false; };
    const char* u = std::getenv("POP3_USER");
    const char* p = std::getenv("POP3_PASSWORD");
    pop.fuser = u ? u : "";
    pop.fpassword = p ? p : "";
    const char* apop = std::getenv("POP3_APOP");
    pop.fuseapop = apop && std::string(apop) == "1";
    pop.fonlynew = false;
    pop.connect();
    if (!pop.stat()) throw EPOP3("STAT refused");
    for (int32_t i = 1; i <= pop.fmailcount; ++i) {
      std::vector<std::string> lines;
      if (!pop.retr(i, lines)) throw EPOP3("RETR " + std::to_string(i) + " refused");
      std::ofstream f(std::string(argv[3]) + "/" + std::to_string(i), std::ios::binary);
      for (const std::string& l : lines) f << l << '\n';
      ++fetched;
    }
    pop.disconnect();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("fetched %d\n", fetched);
  return 0;
}
