// The line editor: one line of text edited in place on the screen (a
// prompt, a field of fixed width shown with a fill character, a cursor,
// insert or overwrite mode, word-wise movement and deletion, a set of
// allowed characters), its everyday wrappers, the one-character reader and
// the typed number readers, which repeat until the input converts.
//
// In table mode readedit() is the cell editor of the list editors: a cursor
// key that leaves the cell ends the edit and tells the caller where to go.
//
// All of it reads its keys through get(), so hot keys work inside a field:
// a dispatched procedure makes get() hand back "\x01\x01", and the editor
// just redraws its field. The state below lives for the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "ui/keys.h"

namespace dunrik {

// editread: start with an empty field, Esc is ignored; editedit and
// editbreak: edit the given text, Esc ends the edit (they differ only in
// what the wrappers report); edittabelle: a table cell, the text is not
// trimmed and cursor keys at the edges end the edit.
enum EditType : std::uint8_t { editread, editedit, editbreak, edittabelle };

// How an edit ended. This editor produces enlinks, enrechts, enoben,
// enunten, enreturn, enabbr and enpgdn; enno means still running.
enum EndeEdTyp : std::uint8_t {
  enlinks, enrechts, enoben, enunten, enreturn, enno, enabbr,
  enctrly, enctrln, enctrld, enchome, encend, enpgdn,
};

extern bool einfueg;        // insert mode (false); Ins toggles it, kept between edits
extern char fchar;          // fill character of empty field positions ('_')
extern taste rdedch;        // a key the next edit handles before reading any
extern bool rdedtrunc;      // trailing blanks are removed from the result (true)
extern std::uint8_t readblen;  // field width of readbescue (4)

// Edits s in the field of width ml after the prompt txt at (x, y). li is
// the set of allowed characters; when it begins with ">>", typed letters
// are upper-cased and the two characters are not part of the set. px is
// the cursor position to start at (characters before the cursor); in table
// mode it comes back as where the cursor stood (0 after Enter).
void readedit(std::int32_t x, std::int32_t y, const std::string& txt, std::string& s, std::uint8_t ml,
              std::string li, std::uint8_t& px, EditType art, EndeEdTyp& enderded);

// readedit with the set chml[li] (li 1..5; any other number allows
// nothing), the cursor at the start, and editedit, editread and editbreak.
// bd sets brk when the edit ended with Esc.
void ed(std::uint8_t x, std::uint8_t y, const std::string& txt, std::string& s, std::uint8_t ml, std::uint8_t li);
void rd(std::uint8_t x, std::uint8_t y, const std::string& txt, std::string& s, std::uint8_t ml, std::uint8_t li);
void bd(std::uint8_t x, std::uint8_t y, const std::string& txt, std::string& s, std::uint8_t ml, std::uint8_t li,
        bool& brk);

// Default entry: shows s (inverse when invers) and waits for one key.
// Enter accepts s unchanged, Esc sets brk; an allowed character replaces
// the default, any other key (a cursor key) starts editing it with bd.
void ld(std::uint8_t x, std::uint8_t y, const std::string& txt, std::string& s, std::uint8_t ml, std::uint8_t li,
        bool invers, bool& brk);

// One character out of allowed, in the cell after txt: a typed character of
// the set is taken (upper-cased first), Up and Down step through the set
// cyclically, Enter or Esc ends; brk tells Esc.
void bdchar(std::uint8_t x, std::uint8_t y, const std::string& txt, char& c, const std::string& allowed, bool& brk);

// Typed readers: no prompt, a field at (x, y), the trimmed text converted;
// the field is shown again until the text converts. Those that start with
// an empty field leave the variable unchanged on an empty input. ..esc
// forms report Esc in brk and convert the text as for Enter; ..escue forms
// start with the current value and leave at once on Esc, the value
// unchanged (readrescue reports Esc and converts, as the ..esc forms).
void readi(std::uint8_t x, std::uint8_t y, std::int32_t& l);
void readiesc(std::uint8_t x, std::uint8_t y, std::int32_t& l, bool& brk);
void readiescue(std::uint8_t x, std::uint8_t y, std::int32_t& l, bool& brk);
void readw(std::uint8_t x, std::uint8_t y, std::uint32_t& w);
void readwesc(std::uint8_t x, std::uint8_t y, std::uint32_t& w, bool& brk);
void readwescue(std::uint8_t x, std::uint8_t y, std::uint32_t& w, bool& brk);
void readl(std::uint8_t x, std::uint8_t y, std::int32_t& l);
void readlesc(std::uint8_t x, std::uint8_t y, std::int32_t& l, bool& brk);
void readlescue(std::uint8_t x, std::uint8_t y, std::int32_t& l, bool& brk);
void readb(std::uint8_t x, std::uint8_t y, std::uint8_t& b);
void readbesc(std::uint8_t x, std::uint8_t y, std::uint8_t& b, bool& brk);
void readbescue(std::uint8_t x, std::uint8_t y, std::uint8_t& b, bool& brk);
void readr(std::uint8_t x, std::uint8_t y, double& r);
void readresc(std::uint8_t x, std::uint8_t y, double& r, bool& brk);
void readrescue(std::uint8_t x, std::uint8_t y, double& r, bool& brk);

// The editor's state back at its start values (part of the input unit's
// start; also the reset for tests).
void resetlineedit();

}  // namespace dunrik
