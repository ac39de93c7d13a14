// The ZModem engine as a program, for the benchmark beside lrzsz: the line
// is standard input (a pty or a socket, opened read-write).
//   zmodem_demo send FILE...   sends the files as one batch
//   zmodem_demo recv DIR       receives a batch into DIR
// Exit status 0 when the transfer ended in order.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "transport/zmodem.h"
#include "objcom/fdstream.h"

using namespace dunrik;

int main(int argc, char** argv)
{
  if (argc < 3 || (std::strcmp(argv[1], "send") != 0 && std::strcmp(argv[1], "recv") != 0)) {
    std::fprintf(stderr, "usage: %s send FILE... | recv DIR\n", argv[0]);
    return 2;
  }
  TFdStream line(0, false);
  TZModemObj zm(&line, nullptr);
  bool ok = true;
  if (std::strcmp(argv[1], "send") == 0) {
    for (int i = 2; i < argc && ok; ++i) ok = zm.send(argv[i], i + 1 == argc);
  } else {
    std::vector<std::string> got;
    ok = zm.receive(argv[2], got);
  }
  if (!ok) std::fprintf(stderr, "zmodem_demo: %s\n", zm.transfermessage.c_str());
  return ok ? 0 : 1;
}
