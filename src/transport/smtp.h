// TSMTP: delivers the outgoing mail of a server to an SMTP server. Its
// input is an SMTP batch as the RFC converter writes it (one entry per
// line, without line ends): per mail a "MAIL FROM:<...>" line, "RCPT TO:<...>"
// lines, "DATA", the dot-stuffed message and a line "."; lines before the
// envelope (the converter's "HELO") are skipped, a "QUIT" ends the batch.
//
// Use: construct with the host, set fuser, fpassword,
// fsecureloginmandatory and the port, then connect(getfqdomain(batch)),
// postplainrfcmails(batch, sender), disconnect(). Every refusal raises ESMTP
// with one of the texts below; mails the server accepted before stay sent.
//
// SMTP AUTH: CRAM-MD5 when offered; LOGIN or PLAIN only when a secure
// login is not mandatory; nothing without user and password. Credentials
// never reach a log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport/socketnetcall.h"

namespace dunrik {

class ESMTP : public ESocketNetcall {
 public:
  using ESocketNetcall::ESocketNetcall;
};

// The client's texts, from the language resource.
namespace smtptext {
using namespace sockettext;
inline constexpr NetcallText res_connect5{40};
inline constexpr NetcallText res_connect6{41};
inline constexpr NetcallText res_connect7{42};
inline constexpr NetcallText res_connect8{43};
inline constexpr NetcallText res_error{44};
inline constexpr NetcallText res_postmsg{45};
inline constexpr NetcallText res_batchend{46};
}  // namespace smtptext

class TSMTP : public TSocketNetcall {
 public:
  explicit TSMTP(std::unique_ptr<TProgressOutput> sink = nullptr);
  TSMTP(const std::string& host, std::unique_ptr<TProgressOutput> sink);
  ~TSMTP() override;

  std::string fserver;  // the greeting line
  std::string fuser, fpassword;
  bool fsecureloginmandatory = true;
  std::string ffqdomain;  // sent with EHLO; "localhost" when empty
  // The mail text postmail() sends: lines fromline..toline of the batch;
  // -1 stands for the first and the last line.
  int32_t fromline = -1, toline = -1;

  using TSocketNetcall::connect;
  // Connects, checks the greeting and logs in; true, or raises.
  bool connect(const std::string& afqdomain);
  // EHLO and AUTH; false only when not connected.
  bool login();
  // QUIT (its reply awaited briefly) and close.
  void disconnect() override;

  // One transaction: MAIL FROM:<envelopefrom>, RCPT TO: per entry (as the
  // batch has it, brackets included), DATA, the mail text, ".".
  void postmail(const std::vector<std::string>& mail, const std::string& envelopefrom,
                const std::vector<std::string>& envelopeto);
  // Finds the next mail from startline on: its sender, recipients and text
  // (fromline, toline); the index of its closing "." line, or 0 when the
  // batch ends (QUIT, or no further DATA). A DATA without its "." raises.
  int32_t parseheader(const std::vector<std::string>& mail, int32_t startline, std::string& from,
                      std::vector<std::string>& envelopeto);
  // Sends every mail of the batch; envelopefrom, when not empty, replaces
  // each mail's own sender. The first failure ends the batch.
  void postplainrfcmails(const std::vector<std::string>& mail, const std::string& envelopefrom);
  // The name of an "EHLO name" first line, else empty.
  static std::string getfqdomain(const std::vector<std::string>& mail);

  // The mechanisms the last EHLO reply offered (upper case).
  const std::vector<std::string>& authmechanisms() const { return mechanisms_; }

 private:
  // Reads one reply, continuation lines included; the final line's code
  // (-1 for a line without one, errormsg then being that line).
  int32_t readreply(std::string* firstline = nullptr);
  [[noreturn]] void fail(const std::string& format);

  std::vector<std::string> mechanisms_;
};

// An SMTP batch file as lines: LF or CR LF ends a line. Throws ESMTP when
// the file cannot be read.
std::vector<std::string> loadsmtpbatch(const std::string& path);

// Standard base64 of any number of bytes.
std::string base64(std::string_view bytes);
// The bytes of a base64 value, as the MIME decoder reads one: characters
// outside the alphabet are skipped and a short last group is dropped; a
// text shorter than 3 characters, or one without a trailing "=" whose
// length (blanks at the ends aside) is no multiple of 4, is no base64 value
// and comes back unchanged.
std::string unbase64(std::string_view s);

}  // namespace dunrik
