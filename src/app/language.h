// The language of the user interface: which resource file is loaded, and
// the values that depend on it.
//
// At start loadresource() picks the file: the choice remembered in
// "tamrix.rsp" of the program directory (the file's name, always looked
// for beside the running program), the option /l:, or a one-key question
// on the console on the first start (Enter takes the default); it checks the file's
// version, opens it and takes the language's values (getresdata): file
// names, box words, board names, day and month names, the yes/no letters
// of forms and the hot keys of the browser's views. setlanguage() is the
// language switch of the menu: a pick list of the language files beside
// the program, then the new file loaded and everything that depends on it
// rebuilt.
//
// The language files are "tamrix-" + code + ".res" in libdir (any case);
// the code is taken from the file's name alone. The globals below live for
// the run; resetlanguage() gives them their start values (tests).
#pragma once

#include <iosfwd>
#include <string>


namespace dunrik {

// Values taken from the resource file (getresdata); the help file's name
// goes to helpfile (ui/helpkeys.h).
extern std::string keydeffile;  // name of the key-macro file (text 2)
extern std::string _fehler_;    // title word of error boxes
extern std::string _hinweis_;   // title word of notices
extern std::string statbrett;   // internal boards: statistics,
extern std::string unvbrett;    //   unsent messages,
extern std::string netbrett;    //   netcall reports ("$/" + 175 + name)
extern std::string _jn_;        // the letters for yes and no
extern std::string _wotag_;     // weekday letters

// The one key of the first-start question, the switch's mini menu and the
// help option come through appterminal and appdialogs (app/toolkit.h).

// The name of the remembered choice in the program directory.
inline constexpr const char* kLanguageChoiceFile = "tamrix.rsp";
// The text version a resource file must carry as text 6.
inline constexpr const char* kResourceVersion = "13";

// Whether the start refusal is shown in German: "dw.res" in the current
// directory has "TAMRIX-D.RES" (any case) as its first line.
bool _deutsch();

// Chooses, checks, opens and loads the resource file (see above). A
// missing file or one of the wrong version ends the program (internal
// error, exit code 1); the wrong version also deletes "tamrix.rsp", so
// that the next start asks again.
void loadresource();

// Takes the language-dependent values from the open resource file.
void getresdata();

// The language code of a resource file's name: the text between the first
// "-" and the following "." of the name (the directory does not count),
// in lower case; empty when the name has no "-".
std::string languagecode(const std::string& filename);

// The language switch of the menu.
void setlanguage();
// Loads the language file fn (its code is code); true when its version
// fits. The file stays loaded either way.
bool _setlanguage(const std::string& code, const std::string& fn);

// Start values of the globals and hooks (tests).
void resetlanguage();

}  // namespace dunrik
