// Gives a server of a program directory another net type, for the journeys
// whose server kind the first-start and new-server dialogs do not offer
// (NNTP, POP3/SMTP, IMAP): the BOXEN row of the server NAME in HOME gets
// the net type NETTYPE. The program must not run meanwhile. The settings
// of the server's parameter file are left to the caller.
//
//   journey_server_demo HOME NAME NETTYPE
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/settings.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"

using namespace dunrik;

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: journey_server_demo HOME NAME NETTYPE\n");
    return 2;
  }
  const int nt = std::atoi(argv[3]);
  if (nt <= 0 || nt > 255) {
    std::fprintf(stderr, "net type out of range: %s\n", argv[3]);
    return 2;
  }
  ownpath = std::string(argv[1]) + "/";
  bool found = false;
  try {
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, upper437(argv[2]));
      if (!dbfound()) return;
      dbwriteint(d, "netztyp", nt);
      found = true;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "BOXEN: %s\n", e.what());
    return 1;
  }
  if (!found) {
    std::fprintf(stderr, "no server %s\n", argv[2]);
    return 1;
  }
  return 0;
}
