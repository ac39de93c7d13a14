#include "convert/torvik/torvik_main.h"

#include <ctime>
#include <exception>
#include <iostream>

#include <unistd.h>

#include "base/datetime.h"
#include "base/upcalls.h"
#include "dwlib/console.h"
#include "convert/torvik/torvik.h"
#include "convert/torvik/torvik_mime.h"

namespace dunrik {

namespace {

int helppage()
{
  toolout() << torvikusage() << std::flush;
  return 1;
}

}  // namespace

std::string torvikusage()
{
  return "trv -uz [Switches] <Source file(s)> <Destination file> [ownsite.domain]\n"
         "trv -zu [Switches] <Source file> <Dest.Dir.> <fromSite> <toSite> [Number]\n"
         "\n"
         "uz switches:  -graberec  =  grab envelope recipient from Received-header\n"
         "              -client    =  Mode for net type RFC/Client\n"
         "              -norecode  =  Do not recode charsets\n"
         "\n"
         "zu switches:  -s      =  Taylor UUCP size negotiation\n"
         "              -SMTP   =  Batched SMTP (-c/f/g/z/bSMTP = compressed)\n"
         "              -noMIME =  Do not create any MIME headers\n"
         "              -qp     =  MIME: quoted-printable (default: 8bit)\n"
         "              -1522   =  MIME: create RFC-1522 headers\n"
         "              -uUser  =  User to return error messages to\n"
         "              -x      =  Export all unkown X-Lines\n"
         "              -client =  Mode for net type RFC/Client:\n"
         "                         Create one SMTP file per outgoing message\n";
}

std::string torviktimezone(int month)
{
  return month >= 4 && month <= 9 ? "S+2" : "W+1";
}

int starttorvik(const std::vector<std::string>& args)
{
  toolout() << "Dunrik\n"
            << "Torvik - Konverter ZConnect <-> RFC/UUCP/SMTP mit MIME\n"
            << "\n";
  const std::time_t now = wallclock();
  torvikrandomize(static_cast<uint32_t>(now) ^ static_cast<uint32_t>(getpid()) << 16);
  std::tm tm{};
  localtime_r(&now, &tm);
  setdwtimezone(torviktimezone(tm.tm_mon + 1));

  TorvikOptions options;
  try {
    options = torvikoptions(args);
  } catch (const TorvikUsageError& e) {
    // The reason first (a bad job number, say), then the help page.
    toolout() << e.what() << "\n\n";
    return helppage();
  } catch (const std::exception& e) {
    toolout() << e.what() << std::endl;
    return 1;
  }
  try {
    // Converted is only what fitted into the spool; the rest waits in the
    // buffer (code 2, not success: the buffer is not done with).
    const TorvikResult r = convert(options);
    if (const int64_t left = r.messagesleft - r.messagessetaside; left > 0)
      toolout() << left << " Nachrichten bleiben im Puffer: keine freien Jobnummern mehr im Spoolverzeichnis; "
                           "nach dem Versand erneut aufrufen\n";
    if (r.messagesleft > 0) return 2;
  } catch (const ConvertError& e) {
    // A failed run is reported as such, never as success.
    toolout() << e.what() << std::endl;
    return e.code();
  }
  return 0;
}

}  // namespace dunrik
