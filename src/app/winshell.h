// Viewer programs of other systems. A viewer chosen for an attachment or a
// MIME part may be a program of this system, which the runner starts and
// waits for, or a Windows program, which runs on its own: such a program
// is started in the background, and when viewed temporary files are to be
// deleted, a small script waits for it, deletes the viewed file and then
// itself. exetype() tells the kinds apart by the program file's header.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

enum TExeType : std::uint8_t { et_unknown, et_dos, et_win16, et_win32, et_os2_16, et_os2_32, et_elf };

// The kind of an executable file by its header (MZ with an NE, PE or LX
// header, or ELF); a file that cannot be read is et_unknown.
TExeType exetype(const std::string& fn);

// Runs the viewer command line prog (its first word the program) for the
// viewed file parfn with the runner's memory figure and screen mode.
// False: the program ran and has ended; the caller deletes its temporary
// file. True: a Windows viewer was started in the background and the
// caller leaves the file alone. fileattach: the viewed file is the user's
// own and is never deleted.
bool dwwinshell(const std::string& prog, const std::string& parfn, std::uint16_t space, std::int8_t cls,
                bool fileattach);

// The name of the script the last Windows start wrote (empty when none;
// tests read it).
extern std::string lastwinscript;

}  // namespace dunrik
