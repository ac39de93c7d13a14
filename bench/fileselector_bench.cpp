// The file selector's first paint in a large directory: the listing, the
// sort and the drawing of the box, up to the moment it first waits for a
// key (bench/fileselector_vs_ls.sh makes the directory and names it in
// DUNRIK_FSBOX_DIR).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/settings.h"
#include "platform/keys_console.h"
#include "platform/screen.h"
#include "platform/screen_headless.h"
#include "ui/cursor.h"
#include "ui/fileselector.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace {

void BM_FileSelectorFirstPaint(benchmark::State& state)
{
  const char* dir = std::getenv("DUNRIK_FSBOX_DIR");
  if (!dir) {
    state.SkipWithError("DUNRIK_FSBOX_DIR names no directory");
    return;
  }
  using namespace dunrik;
  HeadlessScreen screen;
  resetscreenpage();
  resetconsolekeys();
  const ScreenBackendScope installed(screen);
  initkeysunit();
  initcharsetsystem(437);
  screenwidth = 80;
  screenlines = 25;
  initinoutunit();
  initwindwunit();
  fsb_info = true;
  fsb_shadow = true;
  // The first idle step means the box is painted and waits: leave it.
  multi3 = [] { pushkey(keyesc); };
  const std::string mask = std::string(dir) + "/*.*";
  std::size_t entries = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fsbox(7, mask, "", "", true, false, false));
  }
  entries = fsboxentries(mask, true).size();
  multi3 = nullptr;
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_FileSelectorFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
