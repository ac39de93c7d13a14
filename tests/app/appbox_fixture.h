// The headless screen with the application's boxes installed: colours at
// their defaults, the English texts, a tone recorder, the error log in a
// temporary directory, and keys handed out one at a time while a dialog
// waits (test::KeyScript).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../ui/inout_fixture.h"
#include "../ui/english_texts.h"
#include "../ui/key_script.h"
#include "app/appscreen.h"
#include "toolkitfakes.h"
#include "app/language.h"
#include "app/boxes.h"
#include "app/cmdline.h"
#include "app/colours.h"
#include "app/config.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "database/dberror.h"
#include "msgbase/upcalls.h"
#include "ui/boxes.h"
#include "ui/fileselector.h"
#include "ui/helpkeys.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/menu.h"
#include "ui/screenoutput.h"

namespace dunrik::test {

class AppBoxUi : public InoutUi, public KeyScript {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    char tmpl[] = "/tmp/dunrik-boxes-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    logpath = dir + "/";
    defaultcolors();
    _fehler_ = "Fehler";  // the language unit's titles, as German texts set them
    _hinweis_ = "Hinweis";
    installappboxes();
    fakeappterminal().tone_ = [this](unsigned f, unsigned ms) { tones.push_back({f, ms}); };
    install();
    texts = std::make_unique<EnglishTexts>();
  }
  void TearDown() override
  {
    texts.reset();
    multi3 = nullptr;
    std::filesystem::remove_all(dir);
    InoutUi::TearDown();
  }
  // The row of the screen that contains text, 0 for none.
  static int findrow(const std::string& text)
  {
    for (int y = 1; y <= 25; ++y)
      if (cells(1, y, 80).find(text) != std::string::npos) return y;
    return 0;
  }

  std::string dir;
  std::vector<std::pair<unsigned, unsigned>> tones;
  std::unique_ptr<EnglishTexts> texts;
};

}  // namespace dunrik::test
