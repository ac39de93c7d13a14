// The screen emulator of terminal mode: what arrives from the line is
// drawn into the cells of the screen page (platform/screen.h) and nowhere
// else, so no byte from a remote system ever reaches the real terminal.
//
// It writes like a console into an area of the page: full width, rows
// top .. top + lines - 1. Printable bytes (code page 437) go to the cursor
// in the current attribute and the cursor moves on, wrapping at the right
// edge; CR, LF, BS and the bell act as on a console, and a line feed below
// the area scrolls it up by one row. TAB writes blanks to the next column
// 8k + 1, FF clears the area, NUL shows nothing.
//
// ANSI escape sequences are interpreted: ESC, then up to 40 bytes ended by
// a letter; "[" sequences with up to 20 decimal parameters (0..255) move
// the cursor (A B C D H f s u), erase (J K), set colours and attributes
// (m) and answer the cursor report (n 6). Anything else is swallowed.
// Cursor positions are 1-based and relative to the area.
//
// The lines received for the capture log are collected as well: a CR hands
// the collected line to the capture callback (when one is set), CR and LF
// start a new one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dunrik {

class TAnsiTerminal {
 public:
  TAnsiTerminal();

  // The area of the page the emulator draws in (clipped to the page).
  void setarea(int top, int lines);
  int top() const { return top_; }
  int lines() const { return lines_; }
  int width() const;

  // Outside a sequence, light grey on black, no bright, blink or reverse.
  void reset();
  // One received byte; a run of them.
  void testbyte(std::uint8_t c);
  void write(std::string_view bytes);
  // Shows text as it stands (no sequences, no capture) in the attribute.
  void print(std::string_view text, std::uint8_t attr);
  // CR and LF.
  void newline();
  // Blanks the area in the current attribute, cursor to 1, 1.
  void clearscreen();
  // Moves the page's cursor to the emulator's.
  void synccursor() const;

  // Cursor (area coordinates) and the current attribute.
  int x() const { return x_; }
  int y() const { return y_; }
  void setcursor(int x, int y);
  std::uint8_t attr() const { return attr_; }
  void setattr(std::uint8_t a) { attr_ = a; }
  bool insequence() const { return ansichar_; }

  // The line collected for the capture log so far.
  const std::string& recs() const { return recs_; }

  // Bytes the emulator answers with (the cursor report).
  std::function<void(const std::string&)> reply;
  // A received line for the capture log (called at every CR when set).
  std::function<void(const std::string&)> captureline;
  // The bell.
  std::function<void()> bell;

 private:
  void show(std::uint8_t c);
  void put(std::uint8_t c);
  void linefeed();
  void scrollup();
  void blank(int row, int from, int to);  // area row, columns from..to
  void addansi(std::uint8_t c);
  void execute(char final);
  void rendition(int p);
  void makeattr();

  int top_ = 1, lines_ = 25;
  int x_ = 1, y_ = 1;
  std::uint8_t attr_ = 7;
  bool ansichar_ = false;
  std::string ansiseq_;
  int ansifg_ = 7, ansibg_ = 0;
  std::uint8_t ansihigh_ = 0;
  bool ansirev_ = false;
  int amx_ = 1, amy_ = 1;
  std::string recs_;
};

}  // namespace dunrik
