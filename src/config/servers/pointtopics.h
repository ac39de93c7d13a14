// The point and connection topics of the server editor: the point data
// with the transfer packers and the connection (editpointdaten), the modem
// timings and serial line (editmodemdaten), the transport settings of a
// client server (edittransport, with server names from "SERVERS.DAT") and
// its external configuration (editextern). Each is one form over boxpar
// and the server's BOXEN row; the frame writes the parameter file after a
// confirmed form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/lists/unisel.h"

namespace dunrik {

void editpointdaten(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editmodemdaten(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void edittransport(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editextern(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);

// The server names of section ("POP3", "SMTP", "NNTP") of "SERVERS.DAT"
// in the program directory: at most kServersDatMax, empty when the file or
// the section is missing. A section starts at a line whose trimmed text
// begins with "[" and the section's name (case ignored) and ends at the
// next line starting with "["; blank lines and comments ("#", ";") are
// skipped.
inline constexpr std::size_t kServersDatMax = 20;
std::vector<std::string> readserversdat(const std::string& section);

// Stores the name of the external configuration in boxpar and writes the
// parameter file fn when it differs from the stored one (case ignored).
void save_boxpar(const std::string& fn, const std::string& name);

// The connection-mode names (920.71, 920.72, 920.76) and back: 1 to 3;
// an unknown name gives 1.
std::string connmodename(std::uint8_t mode);
std::uint8_t connmodeof(const std::string& name);

// The letters of the switched-on UUCP protocols (t, e, G, g, z, f in that
// order); t and e are left out on a modem line.
std::string uuprotostring(const bool on[6], bool modem);

// The list of additional servers without the server's own name (case
// ignored) where it stands as a whole word, together with the blank after it.
std::string dropownaka(const std::string& list, const std::string& own);

}  // namespace dunrik
