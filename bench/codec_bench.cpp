// The codecs on whole files, as a user's tool would run them: read the
// input file, code it through the stream (or the block routine), write the
// output file. The inputs are the files of the directory named by
// DUNRIK_CODEC_DIR (bench/codecs_vs_peers.sh writes them and times qprint,
// coreutils base64, iconv and zlib's crc32 on the same bytes); without it
// these benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/crc.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/charsets/charset_stream.h"
#include "dwlib/filterstream.h"
#include "dwlib/stream.h"
#include "dwlib/unicode/dwunicode_lbr.h"
#include "msgformat/mimeencoding.h"

namespace dunrik {
namespace {

std::string codecfile(const char* name)
{
  const char* dir = std::getenv("DUNRIK_CODEC_DIR");
  return dir ? std::string(dir) + "/" + name : std::string();
}

// Reads in through a decoder chain and writes what it delivers to out.
void decodefile(const std::string& in, const std::string& out, std::unique_ptr<TConnectableStream> decoder)
{
  std::unique_ptr<TStream> chain = std::make_unique<TFileStream>(in, fmOpenRead);
  connectstream(chain, std::move(decoder));
  TFileStream o(out, fmCreate);
  std::vector<char> block(65536);
  for (;;) {
    const int32_t n = chain->read(block.data(), static_cast<int32_t>(block.size()));
    if (n <= 0) break;
    o.writebuffer(block.data(), n);
  }
}

// Reads in in blocks and writes it through an encoder chain into out.
void encodefile(const std::string& in, const std::string& out, std::unique_ptr<TConnectableStream> encoder)
{
  TFileStream i(in, fmOpenRead);
  std::unique_ptr<TStream> chain = std::make_unique<TFileStream>(out, fmCreate);
  connectstream(chain, std::move(encoder));
  std::vector<char> block(65536);
  for (;;) {
    const int32_t n = i.read(block.data(), static_cast<int32_t>(block.size()));
    if (n <= 0) break;
    chain->writebuffer(block.data(), n);
  }
  unconnectstream(chain);
}

std::string slurp(const std::string& path)
{
  TFileStream f(path, fmOpenRead);
  std::string s(static_cast<size_t>(f.size()), '\0');
  f.readbuffer(s.data(), static_cast<int32_t>(s.size()));
  return s;
}

void spit(const std::string& path, const std::string& s)
{
  TFileStream f(path, fmCreate);
  f.writebuffer(s.data(), static_cast<int32_t>(s.size()));
}

#define NEEDFILES(state)                                  \
  if (codecfile("x").empty()) {                           \
    state.SkipWithError("DUNRIK_CODEC_DIR is not set");   \
    return;                                               \
  }

void BM_CodecQpDecode(benchmark::State& state)
{
  NEEDFILES(state);
  for (auto _ : state)
    decodefile(codecfile("qp.txt"), codecfile("ours.out"), std::make_unique<TQuotedPrintableDecoderStream>());
}
BENCHMARK(BM_CodecQpDecode)->Unit(benchmark::kMillisecond);

void BM_CodecQpEncode(benchmark::State& state)
{
  NEEDFILES(state);
  for (auto _ : state)
    encodefile(codecfile("text-crlf.txt"), codecfile("ours.out"), std::make_unique<TQuotedPrintableEncoderStream>(true));
}
BENCHMARK(BM_CodecQpEncode)->Unit(benchmark::kMillisecond);

void BM_CodecBase64Encode(benchmark::State& state)
{
  NEEDFILES(state);
  for (auto _ : state)
    encodefile(codecfile("random.bin"), codecfile("ours.out"), std::make_unique<TBase64EncoderStream>());
}
BENCHMARK(BM_CodecBase64Encode)->Unit(benchmark::kMillisecond);

void BM_CodecBase64Decode(benchmark::State& state)
{
  NEEDFILES(state);
  for (auto _ : state)
    decodefile(codecfile("b64.txt"), codecfile("ours.out"), std::make_unique<TBase64DecoderStream>());
}
BENCHMARK(BM_CodecBase64Decode)->Unit(benchmark::kMillisecond);

// UTF-8 to ISO-8859-1 in one block, file to file.
void BM_CodecRecodeBlock(benchmark::State& state)
{
  NEEDFILES(state);
  for (auto _ : state)
    spit(codecfile("ours.out"), recodecharset(slurp(codecfile("utf8.txt")), csUTF8, csISO8859_1));
}
BENCHMARK(BM_CodecRecodeBlock)->Unit(benchmark::kMillisecond);

// The same through the recoding stream, in blocks of 64 KiB.
void BM_CodecRecodeStream(benchmark::State& state)
{
  NEEDFILES(state);
  for (auto _ : state)
    encodefile(codecfile("utf8.txt"), codecfile("ours.out"),
               std::make_unique<TCharsetEncoderStream>(csUTF8, csISO8859_1));
}
BENCHMARK(BM_CodecRecodeStream)->Unit(benchmark::kMillisecond);

// Code page 437 to UTF-8 through the stream (what every message shown in a
// UTF-8 terminal and every -zu body with -1522 goes through).
void BM_CodecRecodeCp437Stream(benchmark::State& state)
{
  NEEDFILES(state);
  for (auto _ : state)
    encodefile(codecfile("cp437.txt"), codecfile("ours.out"), std::make_unique<TCharsetEncoderStream>(csCP437, csUTF8));
}
BENCHMARK(BM_CodecRecodeCp437Stream)->Unit(benchmark::kMillisecond);

// CRC-32 over the file's bytes in memory (the peer's figure is zlib's crc32
// over the same bytes in memory).
void BM_CodecCrc32(benchmark::State& state)
{
  NEEDFILES(state);
  const std::string s = slurp(codecfile("random.bin"));
  for (auto _ : state) benchmark::DoNotOptimize(updcrc32block(s.data(), s.size(), 0xFFFFFFFFu) ^ 0xFFFFFFFFu);
}
BENCHMARK(BM_CodecCrc32)->Unit(benchmark::kMillisecond);

// The line breaker over UTF-8 text of long paragraphs, 72 cells, file to
// file (the peer is `fold -s -w 72`).
void BM_CodecLineBreak(benchmark::State& state)
{
  NEEDFILES(state);
  for (auto _ : state) {
    const std::string text = slurp(codecfile("paragraphs.txt"));
    TFileStream o(codecfile("ours.out"), fmCreate);
    std::string out;
    {
      TUnicodeLineBreaker lb;
      lb.setutf8();
      lb.setmaxwidth(72);
      lb.fsetsinkobj([&](std::string_view b) {
        out.append(b);
        if (out.size() >= 65536) {
          o.writebuffer(out.data(), static_cast<int32_t>(out.size()));
          out.clear();
        }
      });
      lb.adddata(text);
      lb.flushdata();
    }
    o.writebuffer(out.data(), static_cast<int32_t>(out.size()));
  }
}
BENCHMARK(BM_CodecLineBreak)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunrik
