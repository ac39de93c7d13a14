// 10,000 sends of a short private mail into one server's outgoing buffer
// (the send procedure without dialog, stored copy included). The counters
// give the time per send over the first and the last thousand sends: the
// append to the buffer does not grow with the buffer, so both stay alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sendbase.h"
#include "base/upcalls.h"
#include "base/settings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "send/dosend.h"

namespace dunrik {
namespace {

constexpr int kSends = 10000;

void BM_TenThousandSendsIntoOneBuffer(benchmark::State& state)
{
  for (auto _ : state) {
    const bench::SendBenchBase base("dosend");
    const std::string& dir = base.dir;
    const std::string text = dir + "/text.txt";
    std::ofstream(text, std::ios::binary) << "Hallo,\r\n\r\nein kurzer Gruss.\r\n";

    using clock = std::chrono::steady_clock;
    double first = 0, last = 0;
    for (int i = 0; i < kSends; ++i) {
      SendRequest a;
      a.pm = true;
      a.datei = text;
      a.empfaenger = "user" + std::to_string(i % 50) + "@example.org";
      a.betreff = "Message " + std::to_string(i);
      const auto t0 = clock::now();
      if (!send::dosend(a)) std::abort();
      const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count();
      if (i < 1000) first += us;
      if (i >= kSends - 1000) last += us;
    }
    state.counters["us_per_send_first_1000"] = first / 1000;
    state.counters["us_per_send_last_1000"] = last / 1000;
    state.counters["buffer_MB"] = static_cast<double>(std::filesystem::file_size(dir + "/ZBOX.PP")) / 1e6;
  }
}
BENCHMARK(BM_TenThousandSendsIntoOneBuffer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace dunrik
