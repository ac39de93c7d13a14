// Errors: the one small vocabulary every subsystem reports failures in.
//
// - What aborts an operation is thrown as an exception derived from Error.
//   what() is the system's own text, as shown to the user or logged;
//   code() is the DOS-style error code where one applies (2 file not
//   found, 5 access denied, 101 disk full, 162 device I/O error, as
//   doserror() of platform/dosfile.h maps errno values), else 0.
// - Each subsystem has one type of its own, derived from Error, and says
//   where it is defined; its finer kinds derive from that:
//     base      BaseError      (DateError, EDirectoryError, BadgeError, ResourceError)
//     dwlib     EStreamError   (EReadError, EWriteError, EFCreateError, EFOpenError)
//     database  DbError        (DbIoError)
//     convert   ConvertError   (TORVIKException, TulvoException;
//                               convert/converterror.h: code() is the
//                               exit code of the command-line tool)
//     objcom    ECommStreamError
//     netcall   ENetcall       (ENetcallHangup, ENetcallBreak, ENetcallTimeout;
//                               objcom/netcallerror.h, as the lines raise them;
//                               the transports' ESocketNetcall with its kinds,
//                               transport/socketnetcall.h, EIMAP, ENNTP, EPOP3,
//                               ESMTP, EUUCProtocol, the address object's EIP,
//                               transport/ipaddr.h, and the Fido call's abort)
//     msgbase   ImportError    (msgbase/import.h; otherwise the message base
//                               reports through results and error boxes)
//     nodelist  SaprelError    (nodelist/saprel.h)
//     ui        the help viewer's damaged-file signal (ui/helpview.cpp)
//   The services read files through the stream objects and raise their
//   errors (EFOpenError).
//   A new subsystem adds its own the same way. Nothing throws a bare
//   std::runtime_error.
// - A routine whose failure its caller handles returns it (a bool, a count
//   or a code) instead of throwing. The DOS-style pending ioresult() of the
//   file objects stays only where the program's callers read it; whoever
//   leaves a result pending reads it and acts on it: no result is dropped.
// - Writers stop at the first failed write, report it, and leave the
//   previous file or content intact (write a new copy, then switch over).
// - Library code never ends the process. The only ways out are the fatal
//   paths: fatalerror() (base/fatal.h) for an internal error no caller can
//   recover from, and the database's dbfatalexit() after a repair; both end
//   through fatalexit(), which restores the terminal first.
// - Misuse by the program itself (a hook not installed) is std::logic_error.
#pragma once

#include <stdexcept>
#include <string>

namespace dunrik {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text, int code = 0) : std::runtime_error(text), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Failures of the base services.
class BaseError : public Error {
 public:
  using Error::Error;
};

}  // namespace dunrik
