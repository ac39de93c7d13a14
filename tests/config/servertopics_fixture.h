// The server list with the wizard and the real topic forms, run in the
// program directory as its working directory.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/boxpar.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "config/servers/servereditor.h"
#include "servers_fixture.h"
#include "ui/keyloop.h"

namespace dunrik::test {

class TopicsUi : public ServersUi {
 protected:
  void SetUp() override
  {
    ServersUi::SetUp();
    routines.ontopic = nullptr;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldcwd = cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    edb_pos = 1;
  }
  void TearDown() override
  {
    EXPECT_EQ(chdir(oldcwd.c_str()), 0);
    ServersUi::TearDown();
  }

  static inline const taste f2{"\0\x3c", 2};
  static inline const taste ctrlenter{"\n", 1};
  static inline const taste clear{"\x19", 1};  // Ctrl-Y: empties the field

  // Keys that type s into a field after emptying it, then Enter.
  static std::vector<taste> field(const std::string& s) { return std::vector<taste>{clear} + chars(s) + std::vector<taste>{keycr}; }
  static std::vector<taste> keys(std::initializer_list<taste> k) { return std::vector<taste>(k); }

  // The BOXEN row of server name (capitals), field by field.
  std::string rowstr(const std::string& name, const std::string& fld)
  {
    std::string v;
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, name);
      v = dbfound() ? dbreadstr(d, fld) : "<none>";
    });
    return v;
  }
  std::int32_t rowint(const std::string& name, const std::string& fld)
  {
    std::int32_t v = -1;
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, name);
      if (dbfound()) v = dbreadint(d, fld);
    });
    return v;
  }
  BoxRec bfgof(const std::string& fn, std::uint8_t nt)
  {
    BoxRec b;
    readbox(nt, fn, &b);
    return b;
  }
  int mode(const std::string& name) const
  {
    struct stat st{};
    if (stat((dir + "/" + name).c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
  }
  // A server row with its parameter file b under file name fn (default:
  // the name's first eight characters).
  void addserver(const std::string& name, int nt, const BoxRec& b, const std::string& user = "", std::string fn = "")
  {
    if (fn.empty()) fn = name.substr(0, 8);
    addbox(name, nt, user);
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, upper437(name));
      dbwritestr(d, "dateiname", fn);
    });
    BoxRec copy = b;
    writebox(fn, &copy);
  }

  std::string oldcwd;
};

}  // namespace dunrik::test
