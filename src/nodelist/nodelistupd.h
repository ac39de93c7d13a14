// Keeping the configured nodelists current: the start-up check that loads
// the configuration and makes sure a usable index is open, and the update
// run that finds the weekly difference files and complete lists of every
// list (plain or packed), applies or copies them, renumbers the lists,
// writes "NODELIST.LOG" and rebuilds the index once at the end.
//
// An update counts as applied only when the new list is in place; the
// update file and its archive stay until then. Names of updates come from
// the configuration and must be plain file names.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

// Results of dodiffs.
enum : std::uint8_t { kDiffApplied = 0, kDiffNothing = 1, kDiffIdentical = 2 };

// fn with its first "###" replaced by number in three digits, or else its
// first "##" by number modulo 100 in two digits; unchanged without either.
std::string replnr(const std::string& fn, long number);
// The issue number one week after number, in a year whose previous
// calendar year had prevyeardays days.
long nextissue(long number, int prevyeardays);
// The length of the calendar year before the current one (365 or 366).
int prevyeardays();

// At start: creates and loads the nodelist configuration, reports missing
// lists, rebuilds an outdated index and opens it.
void initnodelist();

// Applies the pending updates found by files (a directory and a name or
// "*.*"); autorun: unattended (timed errors, updates deleted after use
// where the list asks for it). kDiffApplied, kDiffNothing or
// kDiffIdentical.
std::uint8_t dodiffs(const std::string& files, bool autorun);
// Menu command: dodiffs on a file the user picks.
void manualdiff();

// The update run's log "NODELIST.LOG" in the log directory.
std::string nodelistlogname();

}  // namespace dunrik
