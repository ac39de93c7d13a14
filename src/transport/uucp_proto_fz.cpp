/*
 * Commands and files travel as a plain byte stream, with all input drawn through one buffer behind
 * nextbyte(). Bytes left over after a command or a file trailer stay in that buffer for whichever
 * method reads next. sendfile() encodes a whole file, sends the checksum and lets getcommand()
 * fetch the verdict; recfile() decodes, compares and gives the verdict through sendcommand(). Both
 * loop over complete attempts, so a retry restarts the checksum and moves the file back.
 */
#include "transport/uucp_proto_fz.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/debug.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* badge = "uucp-fz";
constexpr double bytetimeout = 90;
// Unit of file reads and writes, and the number of file bytes passed to fileadvance() at a time.
constexpr int32_t block = 2048;
// Bytes of a block between two break checks.
constexpr int32_t breakstep = 256;

}  // namespace

TUUCProtocolFZ::TUUCProtocolFZ(TUUCPNetcall& netcall, bool f) : TUUCProtocolSimple(netcall), fprot(f) {}

void TUUCProtocolFZ::encode(bool fprot, uint8_t c, std::string& out)
{
  // z leaves 7eh to the trailer: 7eh in a file goes out as 7bh 3eh, so "~~" cannot arise from
  // data.
  if (!fprot) {
    if (c >= 0x7a && c <= 0x7f) {
      out += '\x7b';
      out += static_cast<char>(c - 0x40);
    } else {
      out += static_cast<char>(c);
    }
    return;
  }
  // In f the second byte stays within 20h-79h, so here too "~~" cannot come from data. Examples:
  // 0dh becomes 7ah 4dh, e4h becomes 7dh 64h, ffh becomes 7eh 3fh.
  if (c < 0x20) {
    out += '\x7a';
    out += static_cast<char>(c + 0x40);
  } else if (c < 0x7a) {
    out += static_cast<char>(c);
  } else if (c < 0x80) {
    out += '\x7b';
    out += static_cast<char>(c - 0x40);
  } else if (c < 0xa0) {
    out += '\x7c';
    out += static_cast<char>(c - 0x40);
  } else if (c < 0xfa) {
    out += '\x7d';
    out += static_cast<char>(c - 0x80);
  } else {
    out += '\x7e';
    out += static_cast<char>(c - 0xc0);
  }
}

bool TUUCProtocolFZ::initprotocol()
{
  if (fprot) fnetcall.mdelay(1200);
  return true;
}

void TUUCProtocolFZ::exitprotocol()
{
  if (fprot) fnetcall.mdelay(1000);
}

uint8_t TUUCProtocolFZ::nextbyte()
{
  // Buffered bytes go out first, without touching the line or the timer.
  if (inpos_ < inbuf_.size()) return inbuf_[inpos_++];
  ftimerobj.settimeout(bytetimeout);
  int32_t n;
  while ((n = fcommobj.charcount()) <= 0) {
    fnetcall.multi2();
    fnetcall.testtimeout();
    sleepfor(std::chrono::milliseconds(1));
  }
  inbuf_.resize(static_cast<std::size_t>(std::min<int32_t>(n, 8192)));
  int32_t got = 0;
  fcommobj.readblock(inbuf_.data(), static_cast<int32_t>(inbuf_.size()), got);
  inbuf_.resize(static_cast<std::size_t>(std::max(got, 0)));
  inpos_ = 0;
  // charcount() had promised bytes, so an empty read is taken as a lost line.
  if (inbuf_.empty()) throw ENetcallHangup();
  ftimerobj.settimeout(bytetimeout);
  return inbuf_[inpos_++];
}

void TUUCProtocolFZ::sendcommand(const std::string& command)
{
  debuglog(badge, "Sending Command: " + command, 3);
  if (!fcommobj.sendstring(command + "\r", false)) throw ENetcallHangup();
  fnetcall.testbreak();
}

std::string TUUCProtocolFZ::getcommand()
{
  std::string command;
  for (;;) {
    const uint8_t c = nextbyte();
    if (c == '\r') break;
    if (c < 0x20) continue;  // control characters are dropped
    // Tested before appending, so a command of exactly maxcommand characters still passes; dropped
    // control characters do not count.
    if (command.size() >= maxcommand) throw EUUCProtocol("UUCP-fz: command too long");
    command += static_cast<char>(c);
  }
  debuglog(badge, "Got Command: " + command, 3);
  return command;
}

void TUUCProtocolFZ::sendfile(TUUCPFile& f, int32_t startpos)
{
  uint8_t buf[block];
  std::string out;
  // A byte encodes to two at most, so a step fits without growing the string.
  out.reserve(2 * breakstep);
  for (;;) {
    // One pass of the outer loop is one complete attempt, with a fresh checksum. An empty file
    // sends just the trailer, with the starting value as its checksum.
    uint16_t sum = 0xffff;
    for (;;) {
      const int32_t n = f.read(buf, block);
      if (n <= 0) break;
      for (int32_t at = 0; at < n; at += breakstep) {
        out.clear();
        for (int32_t i = at; i < std::min(n, at + breakstep); ++i) {
          // The checksum covers the file's own bytes, before encoding; recfile() sums them after
          // decoding.
          sum = checksum(sum, buf[i]);
          encode(fprot, buf[i], out);
        }
        int32_t written = 0;
        fcommobj.sendblock(out.data(), static_cast<int32_t>(out.size()), written);
        if (written != static_cast<int32_t>(out.size())) throw ENetcallHangup();
        fnetcall.testbreak();
      }
      fileadvance(buf, n);
    }
    if (!fcommobj.sendstring("~~" + hex(sum, 4) + "\r", false)) throw ENetcallHangup();
    const std::string reply = getcommand();
    if (reply == "G") return;
    // "Q" ends up here as well: a reply other than "G" or "R" is fatal.
    if (reply != "R") throw EUUCProtocol("file transfer error - fatal error");
    if (file_errors >= 4) throw EUUCProtocol("file transfer error - too many errors");
    fnetcall.output(mcError, "file transfer error - retrying");
    fileerror();
    filerestart();
    f.seek(startpos);
  }
}

void TUUCProtocolFZ::recfile(TUUCPFile& f)
{
  uint8_t buf[block];
  for (;;) {
    int32_t count = 0;
    uint16_t sum = 0xffff;
    uint8_t esc = 0;
    // Bytes collect in buf and reach the file when a block is full or the checksum has matched.
    const auto flush = [&] {
      if (count == 0) return;
      debuglog(badge, "writing " + std::to_string(count) + " bytes", 3);
      f.write(buf, count);
      fileadvance(buf, count);
      count = 0;
    };
    const auto putchar = [&](uint8_t c) {
      esc = 0;
      buf[count++] = c;
      sum = checksum(sum, c);
      if (count == block) flush();
    };
    // Buffered bytes have not gone through fileadvance() yet, so they are added here.
    const auto position = [&] { return static_cast<int64_t>(file_pos + count); };
    // This only reports; decoding goes on and the checksum decides about the attempt.
    const auto wrongbyte = [&](uint8_t e, uint8_t c) {
      fnetcall.output(mcError, "%d: Illegal escape sequence %02x %02x", {position(), fnlower(hex(e, 2)), fnlower(hex(c, 2))});
    };
    bool trailer = false;
    while (!trailer) {
      const uint8_t c = nextbyte();
      if (esc == 0) {
        // The escape is remembered and resolved by the next byte. A byte that is illegal here is
        // reported and dropped without entering the checksum.
        if (c >= 0x7a && c <= 0x7e)
          esc = c;
        else if ((c >= 0x20 && c <= 0x79) || (!fprot && (c < 0x20 || c >= 0x80)))
          putchar(c);
        else
          fnetcall.output(mcError, "%d: Illegal character %02x", {position(), fnlower(hex(c, 2))});
        continue;
      }
      const uint8_t e = esc;
      if (e == 0x7e && c == 0x7e) {
        trailer = true;
      } else if (e == 0x7b) {
        if (c >= 0x3a && c <= 0x3f) {
          putchar(static_cast<uint8_t>(c + 0x40));
        } else {
          wrongbyte(e, c);
          putchar(c);
        }
      } else if (!fprot) {
        // z knows only the one escape.
        wrongbyte(e, c);
        // The second byte may itself open a sequence: after a damaged 7ah, the pair 7eh 7eh is
        // still seen as the trailer.
        if (c >= 0x7a && c <= 0x7e)
          esc = c;
        else
          putchar(c);
      } else {
        bool ok = false;
        uint8_t v = 0;
        // Reverses encode(): 7ah 4dh gives 0dh, 7dh 64h gives e4h. 7bh was handled above, which
        // leaves 7eh for the default.
        switch (e) {
          case 0x7a: ok = c >= 0x40 && c <= 0x5f; v = static_cast<uint8_t>(c - 0x40); break;
          case 0x7c: ok = c >= 0x40 && c <= 0x5f; v = static_cast<uint8_t>(c + 0x40); break;
          case 0x7d: ok = c >= 0x20 && c <= 0x79; v = static_cast<uint8_t>(c + 0x80); break;
          default: ok = c >= 0x3a && c <= 0x3f; v = static_cast<uint8_t>(c + 0xc0); break;
        }
        if (!ok) {
          wrongbyte(e, c);
          v = c;
        }
        putchar(v);
      }
    }
    // "~~" came: four hexadecimal digits and CR.
    uint8_t t[5];
    // The top bit is stripped, so a parity bit does not spoil the digits.
    for (uint8_t& b : t) b = nextbyte() & 0x7f;
    int32_t got = 0;
    bool valid = t[4] == '\r';
    for (int i = 0; i < 4; ++i) {
      const int d = hexdigitval(t[i]);
      valid = valid && d >= 0;
      // A bad digit counts as 0, but valid is already false then. "12AB" builds up as 1, 18, 298,
      // 4779.
      got = got * 16 + std::max(d, 0);
    }
    // The tail is written before "G" goes out, so a failing write is not reported to the sender as
    // success.
    if (valid && got == sum) {
      flush();
      sendcommand("G");
      return;
    }
    debuglog(badge,
             "Checksum Error: Got " + std::string(reinterpret_cast<const char*>(t), 4) + ", expected " + hex(sum, 4),
             3);
    if (file_errors >= 2) {
      sendcommand("Q");
      fileerror();
      throw EUUCProtocol("checksum error - too many errors");
    }
    fnetcall.output(mcError, "Checksum error - retrying");
    fnetcall.log('%', "checksum error - retrying");
    sendcommand("R");
    fileerror();
    filerestart();
    // Full blocks of the failed attempt are already in the file and must go; the tail still in buf
    // is dropped when count restarts at 0.
    f.seek(0);
    f.truncate();
  }
}

}  // namespace dunrik
