// Start-up of the message base: creates the tables a new program directory
// lacks, brings tables of older layouts up to date in place (appending the
// fields they miss and filling them from the stored messages), opens the
// five main tables with their field numbers, and writes the default files
// of a new base ("WEITER.DWS", "QPMPRIV.DWS", "CANCEL.DWS", "FEIERTAG.DAT").
//
// initdatabase runs once, after the resource file is loaded, with ownpath
// the program directory. What it needs of the application frame (the
// start password, the welcome box of a converted base, the server
// parameter files, the question about a lost USER.EB1) it reaches through
// mbstartup and mbdialogs (msgbase/upcalls.h), which the application puts
// in force; tests install fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dunrik {


// Creates or upgrades the eleven tables in ownpath, opens the five main
// tables (mbase ... mimebase) and fills the field numbers. An error of the
// engine is passed on with every table closed again.
void initdatabase();

// Records date (yymmddhhnn) as the date since which messages count as
// new: the first line of "NEUES.DAT" in the program directory. With read
// mode 2 it also becomes the browser's read-since date readdate.
void write_lastcall(const std::string& date);

// Gives every message marked for resubmission (unversandt bit 8) the
// arrival date 31.12.2027 00:00 and recomputes the board dates; for
// message bases of layout versions below 3. Works on the open tables.
void fixwiedervorlage();

// Back to the defaults (tests).
void resetstartupservices();

}  // namespace dunrik
