// The miscellaneous and sysop topics of the server editor: the netcall
// password, log and script, exclusion periods, filters, substitute
// servers and duplicate switches of dial-up and client servers
// (editdiverses) and of internet servers (editnntpmisc), and the sysop
// mode, in which buffers travel through directories instead of a call
// (editsysopdaten). Each is one form over boxpar and the server's BOXEN
// row; the frame writes the parameter file after a confirmed form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/lists/unisel.h"

namespace dunrik {

void editdiverses(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editnntpmisc(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editsysopdaten(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);

// An exclusion period as stored: one with a blank in its from or to time
// (an incomplete time) becomes a free slot, both halves.
std::array<std::string, 2> exclusionperiod(const std::array<std::string, 2>& p);

// The path characters of the sysop directories (with "*" and "?" for QWK
// input files), taken as typed: small letters and "/" too.
std::string sysoppathchars(bool wildcards);

}  // namespace dunrik
