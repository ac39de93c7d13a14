#include "base/uihooks.h"

namespace dunrik {

void fehler(const std::string& text) { uihooks.fehler(text); }
void hinweis(const std::string& text) { uihooks.hinweis(text); }
void rfehler(int nr) { uihooks.rfehler(nr); }
void rfehler1(int nr, const std::string& s) { uihooks.rfehler1(nr, s); }
void tfehler(const std::string& text, int seconds) { uihooks.tfehler(text, seconds); }
void trfehler(int nr, int seconds) { uihooks.trfehler(nr, seconds); }
void trfehler1(int nr, const std::string& s, int seconds) { uihooks.trfehler1(nr, s, seconds); }

void msgbox(int width, int height, const std::string& title, int& x, int& y)
{
  uihooks.msgbox(width, height, title, x, y);
}

void dialog(int width, int height, const std::string& title, int& x, int& y)
{
  uihooks.dialog(width, height, title, x, y);
}

void message(const std::string& text) { uihooks.message(text); }
void rmessage(int nr) { uihooks.rmessage(nr); }
void moment() { uihooks.moment(); }
void closebox() { uihooks.closebox(); }
void errsound() { uihooks.errsound(); }
void signal() { uihooks.signal(); }
void dw_testbrk(bool& brk) { uihooks.dw_testbrk(brk); }
long shell(const std::string& prog, int space, int cls) { return uihooks.shell(prog, space, cls); }

}  // namespace dunrik
