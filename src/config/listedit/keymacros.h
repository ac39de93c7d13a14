// Key names, the text notation of key sequences and the key macros.
//
// Notation: a plain character stands for itself; "^" X for the control
// character of X ("^0" for "^" itself); "<" name ">" for an extended key
// by its name in the key-name table (case does not matter), "<Ctrl X>" for
// a control character, "<<>", "<>>", "<^>" and "< >" for those characters.
//
// The key-macro file (text 2) holds one macro per line: the key in columns
// 1-15 ("<" name ">", "^" X or "_" X), eight scope marks "*" in columns
// 16-23, the macro text in notation from column 26; a "!" line after a
// macro is its comment.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/keys.h"

namespace dunrik {

// Display names of the extended keys by scan code (3..140; "" none).
using KeyNames = std::array<std::string, 141>;
const KeyNames& settap();

// The extended key named by "<" name ">" (any case); "<<>", "<>>" and "<^>"
// give those characters; the empty key for an unknown name.
taste extkey(const std::string& s, const KeyNames& ta);
// Scope byte of the marks: bit k-1 for "*" at position k (1..8).
std::uint8_t getflags(const std::string& s);
// The keys a text in notation stands for (at most 253 characters).
std::string getmacro(const std::string& s, const KeyNames& ta);
std::string _getmacro(const std::string& s);

// A key usable in a macro: a character, or a named extended key.
bool keyok(const KeyNames& ta, const taste& key);
// The key field of a macro line: "_" X, "^" X or "<" name ">".
std::string keyfield(const taste& key, const KeyNames& ta);
// One recorded key in notation.
std::string keynotation(const taste& key, const KeyNames& ta);
// The key field as the dialogs show it ("_a" as "a", "^A" as "<Ctrl A>").
std::string keyshown(const std::string& field);

// The key-macro file's name.
std::string keydefname();
// A trimmed macro line read: its key and the keys it stands for; false
// for a line without a known key or without keys. macrolineok asks that of
// a file line.
bool macroline(const std::string& s, const KeyNames& ta, taste& key, std::string& def);
bool macrolineok(const std::string& line);
// Loads the macros of the key-macro file into macrokey, macrodef and
// macroflags (app/fkeyprog.h). The table holds 100: a file with more loads
// the first 100 and says so (error 1016).
void readkeydefs();

// Scope presets of the recording dialog, 1..7, as columns 16 on.
std::string scopepreset(int preset);

// Operations of the list editor on the macro lines of e (they set modified).
void newmacro(bool& modified);
void editmacro(int index, bool& modified);
void macrokeyedit(int index, bool& modified);
void macroscope(int index, bool& modified);
// Sorts e by line text, without regard to case.
void sort_e();

// The pop-up list of the macros of scope nr (1..7): the chosen macro's key
// is pushed into the keyboard buffer.
void makroliste(int nr);

}  // namespace dunrik
