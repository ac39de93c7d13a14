// Writing a message part in its sending form, from a file to a file: a
// binary attachment as base64, and a code page 437 text sent as UTF-8.
// BM_Send* analyse the file (as adding a part does) and write it through
// the filter chain; BM_Write* time the writing alone. The inputs come from $DUNRIK_SENDBODY_DIR (made by
// sendbody_vs_base64_iconv.sh); without it the benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "dwlib/stream.h"
#include "msgformat/nettype.h"
#include "send/mimewrite.h"

namespace dunrik::send {
namespace {

std::string benchdir()
{
  const char* d = std::getenv("DUNRIK_SENDBODY_DIR");
  return d ? std::string(d) + "/" : std::string();
}

// Adds the part for the input file as the composer does (analysis
// included); false when there is no input directory.
bool addpart(benchmark::State& state, TSendPartList& parts, const std::string& input, bool isfile)
{
  const std::string dir = benchdir();
  if (dir.empty()) {
    state.SkipWithError("DUNRIK_SENDBODY_DIR not set");
    return false;
  }
  PartContext ctx;
  ctx.netztyp = nt_uucp;
  if (isfile)
    addfilepart(parts, dir + input, false, ctx);
  else
    addmessagepart(parts, dir + input, false, false, ctx);
  return true;
}

void writepart(TSendAttach_Part& part)
{
  TFileStream out(benchdir() + "ours.out", fmCreate);
  mimewritecontentwithheaders(out, part, "");
}

void run(benchmark::State& state, const std::string& input, bool isfile)
{
  for (auto _ : state) {
    TSendPartList parts;
    if (!addpart(state, parts, input, isfile)) return;
    writepart(*parts[0]);
  }
}

// The writing alone, the part analysed once before.
void write(benchmark::State& state, const std::string& input, bool isfile)
{
  TSendPartList parts;
  if (!addpart(state, parts, input, isfile)) return;
  for (auto _ : state) writepart(*parts[0]);
}

void BM_SendBinaryBase64(benchmark::State& state) { run(state, "binary", true); }
void BM_SendCp437TextUtf8(benchmark::State& state) { run(state, "cp437text", false); }
void BM_WriteBinaryBase64(benchmark::State& state) { write(state, "binary", true); }
void BM_WriteCp437TextUtf8(benchmark::State& state) { write(state, "cp437text", false); }

BENCHMARK(BM_SendBinaryBase64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SendCp437TextUtf8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteBinaryBase64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteCp437TextUtf8)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace dunrik::send
