// The application's external-program units on the headless screen: German
// texts, the default colours, a scratch program directory (the working
// directory is put back afterwards), and the boxes recorded instead of
// shown.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "../ui/inout_fixture.h"
#include "app/appscreen.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "app/fkeyprog.h"
#include "app/listfile.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "ui/lister.h"
#include "../base/basefakes.h"

namespace dunrik::test {

// SetUp saves the working directory and the list colours before it changes either, and TearDown
// puts both back. In between, tests compare boxes with the exact strings the recorders build.
class ExtProgUi : public InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    cwd = std::filesystem::current_path();
    savedlist = listcolors;
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
    defaultcolors();
    setcolors();
    // The tests rely on dir.path() ending in a slash: they compare it with current_path() plus
    // "/".
    ownpath = dir.path();
    temppath = dir.path();
    std::filesystem::current_path(dir.path());
    fakescreen().fehler_ = [this](const std::string& t) { boxes.push_back("fehler:" + t); };
    fakescreen().hinweis_ = [this](const std::string& t) { boxes.push_back("hinweis:" + t); };
    fakescreen().rfehler_ = [this](int nr) { boxes.push_back("rfehler:" + std::to_string(nr)); };
    // Number and text are joined with colons, so rfehler1_(12, "x") is recorded as
    // "rfehler1:12:x".
    fakescreen().rfehler1_ = 
        [this](int nr, const std::string& s) { boxes.push_back("rfehler1:" + std::to_string(nr) + ":" + s); };
    fakescreen().rmessage_ = [this](int nr) { boxes.push_back("rmessage:" + std::to_string(nr)); };
    fakescreen().closebox_ = [this] { boxes.push_back("closebox"); };
    installextprog();
  }
  void TearDown() override
  {
    // Leaves the scratch directory while it still exists, as the member dir is destroyed only
    // after TearDown.
    std::filesystem::current_path(cwd);
    closeresource();
    listcolors = savedlist;
    InoutUi::TearDown();
  }
  // Writes an executable script.
  std::string script(const std::string& name, const std::string& body)
  {
    const std::string fn = dir / name;
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run; Linux refuses to execute a file that is open for
    // writing.
    std::ofstream(fn) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(fn, std::filesystem::perms::owner_all);
    return fn;
  }
  static std::string slurp(const std::string& fn)
  {
    std::ifstream f(fn, std::ios::binary);
    // A file that cannot be opened gives an empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static std::vector<std::string> lines(const std::string& fn)
  {
    std::ifstream f(fn);
    std::vector<std::string> v;
    // getline drops the newline, so "a\n" and "a" both give one element, while a blank line gives
    // an empty one.
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
  }

  Scratch dir;
  std::filesystem::path cwd;
  listcol savedlist;
  std::vector<std::string> boxes;
};

}  // namespace dunrik::test
