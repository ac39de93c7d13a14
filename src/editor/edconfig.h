// The editor's defaults and its settings file "EDITOR.CFG": lines of key,
// "=" and value (keys and values without regard to case), written anew as
// exactly five lines.
#pragma once

#include <string>

#include "editor/eddef.h"

namespace dunrik::editor {

// The margins the settings dialog offers, and the one taken when the file
// holds none of them.
inline constexpr std::uint16_t kMinMargin = 60;
inline constexpr std::uint16_t kMaxMargin = 77;
inline constexpr std::uint16_t kDefaultMargin = 74;

// Reads fn into c over the values it already holds; a missing file leaves
// them. A margin outside kMinMargin..kMaxMargin (0, a word, a number above
// a byte) becomes kDefaultMargin.
void readedconfig(const std::string& fn, EdConfig& c);
// Writes fn anew (in one step); false when it could not be written.
bool writeedconfig(const std::string& fn, const EdConfig& c);

// Asks question nr (1: save before quitting, 2: overwrite a file) on the
// status line, the answer shown behind it (at first dflt); keys are taken
// upper-cased. Ends on the yes or no letter, Esc (the answer is Esc) or
// Enter (the answer shown).
taste askjn(edp ed, int nr, char dflt);

// The settings file edinitdefaults read, written back by the settings.
extern std::string edconfigfile;

// The German default texts.
LangData defaultlangdata();

// Makes the template editor (colours for a colour or a monochrome screen,
// insert mode, a final line end, the default callbacks, the settings of
// cfgfile), makes it current, installs the default texts and empties the
// stack of deleted text. Called once before the first editor opens.
void edinitdefaults(bool color, const std::string& cfgfile = "EDITOR.CFG");

}  // namespace dunrik::editor
