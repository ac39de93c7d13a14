// Private mail coded with a password shared with the recipient: the
// built-in QPC and DES, and the three configurable external cipher
// programs. Each codes the form of the message that goes into the
// outgoing buffer (never the stored copy) and rewrites the header so that
// it describes the coded body.
//
// An external cipher gets the header and body in "CRYPT.MSG" and is to
// leave its result in "CRYPT.ENC", both in a private working directory
// that is removed afterwards. The password reaches it only through its
// environment (DUNRIK_KEY; a "$KEY" of the command template refers to
// that variable), never through the command text the program shows or
// logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dunrik {
class TStream;
class THeader;
}  // namespace dunrik

namespace dunrik::send {

// What the coding needs of the send in progress.
struct CipherContext {
  std::string passwd;      // the recipient's password
  std::string empfaenger;  // the recipient as the send procedure holds it
  bool pm = true;
  std::uint8_t netztyp = 0;
  bool nobox = false;      // the server wants no server name in the sender
  std::string box;         // the server
};

// The most a DES-coded body may hold.
inline constexpr std::int64_t kDesMaxSize = 65535;

// QPC (des false) or DES over the whole body. False (error shown) when
// the body is too large for DES: nothing is changed then.
bool encryptmessage(bool des, std::unique_ptr<TStream>& data, THeader& hd, const CipherContext& c);

// The external cipher of docode (3 to 5). False (error shown) when the
// net type cannot carry its output or it left none: data and header stay.
bool pmencryptmessage(std::uint8_t docode, std::unique_ptr<TStream>& data, THeader& hd, const CipherContext& c);

// docode corrected for the number of parts: PGP turns into PGP/MIME when
// there are several parts, and back when there is one and the recipient
// uses inline PGP. A chosen coding never turns into none.
void korrcode(std::uint8_t& docode, std::uint8_t cancode, std::size_t parts, std::uint8_t netztyp);

}  // namespace dunrik::send
