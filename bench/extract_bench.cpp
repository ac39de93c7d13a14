// Opening a message for display: extract_msg in mode 1 (header view and
// body) of stored bodies of 4 KB, 1 MB and 10 MB, a code page 437 body
// shown in UTF-8 and a UTF-8 body shown in code page 437. The bodies are
// the files "cp437-<size>" and "utf8-<size>" of the directory named by
// DUNRIK_EXTRACT_BODIES (bench/extract_vs_iconv.sh writes them and times
// iconv on the same bytes); without it, generated text is used.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/appservices.h"
#include "base/settings.h"
#include "database/database.h"
#include "msgbase/extract.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"

namespace dunrik {
namespace {

// The size argument only completes the file name; bytes only sets the length of generated text. A
// file is therefore returned at whatever length it has.
std::string body(const std::string& kind, const std::string& size, size_t bytes)
{
  if (const char* dir = std::getenv("DUNRIK_EXTRACT_BODIES")) {
    std::ifstream f(std::string(dir) + "/" + kind + "-" + size, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The literals are split before "e aus" because a hex escape takes every hex digit that follows,
  // so the e would be read as part of it.
  const std::string line = kind == "utf8" ? "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen, \xE2\x94\x80\xE2\x94\x80 ok\r\n"
                                          : "Gr\x81\xE1" "e aus M\x81nchen, \xC4\xC4 ok\r\n";
  // Whole lines are added, so the text may run past bytes: the code page 437 line has 26 bytes,
  // and 4096 gives 158 lines or 4108 bytes.
  std::string s;
  while (s.size() < bytes) s += line;
  return s;
}

// A message base in a temporary directory with one message per body.
struct BenchBase {
  std::string dir;
  std::map<std::string, int32_t> recs;

  BenchBase()
  {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/dunrik_extract_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    ownpath = dir + "/";
    resetsettings();
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    extraktheader = {};
    const uint8_t items[] = {0, 1, 2, 3, 4, 7, 0};
    for (size_t i = 0; i < sizeof items; ++i) extraktheader.v[i] = items[i];
    // Seven bytes are copied, but anz is 6: the leading 0 at index 0 is not counted, the closing 0
    // is.
    extraktheader.anz = sizeof items - 1;
    const std::pair<const char*, size_t> sizes[] = {{"4k", 4096}, {"1m", 1 << 20}, {"10m", 10 << 20}};
    for (const char* kind : {"cp437", "utf8"})
      for (const auto& [name, bytes] : sizes) add(std::string(kind) + "-" + name, body(kind, name, bytes), kind);
  }
  // The store and the tables are closed before their directory is removed.
  ~BenchBase()
  {
    closeablage();
    closedatabases();
    std::filesystem::remove_all(dir);
  }

  // Appends header and body to the store file, then a record that points at them; recs keeps the
  // record number under the key for run().
  void add(const std::string& key, const std::string& text, const std::string& kind)
  {
    std::string m = "EMP: reader@example.org\r\nABS: writer@example.net (A Writer)\r\nBET: A long letter\r\n"
                    "MID: bench@example.net\r\nEDA: 20241214103000W+0\r\n";
    if (kind == "utf8") m += "CHARSET: UTF-8\r\n";
    m += "LEN: " + std::to_string(text.size()) + "\r\n\r\n";
    const std::string store = dir + "/" + afile(10);
    // The file's size before the append is the offset of the new message: 0 for the first, the
    // first one's whole length for the second.
    const int32_t adr = std::filesystem::exists(store) ? static_cast<int32_t>(std::filesystem::file_size(store)) : 0;
    std::ofstream(store, std::ios::binary | std::ios::app) << m << text;
    dbappend(mbase);
    dbwritenint(mbase, mb_ablage, 10);
    dbwritenint(mbase, mb_adresse, adr);
    // This size covers header and body, the next one the body alone, as does the LEN line.
    dbwritenint(mbase, mb_msgsize, static_cast<int32_t>(m.size() + text.size()));
    dbwritenint(mbase, mb_groesse, static_cast<int32_t>(text.size()));
    dbwritenint(mbase, mb_netztyp, 2);
    dbwritenint(mbase, mb_typ, 'T');
    dbflush(mbase);
    recs[key] = dbrecno(mbase);
  }
};

// Built on the first call and shared by all benchmarks here, so the six messages are written once,
// outside the timed loops.
BenchBase& base()
{
  static BenchBase b;
  return b;
}

// The record is selected before the loop, since extract_msg is passed no record number. The byte
// rate counts the body without its header.
void run(benchmark::State& state, const std::string& key, int32_t art)
{
  BenchBase& b = base();
  const std::string out = b.dir + "/out.txt";
  dbgo(mbase, b.recs.at(key));
  const int64_t bytes = dbreadintn(mbase, mb_groesse);
  for (auto _ : state) extract_msg(art, "", out, false, 0);
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ExtractCp437ToUtf8(benchmark::State& s, const char* size) { run(s, std::string("cp437-") + size, 1 | xmUTF8); }
void BM_ExtractUtf8ToCp437(benchmark::State& s, const char* size) { run(s, std::string("utf8-") + size, 1); }

// The quoted size completes the key looked up in recs, so it must match a name in the sizes table
// of BenchBase; at() throws on an unknown key.
BENCHMARK_CAPTURE(BM_ExtractCp437ToUtf8, 4k, "4k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractCp437ToUtf8, 1m, "1m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractCp437ToUtf8, 10m, "10m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractUtf8ToCp437, 4k, "4k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractUtf8ToCp437, 1m, "1m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExtractUtf8ToCp437, 10m, "10m")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
