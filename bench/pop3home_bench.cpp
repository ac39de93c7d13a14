// Makes a program directory whose one server fetches mail by POP3, for
// bench/journey_pop3_vs_fetchmail.sh (the first-start wizard offers no
// POP3 server): DUNRIK_POP3_HOME names the new directory, DUNRIK_POP3_PORT
// the port of the POP3 server on 127.0.0.1, DUNRIK_POP3_USER and
// DUNRIK_POP3_PASS its account. The server is "POP" (files POP.*), known
// mails are left on the server. Without the variables it is skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/boxpar.h"
#include "database/database.h"
#include "msgformat/nettype.h"
#include "newhome.h"

namespace dunrik {
namespace {

void BM_Pop3ProgramDirectory(benchmark::State& state)
{
  const char* home = std::getenv("DUNRIK_POP3_HOME");
  const char* port = std::getenv("DUNRIK_POP3_PORT");
  const char* user = std::getenv("DUNRIK_POP3_USER");
  const char* pass = std::getenv("DUNRIK_POP3_PASS");
  if (!home || !port || !user || !pass) {
    state.SkipWithError("DUNRIK_POP3_HOME / _PORT / _USER / _PASS not set");
    return;
  }
  for (auto _ : state) {
    bench::newprogramdir(home);
    bench::addserver("POP", nt_pop3, user, user, "bench.example");
    BoxRec bp;
    defaultboxpar(nt_pop3, &bp);
    bp.boxname = "POP";
    bp.username = user;
    bp.pointname = user;
    bp.pop3_ip = "127.0.0.1";
    bp.pop3_port = std::atoi(port);
    bp.pop3_id = user;
    bp.pop3_pwd = pass;
    bp.pop3_clear = false;
    bp.pop3_onlynew = true;
    bp.smtp_ip = "";
    if (!writebox("POP", &bp)) state.SkipWithError("server file not written");
    closedatabases();
  }
}

BENCHMARK(BM_Pop3ProgramDirectory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
