// The screen of the Fido services' dialogs: a fresh program directory with
// the nodelist fixture's FIDO\ below it, as the program sees it.
#pragma once

#include <filesystem>

#include "../nodelist/nodelist_ui_fixture.h"
#include "base/settings.h"
#include "nodelist/nodelistdlg.h"
#include "services/fidofiles.h"
#include "ui/maske.h"

namespace dunrik::test {

class FidoServicesUi : public NodelistUi {
 protected:
  void SetUp() override
  {
    NodelistUi::SetUp();
    resetfidofiles();
    resetnodelistdlg();
    ownpath = dir + "/";
    std::filesystem::current_path(dir);
    masksetwrapmode(endonlast);
    std::filesystem::create_symlink(root / "FIDO", std::filesystem::path(dir) / "FIDO");
  }
};

}  // namespace dunrik::test
