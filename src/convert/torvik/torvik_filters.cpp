#include "convert/torvik/torvik_filters.h"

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
  int32_t start = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (p[i] == '\r' && p[i + 1] == '\n') {
      int32_t n = i - start;
      int32_t done = n > 0 ? FOtherStream->write(p + start, n) : 0;
      if (done < n) {
        FBytesWritten += start + done;
        return start + done;
      }
      start = i + 1;  // the CR is dropped, the LF starts the next stretch
    }
  }
  FLastCharWasCR = p[count - 1] == '\r';
  int32_t n = count - start - (FLastCharWasCR ? 1 : 0);
  int32_t done = n > 0 ? FOtherStream->write(p + start, n) : 0;
  int32_t taken = done < n ? start + done : count;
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
