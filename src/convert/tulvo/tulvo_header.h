// The Fido converter's own view of a ZConnect header: the few header lines
// that matter between ZConnect and Fido packets, a reader for one header
// block of a ZConnect buffer and a writer for one header block.
//
// Only the keys named at the fields are known; every other line is passed
// over when reading and never written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik::tulvo {

struct zheader {
  uint8_t netztyp = 0;         // "X-DW-NTP", 0..99
  std::string empfaenger;      // "EMP": user address or board, 79 characters
  std::string betreff;         // "BET", 72 characters
  std::string absender;        // "ABS": the address, 79 characters
  std::string realname;        // "ABS": the name in parentheses, 40 characters
  std::string datum;           // creation date yymmddhhmm, sender's local time
  std::string zdatum;          // "EDA", 17 characters
  std::string pfad;            // "ROT", whole
  std::string msgid;           // "MID", 120 characters
  std::string ref;             // "BEZ", 120 characters
  std::string org_msgid;       // "X-DW-ORGMID", 120 characters
  std::string org_xref;        // "X-DW-ORGREF", 120 characters
  std::string typ;             // "T" text, "B" file ("TYP: BIN")
  int32_t groesse = 0;         // "LEN"
  int32_t komlen = 0;          // not filled
  std::string programm;        // "MAILER", whole
  std::string datei;           // "FILE", 20 characters
  uint8_t prio = 0;            // "PRIO", 0..20
  uint16_t attrib = 0;         // "X-DW-ATT": 0002h crash, 0010h file attached,
                               // 1000h receipt requested, 2000h is a receipt
  uint16_t filterattr = 0;     // not filled
  std::string fido_to;         // "F-TO" or "X-DW-FTO", 36 characters
  std::string fido_flags;      // rest of an incoming FLAGS kludge (written only)
  std::string charset;         // "CHARSET", 25 characters
  std::string x_charset;       // "X-CHARSET" or "X-DW-CHARSET", 25 characters
  std::string keywords;        // not filled
  std::string summary;         // not filled
  std::string distribution;    // not filled
  bool pgpencode = false;      // "CRYPT" present
  std::string crypt_charset;   // "CRYPT-CONTENT-CHARSET": charset of the encrypted text
  bool pgpsigned = false;      // "SIGNED" naming PGP
  int32_t dunrikctl = 0;       // "X-DW-CTL"
};

// Every field empty, zero or false.
void clearheader(zheader& hd);

// Reads the header block at the start of buf (the bytes of one message from
// its first header line on; the caller hands in as much as it has read).
//   size        bytes of the block up to and including the CR LF of its
//               empty line (or up to where reading stopped)
//   ok          the block is well formed: every line holds ":", the empty
//               line came within buf, "LEN" is a number from 0 on
//   incomplete  set when the only fault is that buf ended before the
//               empty line: the caller may read more and try again
// A header line may be of any length; buf bounds it.
void makeheader(std::string_view buf, int32_t& size, zheader& hd, bool& ok, bool* incomplete = nullptr);

// The header block of hd as it is written into a ZConnect buffer: the lines
// in their fixed order, control characters replaced by "_", CR LF line ends
// and the empty line. via holds the kept Via lines of the message, each
// written as an "F-Via" line.
std::string headerblock(const zheader& hd, const std::vector<std::string>& via);

}  // namespace dunrik::tulvo
