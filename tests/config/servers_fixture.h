// The server list's dialogs on the headless screen: the configuration
// fixture with the whole message base open (the boards' flags follow a
// net-type change), the topic forms and the composer's reply-to-all
// question replaced by recorders.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/boxpar.h"
#include "config/servers/servereditor.h"
#include "config_fakes.h"
#include "config_fixture.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "../base/basefakes.h"

namespace dunrik::test {

class ServersUi : public ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    for (const MsgbaseTable& t : msgbasetables())
      if (!std::filesystem::exists(dospath(msgbasefile(t.name) + ".DB1"))) createmsgbasetable(t.name);
    dbclose(mimebase);  // opendatabases() opens it with the others
    opendatabases();
    getfieldnumbers();
    fakescreen().fehler_ = [this](const std::string& t) { fehlers.push_back(t); };
    routines.ontopic = [this](ServerTopic t, UniselPage&, std::uint8_t, const std::string& fn, bool& brk) {
      topics.push_back(topicname(t));
      topicfiles.push_back(fn);
      boxpar->telefon = "0123";
      brk = topicbrk;
    };
    routines.onaskrta = [this](bool) { calls.push_back("askrta"); };
    cfgroutines.set(&routines);
  }
  void TearDown() override
  {
    cfgroutines.reset();
    closedatabases();
    ConfigUi::TearDown();
  }

  // The server list in edit mode, run on keys.
  void runlist(std::vector<taste> keys)
  {
    play(std::move(keys));
    unisel(kListBoxen, true, "");
  }
  // Runs the server list on keys and keeps every screen row of the wait
  // before key number at (0: the first) in seen.
  void runlistseeing(std::vector<taste> keys, std::size_t at)
  {
    seen.clear();
    play(std::move(keys), [this, at] {
      if (next != at) return;
      for (int y = 1; y <= screenlines; ++y) seen.push_back(row(y));
    });
    unisel(kListBoxen, true, "");
  }
  bool onscreen(const std::string& text) const
  {
    for (const std::string& r : seen)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  static void clearboxes()
  {
    withtable("BOXEN", [](DB d) {
      while (dbreccount(d) > 0) {
        dbgotop(d);
        dbdelete(d);
      }
    });
  }
  void touch(const std::string& name, const std::string& text = "x")
  {
    std::ofstream(dir + "/" + name) << text;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir + "/" + name); }
  void addboard(const std::string& name, const std::string& pollbox, int flags)
  {
    dbappend(bbase);
    dbwritenstr(bbase, bb_brettname, name);
    dbwritenstr(bbase, bb_pollbox, pollbox);
    dbwritenint(bbase, bb_flags, flags);
    dbflush(bbase);
  }
  int boardflags(const std::string& name)
  {
    for (dbgotop(bbase); !dbeof(bbase); dbskip(bbase, 1))
      if (dbreadnstr(bbase, bb_brettname) == name) return dbreadintn(bbase, bb_flags);
    return -1;
  }

  std::vector<std::string> fehlers;  // the plain error boxes, recorded instead of shown
  std::vector<std::string> topics, topicfiles;
  std::vector<std::string> calls;  // the recorded reply-to-all questions
  FakeConfigRoutines routines;     // topic forms and the reply-to-all question recorded
  bool topicbrk = false;
  std::vector<std::string> seen;
};

}  // namespace dunrik::test
