// The RFC 822/1036 header writer of the converter (TTORVIK::writerfcheader,
// writerfctrailer) and the pure pieces it is made of, which the tests call
// directly: RFC dates from ZConnect dates, news group names, the folded
// "References:" field and the reply prefix of subjects.
//
// Everything returned is a value; nothing here keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik::zcrfc {

// ATTRIB bits the writer and the driver look at.
inline constexpr uint16_t attrFile = 0x0010;         // file-server transfer
inline constexpr uint16_t attrCtl = 0x0020;          // control message
inline constexpr uint16_t attrMPBin = 0x0040;        // binary sent as multipart
inline constexpr uint16_t attrPmReply = 0x0100;      // private reply to a board message
inline constexpr uint16_t attrReqReceipt = 0x1000;   // receipt requested

// "Jan " ... "Dec " (abbreviation and a blank); empty outside 1 to 12.
std::string rfcmonth(int m);

// The RFC date of a ZConnect date ("20031224163000S+2" gives "24 Dec 2003
// 18:30:00 +0200"): the sender's local time, which is the universal time
// shifted by the whole zone, hours and minutes ("W-5:30" moves it back by
// five and a half hours and is written -0530). No weekday. Empty when the
// text is shorter than 16 characters or holds no valid date.
std::string ztorfcdate(std::string_view zdate);

// A board name as news group: a leading "/" dropped, "/" turned into ".",
// lower case unless the net type is an RFC one (40, 41, 50, 51, 52).
std::string formnews(std::string_view board, uint8_t netztyp);
// The news group names of the boards of list (entries holding "@" are
// mail addresses and left out), joined by ",".
std::string newsgroupsline(const std::vector<std::string>& list, uint8_t netztyp);

// The "References:" field: the ids shortened (the oldest after the first
// dropped while the field would exceed 980 characters), then folded; the
// first line starts with "References: ", further ones with a tab.
std::vector<std::string> referenceslines(std::vector<std::string> ids);

// Subject split into the reply prefix ("Re: " for a subject starting with
// re, aw or sv and a colon, in any case, else empty) and the rest.
void splitsubject(const std::string& subject, std::string& prefix, std::string& rest);

}  // namespace dunrik::zcrfc
