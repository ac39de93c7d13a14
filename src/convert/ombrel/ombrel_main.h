// The command-line tool "Ombrel": the program started with Ombrel as its
// first argument converts one file between ZConnect and MagicNET, ProNET,
// QuickMail or MausTausch and ends.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dunrik {

// Runs the tool; args are the arguments after the tool's name. Returns the
// exit code: 0 after a conversion, 1 after the help page and after argument
// or file errors, 2 after an aborted conversion or one that skipped
// messages. Console lines go to con.
int startombrel(const std::vector<std::string>& args, std::ostream& con);
// The same on standard output.
int startombrel(const std::vector<std::string>& args);

}  // namespace dunrik
