// Text modules (the glossary): the file of modules, looking a module up and
// the key hook of the module list. The editing loop's ^J / Alt-G runs
// EdLoop::glossary().
#pragma once

#include <string>

#include "ui/keys.h"

namespace dunrik {
class TLister;
}

namespace dunrik::editor {

// "GLOSSARY.CFG" in the current directory, and the file a module's text
// travels through (in the private temporary directory).
std::string glossaryfile();
std::string glossarytmp();
// Writes the text of the module key (found without regard to case, else
// chosen from the list) to glossarytmp(); false when the file is missing
// (a beep), the list was left or the text could not be written.
bool scanglossary(const std::string& key);
// The module list's keys: E edits the file and looks the word up again.
void glossary_ed(TLister& lister, taste& key);

}  // namespace dunrik::editor
