// The reorganisation of a large base for bench/reorg_vs_coreutils.sh:
// DUNRIK_REORG_MSGS (200,000) messages of about DUNRIK_REORG_BODY (5,000)
// bytes of text in 50 boards, every twentieth a second copy of the one
// before, are imported untimed into DUNRIK_REORG_HOME (kept afterwards, for
// the script's peers), the boards get a hold time of 70 days and the
// messages arrival dates spread over 100 days (so 30 % expire). Timed one
// after the other: the expiry scan, packing the stores it names, and the
// duplicate killer. Between packing and the duplicate killer the killer's
// keys are written to keys.txt (untimed), one line per message. Without
// the variables the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/appservices.h"
#include "base/resource.h"
#include "base/settings.h"
#include "browser/reorg.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/import.h"
#include "msgbase/initdatabase.h"
#include "msgbase/schema.h"
#include "msgbase/spamfilter.h"
#include "msgbase/store.h"
#include "msgbase/storepack.h"
#include "newhome.h"
#include "platform/screen.h"
#include "platform/screen_headless.h"
#include "ui/keys.h"

namespace dunrik {
namespace {

int envint(const char* name, int def)
{
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : def;
}

std::string buffer(int msgs, int body)
{
  std::string b;
  b.reserve(static_cast<size_t>(msgs) * (static_cast<size_t>(body) + 200));
  std::string text;
  for (int i = 0; i < msgs; ++i) {
    const int n = i % 20 == 19 ? i - 1 : i;
    char eda[32];
    std::snprintf(eda, sizeof eda, "2026%02d%02d%02d%02d00", 1 + n / 40000 % 12, 1 + n / 1440 % 28, n / 60 % 24,
                  n % 60);
    text.assign(static_cast<size_t>(body / 2 + n * 7919 % body), static_cast<char>('a' + n % 26));
    text += "\r\n";
    b += "EMP: /BENCH/B" + std::to_string(n % 50) + "\r\nABS: u" + std::to_string(n % 97) +
         "@example.org\r\nBET: Msg " + std::to_string(n) + "\r\nEDA: " + eda + "W+0\r\nMID: r" + std::to_string(n) +
         "@example.org\r\nLEN: " + std::to_string(text.size()) + "\r\n\r\n" + text;
  }
  return b;
}

double since(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Reorganisation(benchmark::State& state)
{
  const char* home = std::getenv("DUNRIK_REORG_HOME");
  const char* res = std::getenv("DUNRIK_REORG_RES");
  if (!home || !res) {
    state.SkipWithError("DUNRIK_REORG_HOME / DUNRIK_REORG_RES not set");
    return;
  }
  const int msgs = envint("DUNRIK_REORG_MSGS", 200000), body = envint("DUNRIK_REORG_BODY", 5000);
  HeadlessScreen screen;
  const ScreenBackendScope installed(screen);
  for (auto _ : state) {
    ownpath = std::string(home) + "/";
    resetsettings();
    openresource(res);
    std::filesystem::create_directories(std::string(home) + "/LOG");
    installmsgbasehooks();
    bench::usestartpasswords();
    initdatabase();
    getablsizes();
    {
      const std::string fn = std::string(home) + "/REORG.ZER";
      std::ofstream(fn, std::ios::binary) << buffer(msgs, body);
      if (!puffereinlesen(fn, "", false, false, false, 0)) state.SkipWithError("import failed");
      std::filesystem::remove(fn);
    }
    // Hold time 70 days (day mode); arrival dates spread over 100 days.
    dbsetindex(bbase, 0);
    for (dbgotop(bbase); !dbeof(bbase); dbnext(bbase)) {
      dbwritenint(bbase, bb_haltezeit, 70);
      dbwritenint(bbase, bb_flags, 0);
    }
    dbflush(bbase);
    const std::time_t now = std::time(nullptr);
    dbsetindex(mbase, 0);
    int i = 0;
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase), ++i) {
      const std::time_t t = now - static_cast<std::time_t>(i * 7 % 100) * 86400 - 3600;
      char d[16];
      std::strftime(d, sizeof d, "%y%m%d%H%M", std::localtime(&t));
      dbwritenint(mbase, mb_empfdatum, ixdat(d));
    }
    dbflush(mbase);
    state.counters["rows"] = dbreccount(mbase);

    // The expiry scan. Keys waiting: the scan's checks for Esc (one per
    // 100 messages) read Enter, and its closing box goes at once.
    bool brk = false;
    forwardkeys.assign(static_cast<size_t>(msgs) / 100 + 10, '\r');
    auto t0 = std::chrono::steady_clock::now();
    msgreorgscan(true, false, brk);
    state.counters["scan_ms"] = since(t0);
    forwardkeys.clear();
    state.counters["expired"] = static_cast<double>(reorgscan.counts.del);

    t0 = std::chrono::steady_clock::now();
    int64_t packed = 0;
    for (int nr = 0; nr < ablagen; ++nr)
      if (reorgscan.reobuf[static_cast<size_t>(nr)]) {
        const StorePack r = packstore(nr);
        if (!r.done) state.SkipWithError("packing failed");
        packed += r.newsize;
      }
    state.counters["pack_ms"] = since(t0);
    state.counters["packed_bytes"] = static_cast<double>(packed);
    {
      std::ofstream keys(std::string(home) + "/keys.txt", std::ios::binary);
      std::ofstream stores(std::string(home) + "/stores.txt");
      dbsetindex(mbase, 0);
      for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
        // The killer's key (board, date of writing, id) in hex.
        const std::string key =
            dbreadnstr(mbase, mb_brett) + dblongstr(dbreadintn(mbase, mb_origdatum)) + dbreadnstr(mbase, mb_msgid);
        std::string line;
        for (const unsigned char c : key) line += "0123456789abcdef"[c >> 4], line += "0123456789abcdef"[c & 15];
        keys << line << '\n';
      }
      for (int nr = 0; nr < ablagen; ++nr)
        if (std::filesystem::exists(std::string(home) + "/" + afile(static_cast<uint8_t>(nr))))
          stores << afile(static_cast<uint8_t>(nr)) << '\n';
    }
    t0 = std::chrono::steady_clock::now();
    dupekill(true);
    state.counters["dupes_ms"] = since(t0);
    int dupes = 0;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) dupes += dbreadintn(mbase, mb_halteflags) == 2;
    state.counters["dupes"] = dupes;
    closeablage();
    closespamfilter();
    closedatabases();
    closeresource();
  }
}

BENCHMARK(BM_Reorganisation)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
