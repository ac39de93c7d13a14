// The nodelist dialogs and updates on the headless screen: the application's
// boxes and English texts, a Fido directory of the test's own, the
// unpackers of Debian's zip and arj, numbered errors recorded (also the
// timed ones) instead of shown, and the working directory put back
// afterwards (the unpacker leaves it in the program directory).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../app/appbox_fixture.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "nodeindex_fixture.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "../base/basefakes.h"

namespace dunrik::test {

class NodelistUi : public AppBoxUi, public FidoDirScope {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
    cwd = std::filesystem::current_path();
    enter();
    resetnodelookup();
    defaultzone = 2;
    unpacker.unzip = "unzip -o -qq $ARCHIV $DATEI >/dev/null";
    unpacker.unarj = "arj e -y $ARCHIV $DATEI >/dev/null";
    shrinknodes.clear();
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
    fakescreen().rfehler1_ = [this](int nr, const std::string&) { errors.push_back(nr); };
    fakescreen().trfehler_ = [this](int nr, int) { errors.push_back(nr); };
    fakescreen().trfehler1_ = [this](int nr, const std::string&, int) { errors.push_back(nr); };
    fakescreen().tfehler_ = [this](const std::string& t, int) { errortexts.push_back(t); };
  }
  void TearDown() override
  {
    closenodeindex();
    resetnodelookup();
    fakescreen().rfehler_ = nullptr;
    fakescreen().rfehler1_ = nullptr;
    fakescreen().trfehler_ = nullptr;
    fakescreen().trfehler1_ = nullptr;
    fakescreen().tfehler_ = nullptr;
    std::filesystem::current_path(cwd);
    AppBoxUi::TearDown();
  }

  std::filesystem::path cwd;
  std::vector<int> errors;
  std::vector<std::string> errortexts;
};

}  // namespace dunrik::test
