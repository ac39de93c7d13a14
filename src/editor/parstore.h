// The paragraph store and the editor unit's state: allocating and freeing
// paragraphs and chains, the stack of deleted text shared by all open
// editors, the token queue of each editor, opening and closing editors
// (they nest, last opened first closed) and the setters that act on the
// current one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/eddef.h"

namespace dunrik::editor {

// ---- paragraphs
// A paragraph for size characters (0..kParagraphBufferChars): capacity the
// smallest multiple of 16 not below size, no neighbours, wrapped; the
// characters are not initialised.
absatzp allocabsatz(CharCount size);
// A paragraph holding text (cut to the buffer's limit).
absatzp allocabsatz(std::string_view text, bool umbruch);
// Frees one paragraph (nothing for nil); returns nil.
absatzp freeabsatz(absatzp p);
// Frees the chain p, p->next, ... and sets p to nil.
void freeblock(absatzp& p);
// Whether a paragraph may grow to size characters by editing.
inline bool fitsparagraph(CharCount size) { return size <= maxabslen; }
// Links p in old's place in the chain (its neighbours, and the editor's
// root and first paragraph shown when they were old); old is unlinked, not
// freed.
void replaceparagraph(EdData& ed, absatzp old, absatzp p);
// Gives p room for size characters (its text kept up to that size; new
// characters are not initialised): beyond its capacity, or below
// capacity - 15, it is replaced by a new paragraph of that size in the
// same place of the chain, and the editor's root, first paragraph shown,
// rows, last position and block marks follow it. Returns p's paragraph.
absatzp resizeabsatz(EdData& ed, absatzp p, CharCount size);

// ---- the stack of deleted text (no depth limit)
void adddelentry(absatzp chain);
absatzp getdelentry();  // nil when empty; the caller owns the chain
void freedellist();
bool dellistempty();

// ---- unit state (the store owns what the pointers show)
extern edp defaults;     // the template EDINIT copies; nil before edinitdefaults
extern edp akted;        // the current editor, else defaults
extern std::int32_t ecbopen;
extern LangData* language;
extern std::string message;       // shown once on the status line
extern std::uint8_t screenwidth;  // for placing the local menu
extern bool otherquotechars;      // ":" and "|" count as quote characters
extern bool edselcursor;

// A new template in place of the old one (defaults points at it).
EdData& newdefaults();

// Opens an editor over columns left..right and rows top..bottom (the first
// row is the status line, at most 60 text rows). rand is the margin; 0, or
// one outside 1..255, takes the configured one.
edp edinit(std::uint8_t left, std::uint8_t right, std::uint8_t top, std::uint8_t bottom, std::int32_t rand,
           bool savesoftbreaks, std::uint8_t neuerabsatzumbruch, bool iotherquotechars);
// Closes ed (nil does nothing): frees its text, makes the editor opened
// before it current again and sets ed to nil; closing the last open editor
// empties the stack of deleted text.
void edexit(edp& ed);

// Queues a token; with 127 pending the queue is full and the token is
// dropped.
void edaddtoken(edp ed, std::uint8_t token);
// The next queued token; false when none is pending.
bool edgettoken(edp ed, std::uint8_t& token);

void edsettproc(edp ed, EdTProc proc);
void edsetlanguage(const LangData& data);
void edsetcolors(const EdColrec& c);
void edgetprocs(EdProcs& p);
void edsetprocs(const EdProcs& p);
void edgetconfig(EdConfig& c);
void edsetconfig(const EdConfig& c);  // nothing while akted is nil
void edsetukonv(bool b);
void edautosave();
void edsetforcecr(bool b);
void edsetscreenwidth(std::uint8_t w);
bool edmodified(edp ed);
std::string edfilename(edp ed);

// Reports editor error nr (1..6) through the current editor's msgproc.
void error(int nr);

// The unit back at its start (for tests): every editor closed and freed.
void reseteditor();

}  // namespace dunrik::editor
