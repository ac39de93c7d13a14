// Showing a file: a text file, a message, a header view, a statistics
// page. listfile() shows it in the configured external viewer or in the
// list viewer (TLister) with the program's viewer settings, the message's
// header lines fixed above the text, quote colours (listcolor) and a line
// painter (listdisplay) that highlights the first web address of a line and
// words marked with "*", "/" or "_".
//
// The view's state (listexit, llh, listmakros, the lister's status values)
// is set for one call and cleared or restored when it ends. The key
// handling inside the viewer belongs to the browser; it is reached through
// appbrowser (app/upcalls.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/keys.h"

namespace dunrik {

class TLister;

extern std::int8_t listexit;      // exit code of the last view
extern taste listkey;             // key passed on by the view
extern bool no_listwraptoggle;    // the view may not toggle wrapping
extern bool listkommentar;        // the message is shown in the reply tree
extern bool listxhighlight;       // highlighting active in this view
extern bool llh;                  // a message (not a plain file) is shown
extern std::uint8_t listmakros;   // key-macro context of the viewer
// The highlight colour of the line being painted (set by listcolor).
extern std::uint8_t listhighcol;

// The viewer's keys and the external viewer's exit codes are the
// browser's (app/upcalls.h); a message's header colour and status values
// come from the current row of the message table.

// Shows the file; returns listexit. painter: 0 the lister's own colours,
// else listcolor, and with bit value 2 also listdisplay (highlighting as
// the "ListHighlight" setting says). With grow, the file is still being
// written: grow() appends a piece and returns false once it is whole; the
// list viewer shows its start at once and loads the rest (and with tail
// shows its end early) as TLister::readgrowingfile says; an external
// viewer gets it whole.
std::int8_t listfile(const std::string& name, const std::string& header, bool savescr, bool message,
                     bool utf8, std::int8_t painter, const std::function<bool()>& grow = {},
                     const std::function<bool(std::int64_t& end, std::string& text)>& tail = {});

// Colour of a line of the view (0: the lister's text colour, FFh: hidden).
std::uint8_t listcolor(const std::string& s, std::int32_t n);
// Quote level of a line: the number of quote marks, each within six
// positions of the one before; 0 for none.
int quotelevel(const std::string& s);
// Paints one line of utf8 (or code page 437) text: display columns sc ..
// sc + w - 1 at x, y.
void listdisplay(std::int32_t x, std::int32_t y, std::int32_t sc, std::int32_t w, std::string& s, bool utf8);
std::uint8_t listheadercol();

// State and hooks to their start values (tests).
void resetlistfile();

}  // namespace dunrik
