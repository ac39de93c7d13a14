/*
 * Turns plain function calls into calls on whatever stands behind the basescreen and baseshell
 * seams at that moment. Nothing is kept here, so an implementation put in force later serves the
 * next call without any change to the callers.
 */
#include "base/uihooks.h"

namespace dunrik {

void fehler(const std::string& text) { basescreen->fehler(text); }
void hinweis(const std::string& text) { basescreen->hinweis(text); }
void rfehler(int nr) { basescreen->rfehler(nr); }
void rfehler1(int nr, const std::string& s) { basescreen->rfehler1(nr, s); }
void tfehler(const std::string& text, int seconds) { basescreen->tfehler(text, seconds); }
void trfehler(int nr, int seconds) { basescreen->trfehler(nr, seconds); }
void trfehler1(int nr, const std::string& s, int seconds) { basescreen->trfehler1(nr, s, seconds); }

// x and y are results, not a wish for a place: the caller draws relative to the corner they bring
// back and closes the box with closebox.
void msgbox(int width, int height, const std::string& title, int& x, int& y)
{
  basescreen->msgbox(width, height, title, x, y);
}

void dialog(int width, int height, const std::string& title, int& x, int& y)
{
  basescreen->dialog(width, height, title, x, y);
}

void message(const std::string& text) { basescreen->message(text); }
void rmessage(int nr) { basescreen->rmessage(nr); }
void moment() { basescreen->moment(); }
void closebox() { basescreen->closebox(); }
void errsound() { basescreen->errsound(); }
void signal() { basescreen->signal(); }
void dw_testbrk(bool& brk) { basescreen->dw_testbrk(brk); }
long shell(const std::string& prog, int space, int cls) { return baseshell->shell(prog, space, cls); }

}  // namespace dunrik
