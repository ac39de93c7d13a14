/*
 * Carries commands and files over a connection that is trusted to deliver every byte in order.
 * Files move in chunks of up to 8192 bytes, counted down from the size announced in the header,
 * which is the sole mark of where a file ends. The timer is set anew for each chunk, so it limits
 * a stall and not the whole transfer.
 */
#include "transport/uucp_proto_e.h"

#include <cstring>

#include "base/debug.h"
#include "base/numfmt.h"

namespace dunrik {

namespace {

constexpr const char* badge = "uucp-e";
constexpr int32_t kHeader = 20;
constexpr int32_t kChunk = 8192;

}  // namespace

void TUUCProtocolE::sendcommand(const std::string& command)
{
  debuglog(badge, "Sending Command: " + command, 3);
  ftimerobj.settimeout(60);
  if (!fcommobj.sendstring(command + std::string(1, '\0'), false)) throw ENetcallHangup();
  fnetcall.testbreak();
}

std::string TUUCProtocolE::getcommand()
{
  // The wait for a command is bounded like every other.
  ftimerobj.settimeout(fnetcall.handshaketimeout);
  std::string command;
  for (;;) {
    if (fcommobj.charavail()) {
      const char c = fcommobj.getchar();
      if (c == '\0') break;
      // Testing before the append accepts exactly 65536 characters; one more before the NUL ends
      // the conversation.
      if (command.size() >= maxcommand) throw EUUCProtocol("UUCP-e: command too long");
      command += c;
    } else {
      fnetcall.testtimeout();
      fnetcall.multi2();
      sleepfor(std::chrono::milliseconds(1));
    }
  }
  debuglog(badge, "Got Command: " + command, 3);
  return command;
}

void TUUCProtocolE::sendfile(TUUCPFile& f, int32_t)
{
  debuglog(badge, "Sending File", 3);
  // The header announces what is left from the current position, so a
  // restarted file carries exactly the bytes that follow it.
  const int64_t pos = f.tell();
  // A file of 5000 bytes at position 2000 announces 3000; a position beyond the end announces 0.
  int64_t remaining = f.size() - pos;
  if (remaining < 0) remaining = 0;
  // The zero fill supplies the NUL padding. An int64_t has at most 19 digits, so at least one NUL
  // remains.
  char header[kHeader] = {};
  const std::string digits = std::to_string(remaining);
  std::memcpy(header, digits.data(), digits.size());
  int32_t written = 0;
  ftimerobj.settimeout(60);
  fcommobj.sendblock(header, kHeader, written);
  if (written != kHeader) throw EUUCProtocol("send error");
  std::string buf(kChunk, '\0');
  while (remaining > 0) {
    // Reading is capped by what was announced, so a file that grows meanwhile cannot push extra
    // bytes into the stream.
    const int32_t n = f.read(buf.data(), static_cast<int32_t>(std::min<int64_t>(kChunk, remaining)));
    if (n <= 0) throw EUUCProtocol("send error");  // the file shrank under us
    ftimerobj.settimeout(60);
    fcommobj.sendblock(buf.data(), n, written);
    remaining -= written;
    fileadvance(buf.data(), n);
    if (written < n) throw EUUCProtocol("send error");
    fnetcall.testbreak();
  }
}

void TUUCProtocolE::recfile(TUUCPFile& f)
{
  debuglog(badge, "Receiving File", 3);
  ftimerobj.settimeout(60);
  fnetcall.waitbytes(kHeader);
  char header[kHeader];
  int32_t got = 0;
  fcommobj.readblock(header, kHeader, got);
  if (got < kHeader) throw EUUCProtocol("receive error");
  // A header without a NUL becomes an empty text, which the test below rejects.
  const std::string text(header, strnlen(header, kHeader) == kHeader ? 0 : strnlen(header, kHeader));
  // Eighteen digits always fit an int64_t, so std::stoll cannot overflow.
  bool numeric = !text.empty() && text.size() <= 18;
  for (char c : text) numeric = numeric && c >= '0' && c <= '9';
  if (!numeric) throw EUUCProtocol("illegal file size: '" + text + "'");
  int64_t remaining = std::stoll(text);
  std::string buf(kChunk, '\0');
  while (remaining > 0) {
    ftimerobj.settimeout(60);
    fnetcall.waitbytes(1);
    // Capping by remaining leaves bytes after the file on the line for the next read. With 10000
    // left and 300 waiting, 300 are taken.
    const int32_t take = static_cast<int32_t>(std::min<int64_t>({remaining, kChunk, fcommobj.charcount()}));
    fcommobj.readblock(buf.data(), take, got);
    if (got <= 0) continue;
    f.write(buf.data(), got);
    fileadvance(buf.data(), got);
    remaining -= got;
  }
}

}  // namespace dunrik
