// The message header model: THeader, the in-memory form of one message
// header, and TSendUUData, the extra data the composer hands to the send
// routine.
//
// Messages are kept in ZConnect form, so the fields follow the ZConnect
// header lines. THeader is written as ZConnect or Z-Netz 3.8 lines by the
// writer (zconnect_writer.cpp) and filled from a buffer by makeheader
// (zconnect_reader.h). A header owns its lists and strings by value; whoever
// creates one frees it.
//
// The unit also owns the settings the writer and reader read (filled by the
// configuration later) and the hook that writes the user's PGP key lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "msgformat/mimeencoding.h"

namespace dunrik {

class TStream;

using TStringList = std::vector<std::string>;

// ATTRIB bits.
inline constexpr uint16_t attrQPC = 0x0001;       // "CRYPT: QPC"
inline constexpr uint16_t attrPMCrypt2 = 0x0004;  // "CRYPT: PMCRYPT2"
inline constexpr uint16_t attrControl = 0x0020;   // "STAT: CTL"
// 0x0040 of the attributes is the converters' "binary sent as multipart"; the
// key request "PGP: PLEASE" is read into and written from fPGP_please.
inline constexpr uint16_t attrMultipartBinary = 0x0040;
inline constexpr uint16_t attrReqEB = 0x1000;     // "EB"
inline constexpr uint16_t attrIsEB = 0x2000;      // "STAT: EB"

// PGPFLAGS bits.
inline constexpr uint16_t fPGP_encoded = 0x0001;
inline constexpr uint16_t fPGP_avail = 0x0002;
inline constexpr uint16_t fPGP_signed = 0x0004;
inline constexpr uint16_t fPGP_clearsig = 0x0008;
inline constexpr uint16_t fPGP_sigok = 0x0010;
inline constexpr uint16_t fPGP_sigerr = 0x0020;
inline constexpr uint16_t fPGP_please = 0x0040;
inline constexpr uint16_t fPGP_request = 0x0080;
inline constexpr uint16_t fPGP_haskey = 0x0100;
inline constexpr uint16_t fPGP_comprom = 0x0200;

// Data of an encrypted content.
struct TCryptData {
  std::string method;   // value of "CRYPT" in capitals
  std::string typ;      // "T", "B" or "M"
  std::string charset;  // charset of the encrypted content
  int32_t komlen = 0;   // comment length inside the encrypted content
};

// MIME description of the content.
struct mimedata {
  std::string mversion;
  std::string ctype;
  TMimeEncoding encoding = TMimeEncoding::MimeEncodingUnknown;
  std::string disposition;
  std::string description;
  std::string cid;
};

class THeader {
 public:
  THeader() = default;  // the cleared state
  THeader(const THeader&) = default;
  THeader& operator=(const THeader&) = default;
  virtual ~THeader() = default;

  std::string fto, fcc, fbcc;  // envelope recipients (backing fields of To, CC, BCC)
  uint8_t netztyp = 0;
  bool archive = false;
  uint16_t attrib = 0;
  uint16_t filterattr = 0;
  TStringList empfaenger;  // the first entry is the one the message is filed under
  TStringList kopien;
  std::string betreff;
  std::string absender;
  std::string datum;   // Z-Netz date, local time, YYMMDDhhmm
  std::string zdatum;  // ZConnect date with zone
  bool orgdate = false;
  std::string pfad;
  std::string msgid;
  std::string ersetzt;
  std::string typ;  // "T", "B", "M"
  TCryptData crypt;
  std::string charset;
  int32_t groesse = 0;
  std::string realname;
  std::string programm;
  std::string organisation;
  std::string postanschrift;
  std::string telefon;
  std::string homepage;
  std::string replyto;
  std::string inreplyto;
  TStringList followup;
  int32_t komlen = 0;
  std::string datei;
  std::string ddatum;
  uint8_t prio = 0;
  std::string error;
  TStringList oem;
  std::string oab, wab, oar, war;
  std::string real_box;
  std::string hd_point;
  std::string pm_bstat;
  std::string org_msgid;
  std::string org_xref;
  std::string replypath;
  std::string replygroup;
  std::string fido_to;
  std::string x_charset;
  std::string keywords;
  std::string summary;
  std::string expiredate;
  uint8_t priority = 0;
  std::string distribution;
  bool pm_reply = false;
  std::string quotestring;
  std::string empfbestto;
  uint16_t pgpflags = 0;
  std::string pgp_uid;
  std::string vertreter;
  int32_t dunrikctl = 0;
  bool nokop = false;
  std::string boundary;
  std::string gate;
  bool xnoarchive = false;
  std::string cust1, cust2;
  std::string control;
  TStringList uline;  // "Name: value" of unknown "U-" lines, without "U-"
  TStringList xline;  // complete extra lines, written as they stand
  TStringList zline;  // "KEYWORD: value" of unknown lines (read only)
  TStringList fline;  // "NAME: value" of "F-" lines (read only)
  TStringList references;  // oldest first; the last is the direct parent
  TStringList xempf;
  TStringList mailcopies;
  TStringList xoem;
  mimedata mime;
  std::string gateway;
  std::string sender;
  int32_t lines = 0;
  std::string envemp;
  std::string dwmode;

  // Empties every string and list, zeroes numbers and flags; the MIME
  // encoding becomes "unknown".
  void Clear();
  std::string GetLastReference() const;
  std::string GetFirstEmpfaenger() const;
  void SetFistEmpfaenger(const std::string& s);
  char GetTypChar() const;
  // The message-id key of the MSGS table (formmsgid of msgid).
  std::string BinaryMsgId() const;

  std::string To() const;
  void SetTo(const std::string& s) { fto = s; }
  std::string CC() const { return fcc; }
  void SetCC(const std::string& s) { fcc = s; }
  std::string BCC() const;
  void SetBCC(const std::string& s) { fbcc = s; }
  std::string Newsgroups() const;
  void SetNewsgroups(const std::string& value);
  void ReconstructEnvelope() {}

  // The header as ZConnect lines (net types but 0) or Z-Netz 3.8 lines.
  void WriteToStream(TStream& stream);
  // ZConnect lines and the empty line. Updates zdatum (unless orgdate), the
  // first recipient (capitals), replyto (blanks) and the charsets (ZConnect
  // names), which callers store afterwards.
  void WriteZConnect(TStream& stream);
  void WriteZ38(TStream& stream);
};

class TSendUUData {
 public:
  TSendUUData() = default;
  virtual ~TSendUUData() = default;

  std::string replyto;
  TStringList followup;
  TStringList references;
  std::string keywords;
  std::string summary;
  std::string distribute;
  std::string replygroup;
  std::string oab, wab;
  TStringList oem;
  std::string oar, war;
  uint8_t onetztyp = 0;
  THeader* orghdp = nullptr;  // borrowed, never freed here
  bool editingunsentmessage = false;
  std::string quotestr;
  bool uv_edit = false;
  std::string empfrealname;
  std::string msgid;
  std::string ersetzt;
  std::string senderrealname;
  std::string sendermail;
  std::string fqdn;
  bool rtahassetvertreter = false;
  std::string boundary;

  void Clear();
};

// The MSGS message-id key of an id: the 4-byte big-endian checksum of the id
// with its domain part in capitals, then the first 15 characters of that
// id; empty for an empty id.
std::string formmsgid(const std::string& id);

// The header writer and reader read the settings replaceetime ("12:00":
// label local creation time as W+0), noarchive and mheadercustom
// ("HeaderCustom1/2") at every call; the zone of this system is the date
// module's dwtimezone().

// Writes the user's public key as "PGP-PUBLIC-KEY: " lines through
// the composer in force (msgformat/upcalls.h); without it the key lines
// are left out.
void writepgpkey_header(TStream& stream);

}  // namespace dunrik
