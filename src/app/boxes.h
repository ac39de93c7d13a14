// Message, dialog and error boxes: how every part of the program talks to
// the user outside its own windows. A centred box in the message, dialog
// or selection colours; a one-line notice that stays up while work is
// done; a dialog frame with an input form; a selection box with a list
// viewer; the error and note boxes with their sound, the timed error box
// for unattended runs and the error log "ERRORS.LOG"; the text of an I/O
// error number.
//
// Boxes nest strictly: every msgbox, diabox, selbox, listbox, utilbox,
// message (and the box of dialog) is matched by exactly one closebox
// (enddialog for dialog). The error boxes open and close their own.
//
// The lower layers reach these boxes through base/uihooks.h (fehler(),
// rfehler(), closebox() ...): installappboxes() puts the real ones in force, which live in namespace boxes where their names would clash
// with those forwarders. Application code calls the forwarders like
// everyone else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"

namespace dunrik {

class TLister;

// Every tone the program makes: frequency in Hz, length in ms, through
// appterminal (app/toolkit.h): the terminal bell; tests put a recorder.
void tone(unsigned freq, unsigned ms);

// A bright (selection colours) or dim selection box.
void selbox(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
            std::int32_t& y, bool bright);
// A box at fixed coordinates in the utility colour, framed by the window
// stack; a non-empty title from column left + 2 of the top row.
void utilbox(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u, const std::string& title);
// A bright selection box of (width + 2) × (height + 2) with a list viewer
// inside (options "/NS/SB/NLR/DM/", selection colours, scroll arrows on the
// left frame). The caller adds lines, shows it, frees it, then closebox().
std::unique_ptr<TLister> listbox(std::int32_t width, std::int32_t height, const std::string& title);
// The same for wanted lines, as many as the screen gives with margin rows
// left free, at every size of the screen: a change of it while the list
// shows lays the box out anew.
std::unique_ptr<TLister> listbox(std::int32_t width, std::int32_t wanted, std::int32_t margin,
                                 const std::string& title);
// A lister over the list area (the whole width, from row 4 to the row
// above the lower separator) follows a change of the screen's size.
void followlistarea(TLister& list);
// The selection colours for a lister (text, bar, marked line, marked bar).
void listboxcol(TLister& list);
// normal and highlight attribute := selection box colour, inverse := bar.
void selcol();

// msgbox text, run proc, then wait up to seconds or a key, closebox.
void waitit(const std::string& text, const std::function<void()>& proc, std::uint16_t seconds);
// Closes the form of dialog and its box.
void enddialog();

// errsound, true (the shape of a form field's test).
bool _errsound();
// The error box (note box when note): logged, a tone, closed by any key.
void _fehler(const std::string& text, bool note);
// fehler(text), true (form-field test shape).
bool fehlfunc(const std::string& text);
// When cond is false: the error box. Returns !cond.
bool mfehler(bool cond, const std::string& text);
// automatic: timed error box of 20 seconds; else the error box.
void afehler(const std::string& text, bool automatic);
void arfehler(std::uint16_t nr, bool automatic);

// The resource page and line of error number nr, and its help page.
int errorpage(std::uint16_t nr);
int errorline(std::uint16_t nr);
int errorhelppage(std::uint16_t nr);

// Appends "dd.mm.yy hh:mm:ss text" (CR LF) to logpath + "ERRORS.LOG",
// creating it (mode 0600) when missing; write errors are swallowed. The
// text's control characters are made visible (visiblecontrols): a log
// line stays one line, and the log can be shown in any terminal.
void logerror(const std::string& text);
// The name of the error log.
std::string errorlogname();

// Waits for one key in the cursor shape cur: mouse moves and releases are
// skipped, a button press waits for its release, any other key ends it.
void wait(CurType cur);
// Empties the keyboard buffer unless forwarded keys are pending.
void condclearkeybuf();

// When name holds "*" or "?": the file selector on it (help page 89);
// name becomes the chosen file or empty. Other names stay as they are.
void file_box(std::string& name, bool changedir);

// A message box titled title with the lines and a row of buttons under
// them ("^" before each hot key); the button chosen from 1, 0 on Esc.
int buttonbox(const std::string& title, const std::vector<std::string>& lines, const std::string& buttons,
              std::int32_t def);

// When the file exists: into the clipboard, then deleted.
void writeclipfile(const std::string& fn);

namespace boxes {
// A centred box in the message colours, its width capped at the screen.
void msgbox(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
            std::int32_t& y);
// One-line notice, open until closebox(); text cut to screenwidth - 6.
void message(const std::string& text);
void rmessage(int nr);
// Resource text 105, "one moment".
void moment();
// Dialog box with an input form inside; x, y: the form's first column and
// line. Closed with enddialog().
void dialog(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t& x,
            std::int32_t& y);
// Error tone (silent in quiet mode unless "SoundFlash"), end-of-job tune.
void errsound();
void signal();
void fehler(const std::string& text);
void hinweis(const std::string& text);
// Error box of error nr (resource page 10000 + nr div 100 * 100, line
// nr mod 100) with help page 20000 + nr; rfehler first drops one trailing
// Enter from the forwarded keys.
void rfehler(std::uint16_t nr);
void rfehler1(std::uint16_t nr, const std::string& txt);
// Timed error box: closes after seconds or on a key, counting down; the
// text also goes to "ERRORS.LOG".
void tfehler(const std::string& text, std::int32_t seconds);
void trfehler(std::uint16_t nr, std::int32_t seconds);
void trfehler1(std::uint16_t nr, const std::string& txt, std::int32_t seconds);
// The text of an I/O error number: resource page 12800 while the resource
// file is open (fallback for a missing line), else the built-in table.
// Reads and clears the pending I/O result first.
std::string ioerror(std::int32_t nr, const std::string& fallback);
}  // namespace boxes

// Puts the boxes above in force for the base (uihooks), the message base
// (questions, button boxes, help pages, the error log, the wait for a
// key), the application frame (appdialogs of app/toolkit.h: the file
// selector, the button row, the questions, the dialog box, the wait, the
// mini menu) and the screen and menus; also
// the colour source of the toolkit's boxes and the file selector's frame
// colour receiver.
// Called once by the program start.
void installappboxes();

// The box titles _fehler_ and _hinweis_ are the language unit's
// (app/language.h).

}  // namespace dunrik
