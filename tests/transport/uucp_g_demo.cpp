// Our UUCP call as a program, for the benchmark beside uucico: the line is
// standard input (a pty, opened read-write), the far end a uucico slave.
//   uucp_g_demo LETTER WINDOW PACKET COMMANDFILE DOWNSPOOL FILEPATH
// runs one call with the protocol letter, window and packet size: the jobs
// of COMMANDFILE go out, what the far end has comes in. Exit status 0 when
// both phases ended well.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "transport/uucp_netcall.h"
#include "objcom/fdstream.h"

using namespace dunrik;

int main(int argc, char** argv)
{
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s LETTER WINDOW PACKET COMMANDFILE DOWNSPOOL FILEPATH\n", argv[0]);
    return 2;
  }
  TFdStream line(0, false);
  TUUCPNetcall nc(line);
  nc.uuname = "dunrik";
  nc.uuprotos = argv[1];
  nc.maxwinsize = static_cast<uint8_t>(std::atoi(argv[2]));
  nc.maxpacketsize = static_cast<uint16_t>(std::atoi(argv[3]));
  nc.commandfile = argv[4];
  nc.downspool = argv[5];
  nc.filepath = argv[6];
  nc.handshaketimeout = 30;
  nc.logsink = [](char c, const std::string& t) { std::fprintf(stderr, "%c %s\n", c, t.c_str()); };
  const int32_t result = nc.performnetcall();
  line.close();
  return result == 0 ? 0 : 1;
}
