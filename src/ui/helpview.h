// The help viewer: one help file at a time (see ui/helpformat.h), its page
// index held in memory from inithelp() to releasehelp(); ihs() shows a page
// in a window the caller has prepared and lets the user scroll, follow
// cross references, go back through a history of twenty pages and print
// the page. The history and the current page stay between calls, so help
// opens again where it was left.
//
// A damaged help file never ends the program: the viewer shows an error
// box (uihooks), closes the file and returns; the next request opens it
// again. A file whose default page is missing, an alias chain running in
// a circle or a page beyond the viewer's tables never makes it search or
// read without end. Module state of the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/keys.h"

namespace dunrik {

// Opens the help file name (".HLP" added when it has no extension) and
// reads its header and index; the text area starts at column xh, row yh.
// invers picks the inverse colour set, blocksatz justifies long lines,
// headline shows titles in bright white on colour screens. False when the
// file cannot be opened or is damaged (after the error box for the latter).
bool inithelp(std::string name, std::int32_t xh, std::int32_t yh, bool invers, bool blocksatz, bool headline);
// Closes the file and forgets its index.
void releasehelp();
// The text area and its height (the caller's window overrides the file's).
void sethelppos(std::uint16_t x, std::uint16_t y, std::uint16_t height);
// Sets the four colours; inithelp() then no longer derives them.
void sethelpcol(std::uint8_t col, std::uint8_t colhi, std::uint8_t colqvw, std::uint8_t colselqvw);
// The print key (empty: printing off) and the printer's start and end.
void help_printable(const taste& printchar, const std::string& pinit, const std::string& pexit);
// Runs the viewer on page; 0 shows the current history entry again, or the
// contents page when the history is empty. Returns on Esc (false), or true
// when the screen changed size under a window laid out for it (see
// ui/relayout.h): the caller lays it out anew and goes on with ihs(0).
bool ihs(std::uint16_t page);

// What tests and the help checks read of the open file.
bool helpopen();
std::vector<std::uint16_t> helppages();     // the index, ascending
std::uint16_t helpcurrentpage();            // 0: none
std::vector<std::string> helplines();       // the current page, prepared
std::int32_t helphistorysize();
// The four colours in force (text, highlight, reference, chosen reference).
std::array<std::uint8_t, 4> helpcolours();

// Back to the start: file closed, history empty, colours derived again,
// printing off.
void resethelp();

}  // namespace dunrik
