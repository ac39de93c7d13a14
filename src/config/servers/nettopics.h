// The net topics of the server editor: one form each over boxpar and the
// server's BOXEN row for the nets of the dial-up servers (editnet for
// Z-Netz and ZConnect and the old nets, editfido, edituucp, editqwk) and
// the small forms of the internet servers (editnntp, editpop3, editsmtp,
// editimap). The frame writes the parameter file after a confirmed form;
// the forms themselves store only the row's fields (and the QWK
// converter's settings file).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/lists/unisel.h"

namespace dunrik {

void editnet(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editfido(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void edituucp(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editqwk(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editnntp(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editpop3(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editsmtp(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editimap(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);

// The board names of the QWK board list fn + ".BL" (program directory)
// that the echo fields offer, in file order.
std::vector<std::string> appqwkechos(const std::string& fn);
// The net-mail types the QWK converter knows (number, name), at most 10;
// none when it cannot be run.
std::vector<std::pair<int, std::string>> readnmta();
// The QWK converter in the program directory.
inline constexpr const char* kQwkConverter = "dovek.exe";

}  // namespace dunrik
