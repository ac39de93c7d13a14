// binkp_demo: one binkp session as the calling point, for the interop
// scripts and the benchmark.
//
//   binkp_demo HOST:PORT CALLED OWN INBOUND [FILE...]
//
// CALLED is the node's address, OWN our address(es), INBOUND the
// directory for received files, FILEs are sent. The session password
// comes from the environment variable BINKP_PASSWORD (never from the
// command line, where other users could read it); BINKP_REQUIRECRAM=1
// refuses plain text. Prints the progress lines to standard error and one
// closing line "result N, sent N, received N" to standard output; exits
// with the session's result (0 or 3).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/resource.h"
#include "transport/binkp.h"
#include "transport/netcall.h"
#include "objcom/connstring.h"

namespace {

class Stderr : public dunrik::TProgressOutput {
 public:
  void writefmt(dunrik::TMsgClass cls, const std::string& format, const dunrik::FmtArgs& args) override
  {
    if (format.empty() || cls < dunrik::mcInfo) return;
    std::fprintf(stderr, "%s\n", dunrik::formatline(format, args).c_str());
  }
};

}  // namespace

int main(int argc, char** argv)
{
  using namespace dunrik;
  if (argc < 5) {
    std::fprintf(stderr, "usage: binkp_demo HOST:PORT CALLED OWN INBOUND [FILE...]\n");
    return 2;
  }
  // The progress lines come from the language file: the English one of the
  // build this program belongs to.
  const std::filesystem::path texts = std::filesystem::path(argv[0]).parent_path() / ".." / "TAMRIX-E.RES";
  if (std::filesystem::exists(texts)) openresource(texts.string());
  auto line = comminit(std::string("RAWIP ") + argv[1]);
  if (!line) {
    std::fprintf(stderr, "connect: %s\n", objcom::errorstr.c_str());
    return 3;
  }
  TNetcall netcall(std::make_unique<Stderr>());
  TBinkpSession s(netcall, *line);
  s.sysname = "binkp_demo";
  s.username = "Demo";
  s.verstr = "0.1";
  s.destaddr = argv[2];
  s.akas = argv[3];
  s.incomingdir = argv[4];
  const char* pwd = std::getenv("BINKP_PASSWORD");
  s.password = pwd ? pwd : "";
  const char* cram = std::getenv("BINKP_REQUIRECRAM");
  s.requirecram = cram && std::string(cram) == "1";
  int files = 0;
  for (int i = 5; i < argc; ++i, ++files) s.outgoingfiles.push_back(argv[i]);
  s.netlog.log = [](char c, const std::string& t) { std::fprintf(stderr, "%c %s\n", c, t.c_str()); };
  int sent = 0;
  s.netlog.logtxfile = [&](const std::string&) { ++sent; };
  int32_t r = binkpsession(s);
  line->close();
  std::printf("result %d, sent %d, received %zu\n", r, sent, s.incomingfiles.size());
  return r;
}
