// The ways the program forms a shell command from a template, in one
// table: a file name, a server name or a program's own path that holds
// shell syntax reaches the program as exactly the argument it was meant
// to be, and nothing of it runs. (The PGP programs, the ciphers, the file
// server's converter and the unpackers have tables of their own, with
// their programs.) The program is a recorder in a
// directory whose own name is hostile too, so that a program path is a
// value like any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "app/boxpar.h"
#include "app/extprog.h"
#include "base/settings.h"
#include "browser/foreignimport.h"
#include "convert/torvik/batch_compress.h"
#include "netcall/clientprogram.h"
#include "netcall/rfcclient.h"
#include "platform/shellsubst.h"
#include "platform/system.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

TEST(CommandLines, EveryValueReachesItsProgramAsOneWord)
{
  test::Scratch scratch;
  const std::string bin = scratch.path() + "b;touch PWNED0 $(touch PWNED1)'`touch PWNED2`";
  fs::create_directories(bin);
  // The recorder: at a path that is a value, and at a plain one for the
  // templates a user writes (where the program is template text).
  const std::string rec = bin + "/dunrik", plain = scratch.path() + "rec", args = scratch.path() + "args";
  for (const std::string& p : {rec, plain}) {
    std::ofstream(p) << "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" << args << "'\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // A value of each kind of shell syntax; each row puts it where its
  // template has a value.
  const std::string v = scratch.path() + "v $(touch PWNED3);touch PWNED4 '`touch PWNED5`\"";
  const std::string saved = tamrixexepath;
  tamrixexepath = rec;

  struct Row {
    const char* what;
    std::function<std::string(CommandValues&)> command;
    std::vector<std::string> want;
  };
  BoxRec box;
  box.clientexec = "dunrik Client $CONFIG -s $CLSPOOL";
  box.clientspool = v;
  const Row rows[] = {
      {"a program's $FILE (editor, lister, viewers)",
       [&](CommandValues& c) { return repfile(plain + " -x", v, c); },
       {"-x", v}},
      {"a compressor's $PUFFER", [&](CommandValues& c) { return torvikcommand(plain + " -9 $PUFFER", "$PUFFER", v, c); },
       {"-9", v}},
      {"the client's own program, $CONFIG and $CLSPOOL",
       [&](CommandValues& c) { return clientcommandline(box, v, c); },
       {"Client", v, "-s", v}},
      {"the QWK converter", [&](CommandValues& c) { return qwkcommand(rec, v, v, v, v, v, false, c); },
       {"-qz", "-c" + v, "-b" + v, "-i" + v, "-o" + v, "-h" + v}},
      {"a template of the program's own", [&](CommandValues& c) { return c.form("$P -n $V", {{"$P", rec}, {"$V", v}}); },
       {"-n", v}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove(args);
    {
      CommandValues values;
      const std::string cmd = r.command(values);
      EXPECT_EQ(cmd.find(v), std::string::npos) << cmd;
      EXPECT_EQ(sysshell(cmd), 0) << cmd;
    }
    std::ifstream f(args);
    std::vector<std::string> got;
    for (std::string l; std::getline(f, l);) got.push_back(l);
    EXPECT_EQ(got, r.want);
  }
  // sysexec: the program's path itself.
  fs::remove(args);
  EXPECT_EQ(sysexec(rec, "a b"), 0);
  std::ifstream f(args);
  std::string all((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(all, "a\nb\n");
  tamrixexepath = saved;
  for (int i = 0; i <= 5; ++i) {
    const std::string p = "PWNED" + std::to_string(i);
    EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_FALSE(fs::exists(scratch.path() + p)) << p;
    EXPECT_FALSE(fs::exists(bin + "/" + p)) << p;
  }
}

}  // namespace
}  // namespace dunrik
