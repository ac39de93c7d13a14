// smtp_demo: sends an SMTP batch file to a server, for the benchmark.
//
//   smtp_demo HOST PORT BATCHFILE
//
// The account (optional) comes from the environment variables SMTP_USER and
// SMTP_PASSWORD, never from the command line. Progress lines go to standard
// error; exits 0 when the whole batch went through, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "transport/smtp.h"

namespace {

class Stderr : public dunrik::TProgressOutput {
 public:
  void writefmt(dunrik::TMsgClass cls, const std::string& format, const dunrik::FmtArgs& args) override
  {
    if (format.empty() || cls < dunrik::mcError) return;
    std::fprintf(stderr, "%s\n", dunrik::formatline(format, args).c_str());
  }
};

}  // namespace

int main(int argc, char** argv)
{
  using namespace dunrik;
  if (argc != 4) {
    std::fprintf(stderr, "usage: smtp_demo HOST PORT BATCHFILE\n");
    return 2;
  }
  try {
    std::vector<std::string> batch = loadsmtpbatch(argv[3]);
    TSMTP smtp(argv[1], std::make_unique<Stderr>());
    smtp.setport(std::atoi(argv[2]));
    smtp.escapepressed = [] { return false; };
    if (const char* u = std::getenv("SMTP_USER")) smtp.fuser = u;
    if (const char* p = std::getenv("SMTP_PASSWORD")) smtp.fpassword = p;
    smtp.fsecureloginmandatory = false;
    smtp.connect(TSMTP::getfqdomain(batch));
    smtp.postplainrfcmails(batch, "");
    smtp.disconnect();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
