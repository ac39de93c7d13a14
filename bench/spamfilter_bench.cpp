// The spam filter on a corpus of mbox files (bench/spam_vs_bogofilter.sh
// writes it and names its directory in DUNRIK_SPAM_CORPUS):
//  BM_SpamTrain  every message of train-spam.mbox and train-ham.mbox
//                registered into a fresh SPAMFLT,
//  BM_SpamRate   every message of rate.mbox rated with one calculator, as
//                the import does (reading and splitting the mbox included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/settings.h"
#include "database/dbindex.h"
#include "dwlib/stream.h"
#include "msgbase/schema.h"
#include "msgbase/spamfilter.h"

namespace dunrik {

namespace {

std::string corpus(const std::string& name)
{
  const char* dir = std::getenv("DUNRIK_SPAM_CORPUS");
  return dir ? std::string(dir) + "/" + name : std::string();
}

// The messages of an mbox file (each without its "From " line).
std::vector<std::string> readmbox(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(f)), {});
  std::vector<std::string> msgs;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t start = all.find('\n', pos);
    if (start == std::string::npos) break;
    ++start;
    size_t next = all.find("\nFrom ", start);
    const size_t end = next == std::string::npos ? all.size() : next + 1;
    msgs.push_back(all.substr(start, end - start));
    pos = end;
  }
  return msgs;
}

struct SpamBase {
  std::string dir, savedown;
  SpamBase()
  {
    char tmpl[] = "/tmp/dunrik_spambench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    savedown = ownpath;
    ownpath = dir + "/";
    installmsgbasehooks();
    dbsetindexcache(100);  // as the program's start-up sets it
    createmsgbasetable("SPAMFLT");
  }
  ~SpamBase()
  {
    closespamfilter();
    ownpath = savedown;
    std::filesystem::remove_all(dir);
  }
  void train()
  {
    for (const auto& [file, status] : {std::pair{"train-spam.mbox", stSpam}, std::pair{"train-ham.mbox", stHam}})
      for (const std::string& m : readmbox(corpus(file))) {
        TMemoryStream s(m);
        register_message_as_spam(s, status, stUnknown);
      }
  }
};

void BM_SpamTrain(benchmark::State& state)
{
  if (corpus("").empty()) {
    state.SkipWithError("DUNRIK_SPAM_CORPUS not set");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto base = std::make_unique<SpamBase>();
    state.ResumeTiming();
    base->train();
    state.PauseTiming();
    base.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SpamTrain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SpamRate(benchmark::State& state)
{
  if (corpus("").empty()) {
    state.SkipWithError("DUNRIK_SPAM_CORPUS not set");
    return;
  }
  SpamBase base;
  base.train();
  int64_t spam = 0, ham = 0, n = 0;
  for (auto _ : state) {
    TSpamicityCalculator calc;
    for (const std::string& m : readmbox(corpus("rate.mbox"))) {
      TMemoryStream s(m);
      calc.calculatemessagespamicity(s);
      spam += calc.getisspam();
      ham += calc.getisham();
      ++n;
    }
    calc.closedatabase();
  }
  state.counters["messages"] = static_cast<double>(n) / static_cast<double>(state.iterations());
  state.counters["spam"] = static_cast<double>(spam) / static_cast<double>(state.iterations());
  state.counters["ham"] = static_cast<double>(ham) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpamRate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

}  // namespace dunrik
