// Boxes, questions and tones of the user interface, as the lower units
// call them (error boxes, message boxes, dialogs, the shell). Each forwards
// to the interface in force (basescreen, baseshell: base/upcalls.h), which
// the program puts in force at start-up and tests replace with fakes.
#pragma once

#include <string>

#include "base/upcalls.h"

namespace dunrik {

void fehler(const std::string& text);
void hinweis(const std::string& text);
void rfehler(int nr);
void rfehler1(int nr, const std::string& s);
void tfehler(const std::string& text, int seconds);
void trfehler(int nr, int seconds);
void trfehler1(int nr, const std::string& s, int seconds);
void msgbox(int width, int height, const std::string& title, int& x, int& y);
void dialog(int width, int height, const std::string& title, int& x, int& y);
void message(const std::string& text);
void rmessage(int nr);
void moment();
void closebox();
void errsound();
void signal();
void dw_testbrk(bool& brk);
// Runs the command line and gives its exit code.
long shell(const std::string& prog, int space, int cls);

}  // namespace dunrik
