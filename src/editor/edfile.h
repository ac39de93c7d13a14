// Moving text between files and the paragraph store: reading a text file
// into a chain of paragraphs (soft breaks optionally joined), the UU block
// of any file as a chain of lines, and writing a range of the text back,
// replacing the file in one step or appending to it.
//
// Files hold code page 437 unless a charset is given: the text is then
// recoded to code page 437 when read and back when written, so the
// line-length rules count characters, not the file's bytes.
#pragma once

#include <string>

#include "dwlib/charsets/charset.h"
#include "editor/eddef.h"

namespace dunrik::editor {

// A soft-broken line is longer than this many characters and ends in a blank.
inline constexpr CharCount kSoftBreakMinChars = 40;
// Bytes per line of a UU block.
inline constexpr ByteCount kUUBytesPerLine = 45;

// Reading a whole file (in the program's spelling): what was read so far
// on a read error.
enum class ReadResult { missing, ok, failed };
ReadResult readfile(const std::string& fn, std::string& data);

// The paragraphs of file fn, nil when it is missing or empty. umbruch sets
// each paragraph's wrap flag: 0 none, 1 those longer than rrand characters
// or joined from soft breaks, 2 all (rrand 0: none); the empty paragraph
// after a final line end is wrapped whenever umbruch is not 0. A line longer
// than a paragraph holds goes on in the next paragraph. A read error
// reports error 3 and returns what was read.
absatzp loadblock(const std::string& fn, bool sbreaks, std::uint8_t umbruch, Column rrand,
                  TMIMECharsets charset = csCP437);

// The UU block of file fn ("begin 644 name", the data lines, "`", "end",
// the size in bytes), each line a wrapped paragraph; nil when the file is
// missing or empty.
absatzp loaduueblock(const std::string& fn);

// Writes the text from pstart up to pende (exclusive; pende.absatz nil:
// to the end) to fn. With softbreak, wrapped paragraphs are written as
// their display lines at margin rand, each but the last followed by a blank
// and CR LF (trailing blanks are first taken off the paragraph, except from
// "-- "). overwrite replaces the file in one step and keeps the old one as
// ".BAK"; otherwise the text is appended (a missing file is created). With
// forcecr the file ends with a line end. A failure reports error 4 and
// leaves the old file as it was.
bool saveblock(position pstart, position pende, const std::string& fn, Column rand, bool softbreak, bool overwrite,
               bool forcecr, TMIMECharsets charset = csCP437);

// Loads fn as the editor's text (a missing or empty file gives one empty
// paragraph) and resets the window and the block. The result is always
// false.
bool edloadfile(edp ed, const std::string& fn, bool sbreaks, std::uint8_t umbruch,
                TMIMECharsets charset = csCP437);
// Saves the whole text to the editor's file; true and unmodified on
// success.
bool edsave(edp ed);

}  // namespace dunrik::editor
