// The front end of RFC/UUCP servers: converts the outgoing buffer into
// UUCP spool files (the RFC converter), calls the server over a serial
// line, raw IP or telnet with its login script and runs the UUCP exchange,
// then converts the received execute files into one ZConnect buffer for
// the driver to import. The job number of the spool is kept in
// "UUNUMMER.DAT". In disk-poll mode no call is made: two directories that
// a separate program fills and empties take the place of the line, with
// optional programs run before and after.
//
// Received files reach the spool only under the names the UUCP receiver
// maps them to (letters and digits); execute files are never run, the
// converter only reads the rmail, rsmtp and rnews jobs they name. The
// remote's greeting must name the server (its UUCP name is the server's
// name), or the call ends before anything is exchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/boxpar.h"

namespace dunrik {

// One call or disk poll; returns the stage code of the front-end contract
// (0 complete, 1 receiving failed, 2 sending failed, 3 no connection or
// the output filter failed, 4 login, protocol start or exchange failed).
// incomingfiles gets the received buffer, deletespoolfiles the spool
// files the converter consumed.
int uucpnetcall(const std::string& boxname, BoxRec* bp, const std::string& boxfile, const std::string& ppfile,
                bool diskpoll, const std::string& logfile, std::vector<std::string>& incomingfiles,
                std::vector<std::string>& deletespoolfiles);

// The job number file: fewer than 2 bytes give 1, otherwise its first
// line as a decimal number (0 when it is none) clamped to 0..65535.
uint16_t readuunumber(const std::string& fn);
// Rewrites the job number file with n and a line end.
bool writeuunumber(const std::string& fn, uint16_t n);

// The connection string of the server: raw IP or telnet address, else
// the serial port's own.
std::string uucpconnectstring(const BoxRec& bp);

// Registers the front end for net type RFC/UUCP with the netcall driver.
void installuucpfrontend();

}  // namespace dunrik
