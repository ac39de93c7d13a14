// The settings dialogs on the headless screen: the configuration fixture
// with the save mode "at once", DUNRIK.CFG read back, and a dialog run on
// scripted keys.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/config.h"
#include "base/settings.h"
#include "config_fixture.h"
#include "ui/menu.h"

namespace dunrik::test {

class SettingsUi : public ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    savetype = 0;
  }
  std::string cfg() const
  {
    std::ifstream f(dir + "/DUNRIK.CFG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool cfgexists() const { return std::filesystem::exists(dir + "/DUNRIK.CFG"); }
  // Whether DUNRIK.CFG holds the line.
  bool holds(const std::string& line) const
  {
    return cfg().find("\r\n" + line + "\r\n") != std::string::npos ||
           cfg().find("\n" + line + "\n") != std::string::npos;
  }
  // Runs a dialog on keys; onidle sees the screen before each key.
  void run(void (*dialog)(), const std::vector<taste>& keys, std::function<void()> onidle = {})
  {
    play(keys, std::move(onidle));
    menurestart = false;
    dialog();
    EXPECT_EQ(next, script.size());
  }
};

}  // namespace dunrik::test
