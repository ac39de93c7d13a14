// The program's own clipboard: a plain text file "CLIPBRD.TEMP" in the
// temporary directory, shared by the lister, the editor and input fields.
// It may hold anything the user copied, passwords included, so it is
// written 0600 and replaced through a rename.
#pragma once

#include <string>

namespace dunrik {

std::string clipfilename();
// The first line of the clipboard; empty when it is missing or unreadable.
std::string clip2string();
// Makes str (one line, ended by CR LF) the clipboard's content.
void string2clip(const std::string& str);
// Copies file fn over the clipboard when fn exists.
void filetoclip(const std::string& fn);
// Copies the clipboard to fn when there is one; a failed copy deletes fn.
// True when fn holds the clipboard afterwards.
bool cliptofile(const std::string& fn);

}  // namespace dunrik
