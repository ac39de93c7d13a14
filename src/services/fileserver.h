// File servers: systems of the system list (SYSTEME) marked as mail robots
// that answer command messages with their file lists or files. Their
// lists are kept per system ("<name>.FL" in the program directory, the
// name shortened by mangleboxname), converted from the layouts found in
// them or by the system's own converter command; the menu's commands send
// list, help, service and transfer requests.
//
// A list from a message is taken only when the message came in from the
// system's configured file-server name; a list is replaced only once the
// new one is complete (a failing converter keeps the old list).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dunrik {

// True when the system exists and is a file server; fstyp is set whenever
// the system exists.
bool isserver(const std::string& system, int& fstyp);
// The base name of a system's list file (at most 8 characters).
std::string mangleboxname(const std::string& system);
// Imports a file server's list from the current message (msg) or a file.
void fs_readlist(bool msg);
// Writes the list file of system from the list in file source (by the
// layout found in it, or the system's converter); false when the old list
// stays.
bool writeserverlist(const std::string& system, const std::string& source);
// The menu's commands: "FILES", "HILFE", "SERVICE" with request 0; "" with
// request 1 (files from the list) or 2 (files to another user); "SENDEN"
// sends a file to a UUCP file server.
void fs_command(const std::string& comm, int request);
// Checks the source of a file sent to a UUCP file server: an existing file
// is taken as its full path; a mask, or a directory ending in "/", lets
// pick choose a file (nothing chosen refuses); another name that does not
// exist is error 823. An empty dest gets the file's name in lower case.
bool uusendtestsourcefile(std::string& s, std::string& dest,
                          const std::function<std::string(const std::string& mask)>& pick);
// The own system's newsgroups from the UUCP sys file in the current
// message, into the server's ".BBL" list.
void getsysfile();
// May a line of a file list of layout fstyp be marked.
bool testmark(const std::string& s, bool block, int fstyp);

// The lines of a text file (a Linux path) without their CR LF or LF;
// none when it cannot be read.
std::vector<std::string> filelines(const std::string& path);
// The list file lines of layout 0 for the lines after the identifying line.
std::vector<std::string> convertlayout0(const std::vector<std::string>& lines);
// The layout of a list (0, 1, 2; -1 for none) and the index of the line
// that identifies it.
int listlayout(const std::vector<std::string>& lines, std::size_t& at);
// The directory a UUCP file server's listing gives for line i ("" none).
std::string uu_directory(const std::vector<std::string>& lines, std::size_t i);
// The newsgroups of the sys file lines for point name pointname into
// groups; false when no line is the point's.
bool sysfilegroups(const std::vector<std::string>& lines, const std::string& pointname, std::vector<std::string>& groups);

}  // namespace dunrik
