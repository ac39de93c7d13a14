/*
 * Holds the device-independent half of a line. read, write, the echo check, the flush and the
 * bounded wait are built on virtual calls, and those calls have logged fallbacks here for devices
 * that do not override them. charavail, charcount and readytosend all draw on getbufferstatus, so
 * a device that supplies it gets these three as well. flushoutbuffer waits through waituntil,
 * which alternates a test, the idle routine and waitevent; sendstring counts its own sleeps
 * instead.
 */
#include "objcom/commstream.h"

#include <algorithm>

#include "base/debug.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ObjCOM";

}  // namespace

void TCommStream::notoverloaded(const char* method)
{
  debuglog(badge, std::string("Method ") + method + " not overloaded", 1);
}

int32_t TCommStream::read(void* buffer, int32_t count)
{
  // The count starts at zero, so a readblock that leaves it alone reads as nothing received.
  int32_t n = 0;
  readblock(buffer, count, n);
  return n;
}

int64_t TCommStream::seek(int64_t offset, int origin)
{
  // Offset 0 from the beginning is a real move, not a query, and therefore throws like other
  // offsets.
  if (offset == 0 && (origin == socurrent || origin == soend)) return -1;
  throw ECommStreamError("Invalid stream operation");
}

int32_t TCommStream::write(const void* buffer, int32_t count)
{
  int32_t n = 0;
  sendblock(buffer, count, n);
  return n;
}

bool TCommStream::openquick(int32_t) { notoverloaded("OpenQuick"); return false; }

bool TCommStream::open(uint8_t, int32_t, uint8_t, char, uint8_t)
{
  notoverloaded("open");
  return false;
}

bool TCommStream::openkeep(uint8_t) { notoverloaded("OpenKeep"); return false; }

void TCommStream::getmodemstatus(uint8_t& linestatus, uint8_t& modemstatus)
{
  notoverloaded("GetModemStatus");
  linestatus = modemstatus = 0;
}

bool TCommStream::initsucceeded() { return !initfailed; }

bool TCommStream::setline(int32_t, char, uint8_t, uint8_t)
{
  notoverloaded("SetLine");
  return false;
}

int32_t TCommStream::getbpsrate()
{
  notoverloaded("GetBPSRate");
  // A plausible nonzero rate, so a caller that divides by it does not divide by zero.
  return 56000;
}

bool TCommStream::charavail()
{
  int32_t infree, outfree, inused, outused;
  getbufferstatus(infree, outfree, inused, outused);
  return inused != 0;
}

int32_t TCommStream::charcount()
{
  int32_t infree, outfree, inused, outused;
  getbufferstatus(infree, outfree, inused, outused);
  return inused;
}

char TCommStream::getchar() { notoverloaded("GetChar"); return 0; }

void TCommStream::readblock(void*, int32_t, int32_t& reads)
{
  notoverloaded("ReadBlock");
  reads = 0;
}

bool TCommStream::sendchar(char) { notoverloaded("SendChar"); return false; }

// With the fallback getbufferstatus the room is 0, so only a blocklen of 0 or less counts as
// ready.
bool TCommStream::readytosend(int32_t blocklen)
{
  int32_t infree, outfree, inused, outused;
  getbufferstatus(infree, outfree, inused, outused);
  return outfree >= blocklen;
}

void TCommStream::sendblock(const void*, int32_t, int32_t& written)
{
  notoverloaded("SendBlock");
  written = 0;
}

void TCommStream::sendwait(const void* block, int32_t blocklen, int32_t& written, const SliceProc&)
{
  // The slice routine is not called here; a device that wants it called during a long send
  // overrides this.
  sendblock(block, blocklen, written);
}

std::string TCommStream::getdriverinfo() { notoverloaded("GetDriverInfo"); return {}; }

int32_t TCommStream::gethandle() { notoverloaded("GetHandle"); return -1; }

void TCommStream::close() { notoverloaded("Close"); }

void TCommStream::getbufferstatus(int32_t& infree, int32_t& outfree, int32_t& inused,
                                  int32_t& outused)
{
  notoverloaded("GetBufferStatus");
  infree = outfree = inused = outused = 0;
}

void TCommStream::purgeoutbuffer() { notoverloaded("PurgeOutBuffer"); }
void TCommStream::purgeinbuffer() { notoverloaded("PurgeInBuffer"); }
void TCommStream::pausecom(bool) { notoverloaded("PauseCom"); }
void TCommStream::resumecom(bool) { notoverloaded("ResumeCom"); }
bool TCommStream::carrier() { notoverloaded("Carrier"); return false; }
void TCommStream::setflow(bool, bool, bool) { notoverloaded("SetFlow"); }
void TCommStream::setdtr(bool) { notoverloaded("SetDTR"); }

void TCommStream::flushoutbuffer(const SliceProc& slice)
{
  int32_t infree, outfree, inused, outused;
  getbufferstatus(infree, outfree, inused, outused);
  if (outused <= 1 || !carrier()) return;
  // Bounded like every wait; slice twice per look, as the callers expect.
  waituntil(
      [&] {
        // Refreshes the captured counters on each look. A lost carrier answers true, so the wait
        // ends quietly instead of raising ENetcallHangup; running out of time still raises
        // ENetcallTimeout.
        getbufferstatus(infree, outfree, inused, outused);
        if (outused <= 1 || !carrier()) return true;
        if (slice) {
          slice();
          slice();
        }
        return false;
      },
      false, true);
}

bool TCommStream::sendstring(const std::string& temp, bool expectecho)
{
  // Must come before the send, or bytes received earlier would be counted and compared as echo.
  if (expectecho) purgeinbuffer();
  debuglog(badge, "SendString: " + std::to_string(temp.size()), 3);
  int32_t written = 0;
  sendblock(temp.data(), static_cast<int32_t>(temp.size()), written);
  if (!expectecho) return written == static_cast<int32_t>(temp.size());
  // Nothing sent means no echo to wait for; an empty text with expectecho therefore gives false.
  if (written <= 0) return false;
  debuglog(badge, "begin waiting", 3);
  constexpr int commandtimeout = 500;
  int waited = 0;
  // Ends as soon as enough bytes are there, otherwise after five sleeps of 100 ms.
  while (charcount() < written && waited < commandtimeout) {
    sleepfor(std::chrono::milliseconds(100));
    waited += 100;
    if (int32_t n = charcount(); n > 0)
      debuglog(badge, "SendString: got CharCount " + std::to_string(n), 4);
  }
  int32_t avail = charcount();
  // Asks only for what has arrived, so readblock need not wait for the rest: with 10 bytes sent
  // and 6 back, 6 are read and the final comparison fails.
  if (avail < written) written = avail;
  std::string echo;
  if (written >= 1) {
    echo.resize(static_cast<std::size_t>(written));
    int32_t got = 0;
    readblock(echo.data(), written, got);
    echo.resize(static_cast<std::size_t>(std::clamp(got, 0, written)));
  }
  // The echo of a login may hold a password: only its length is logged.
  debuglog(badge,
           "end waiting CharCount: " + std::to_string(charcount()) + ", Written: " +
               std::to_string(written) + ", CommandTimeout: " + std::to_string(commandtimeout) +
               " Echo: " + std::to_string(echo.size()) + " bytes",
           3);
  errorstr = echo.substr(0, 255);
  // Compares the whole echo, not the shortened copy, so a text over 255 bytes can still match.
  return echo == temp;
}

void TCommStream::waituntil(const std::function<bool()>& ready, bool needcarrier, bool forwrite)
{
  Clock& c = clock();
  // Fixed once at the start; the deadline is asked again in each round, so an owner may move it
  // during the wait. With 60 seconds set and a deadline 5 seconds away, the wait ends after 5.
  const MonoTime bound = c.now() + seconds(iotimeout_);
  for (;;) {
    // Tested before carrier and time, so even a timeout of 0 gets one look.
    if (ready()) return;
    if (needcarrier && !carrier()) throw ENetcallHangup();
    MonoTime now = c.now();
    MonoTime until = bound;
    if (deadline_) until = std::min(until, deadline_());
    if (now >= until) throw ENetcallTimeout();
    if (idle_) idle_();
    // The 20 ms cap brings the carrier test and the idle routine round again even if the line
    // stays silent.
    waitevent(std::min<MonoDuration>(until - now, std::chrono::milliseconds(20)), forwrite);
  }
}

void TCommStream::waitevent(MonoDuration max, bool)
{
  sleepfor(std::min<MonoDuration>(max, std::chrono::milliseconds(1)));
}

}  // namespace dunrik
