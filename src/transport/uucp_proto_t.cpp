#include "transport/uucp_proto_t.h"

#include <cstring>

#include "base/debug.h"

namespace dunrik {

namespace {

constexpr const char* badge = "uucp-t";
constexpr int32_t kCmdBlock = 512;
constexpr int32_t kMaxBlock = 1024;

void sendall(TCommStream& line, const void* data, int32_t n)
{
  int32_t written = 0;
  line.sendblock(data, n, written);
  if (written != n) throw ENetcallHangup();
}

}  // namespace

void TUUCProtocolT::sendcommand(const std::string& command)
{
  debuglog(badge, "Sending Command: " + command, 3);
  std::string block = command;
  block.resize((command.size() / kCmdBlock + 1) * kCmdBlock, '\0');
  ftimerobj.settimeout(60);
  if (!fcommobj.sendstring(block, false)) throw ENetcallHangup();
  fnetcall.testbreak();
}

std::string TUUCProtocolT::getcommand()
{
  ftimerobj.settimeout(60);
  fnetcall.waitbytes(kCmdBlock);
  char block[kCmdBlock];
  int32_t got = 0;
  fcommobj.readblock(block, kCmdBlock, got);
  std::string command(block, strnlen(block, static_cast<std::size_t>(got)));
  debuglog(badge, "Got Command: " + command, 3);
  return command;
}

void TUUCProtocolT::sendfile(TUUCPFile& f, int32_t)
{
  debuglog(badge, "Sending File", 3);
  unsigned char buf[4 + kMaxBlock];
  for (;;) {
    fnetcall.testbreak();
    const int32_t n = f.read(buf + 4, kMaxBlock);
    if (n <= 0) break;
    buf[0] = 0;
    buf[1] = 0;
    buf[2] = static_cast<unsigned char>(n >> 8);
    buf[3] = static_cast<unsigned char>(n);
    ftimerobj.settimeout(60);
    sendall(fcommobj, buf, 4 + n);
    fileadvance(buf + 4, n);
  }
  const unsigned char end[4] = {0, 0, 0, 0};
  sendall(fcommobj, end, 4);
}

void TUUCProtocolT::recfile(TUUCPFile& f)
{
  debuglog(badge, "Receiving File", 3);
  unsigned char buf[kMaxBlock];
  for (;;) {
    ftimerobj.settimeout(90);
    fnetcall.waitbytes(4);
    unsigned char len[4];
    int32_t got = 0;
    fcommobj.readblock(len, 4, got);
    const uint32_t n = (uint32_t{len[0]} << 24) | (uint32_t{len[1]} << 16) | (uint32_t{len[2]} << 8) | len[3];
    if (n == 0) return;
    if (n > kMaxBlock) throw EUUCProtocol("UUCP-t: Illegal block size: " + std::to_string(n));
    debuglog(badge, "Block: " + std::to_string(n) + " byte(s)", 3);
    int32_t left = static_cast<int32_t>(n);
    while (left > 0) {
      ftimerobj.settimeout(60);
      fnetcall.waitbytes(1);
      const int32_t take = std::min(left, fcommobj.charcount());
      fcommobj.readblock(buf, take, got);
      if (got <= 0) continue;
      f.write(buf, got);
      fileadvance(buf, got);
      left -= got;
    }
  }
}

}  // namespace dunrik
