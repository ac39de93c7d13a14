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
// the hooks of startupservices, which the application installs; tests
// install fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dunrik {

struct StartupServices {
  // Initialises the start-password words (user words 8, 1 and 2) of the
  // open MSGS table mbase.
  std::function<void()> initpwsystem;
  // Shows the box that greets a user whose base is converted to the
  // current layout; returns when it was read.
  std::function<void()> dw32welcome;
  // The point name from the parameter file of the server whose BOXEN field
  // Dateiname is given; empty when the file cannot be read.
  std::function<std::string(const std::string& dateiname)> readpointname;
  // The box with a row of buttons shown when USER.EB1 is lost: title,
  // text lines, buttons (comma-separated, "^" before the hot key). Returns
  // the chosen button from 1; 0 on Escape.
  std::function<int(const std::string& title, const std::vector<std::string>& lines, const std::string& buttons)>
      readbutton;
  // Free bytes on the file system that holds the path; the default asks
  // the platform.
  std::function<int64_t(const std::string& path)> diskfree;
};
extern StartupServices startupservices;

// Creates or upgrades the eleven tables in ownpath, opens the five main
// tables (mbase ... mimebase) and fills the field numbers. An error of the
// engine is passed on with every table closed again.
void initdatabase();

// Records date (yymmddhhnn) as the date since which messages count as
// new: the first line of "NEUES.DAT" in the program directory.
void write_lastcall(const std::string& date);

// Gives every message marked for resubmission (unversandt bit 8) the
// arrival date 31.12.2027 00:00 and recomputes the board dates; for
// message bases of layout versions below 3. Works on the open tables.
void fixwiedervorlage();

// Back to the defaults (tests).
void resetstartupservices();

}  // namespace dunrik
