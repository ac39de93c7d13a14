#include "convert/torvik/torvik_filters.h"

#include <cstring>

namespace dunrik {

int32_t TWriteOnlyFilterStream::read(void*, int32_t) { throw EStreamError("Illegal stream operation."); }

int64_t TWriteOnlyFilterStream::seek(int64_t offset, int origin)
{
  if ((offset == 0 && (origin == soFromCurrent || origin == soFromEnd)) ||
      (origin == soFromBeginning && offset == FBytesWritten))
    return FBytesWritten;
  throw EStreamError("Invalid stream operation");
}

// ---------------------------------------------------------------- CR LF to LF

TCRLFtoLFStream::~TCRLFtoLFStream() { finishquietly(); }

int32_t TCRLFtoLFStream::write(const void* buffer, int32_t count)
{
  if (count <= 0) return 0;
  const char* p = static_cast<const char*>(buffer);
  if (FLastCharWasCR && p[0] != '\n') {
    // The CR of the last write was no line end after all.
    FOtherStream->writebuffer("\r", 1);
    FLastCharWasCR = false;
  }
  // Everything but the last byte, without the CR of every CR LF, goes out
  // in one write; a CR as last byte waits for the next write.
  const size_t body = static_cast<size_t>(count) - 1;
  FOut.resize(static_cast<size_t>(count));
  char* o = FOut.data();
  size_t i = 0;
  while (i < body) {
    const void* cr = std::memchr(p + i, '\r', body - i);
    const size_t k = cr ? static_cast<size_t>(static_cast<const char*>(cr) - p) : body;
    const size_t keep = cr && p[k + 1] != '\n' ? k + 1 : k;  // a lone CR stays
    std::memcpy(o, p + i, keep - i);
    o += keep - i;
    i = k + 1;
  }
  FLastCharWasCR = p[body] == '\r';
  if (!FLastCharWasCR) *o++ = p[body];
  const auto n = static_cast<int32_t>(o - FOut.data());
  const int32_t done = n > 0 ? FOtherStream->write(FOut.data(), n) : 0;
  if (done >= n) {
    FBytesWritten += count;
    return count;
  }
  // A short write: the caller's bytes behind the done output bytes, with
  // the dropped CR of a CR LF right behind them.
  FLastCharWasCR = false;
  int32_t taken = 0, out = 0;
  while (taken < count) {
    if (p[taken] == '\r' && taken + 1 < count && p[taken + 1] == '\n') {
      ++taken;
      continue;
    }
    if (out == done) break;
    ++out;
    ++taken;
  }
  FBytesWritten += taken;
  return taken;
}

void TCRLFtoLFStream::finish()
{
  if (FLastCharWasCR) {
    FLastCharWasCR = false;
    FOtherStream->writebuffer("\r", 1);
  }
}


// ---------------------------------------------------------------- dot escaping

TDotEscapeStream::~TDotEscapeStream() { finishquietly(); }

int32_t TDotEscapeStream::write(const void* buffer, int32_t count)
{
  if (count <= 0) return 0;
  const char* p = static_cast<const char*>(buffer);
  int32_t start = 0;
  for (int32_t i = 0; i < count; ++i) {
    char c = p[i];
    if (FLastWasCRLF && c == '.') {
      // Up to and including this dot; the next stretch starts at the same
      // dot, so it goes out twice.
      FOtherStream->writebuffer(p + start, i - start + 1);
      start = i;
    }
    // A lone LF ends a line too: the reader of the batch sees it as one.
    FLastWasCRLF = c == '\n';
    FLastWasCR = c == '\r';
  }
  FOtherStream->writebuffer(p + start, count - start);
  FBytesWritten += count;
  return count;
}

void TDotEscapeStream::finish()
{
  if (FFinished) return;
  FFinished = true;
  if (FLastWasCRLF)
    FOtherStream->writebuffer(".\r\n", 3);
  else
    FOtherStream->writebuffer("\r\n.\r\n", 5);
}

}  // namespace dunrik
