// Templates ("*.DWS" in the program directory: quote headers, forward
// headers, letter templates, signatures) and their placeholders. A
// placeholder is an upper-case word beginning with "$", matched without
// regard to case; a line is expanded with values from the message it
// belongs to, from the user table and from the clock.
//
// Also here: which quote template a message gets, and writing a letter
// template to a file.
#pragma once

#include <string>

#include "msgbase/extract.h"
#include "msgformat/header.h"

namespace dunrik {

// Replaces every s1 (given in capitals) in s by s2, ignoring case. The
// search goes on behind each inserted value, so a value holding the
// placeholder is inserted once and not expanded again.
void rps(std::string& s, const std::string& s1, const std::string& s2);

// The user placeholders of address name and real name realname: $USER,
// $NAME, $VORNAME ($FIRSTNAME), $MUSER, $TUSER, $BOX, $PSEUDO and
// $VPSEUDO (from "P:" in the user's comment in USER). Reads ubase.
void rpsuser(std::string& s, const std::string& name, const std::string& realname);

// Replaces txt by the date d (dd.mm.yy or dd.mm.yyyy) as day, English
// month abbreviation and two-digit year ("05 Mar 26").
void rpsdat(std::string& s, const std::string& txt, const std::string& d);

// The date placeholders of the present time: $DATUM, $DATE, $UHRZEIT
// ($TIME), $TAG2 ($DAY2), $TAG ($DAY).
void rpsdate(std::string& s);

// One template line of an extraction with every message, user and date
// placeholder replaced; a line without "$" is returned as it is, an
// expanded one loses one trailing blank.
std::string expandtemplateline(const std::string& line, const ExtractTemplateData& data);

// The quote template of the current MSGS message: "QBRETT.DWS" for a
// board message, "QPRIV.DWS" for a private answer to a board message,
// else "QPMPRIV.DWS".
std::string quoteschab(bool pm);

// "QBRETT.DWS", or the quote template of the group the current message's
// board belongs to when that group names one.
std::string grquotemsk();

// Writes template schab of the program directory to the new file fn, for
// private mail (pm) with the user placeholders of recipient empf and
// realname, and always with the date placeholders. A missing template
// leaves fn untouched. False when fn could not be written.
bool briefschablone(bool pm, const std::string& schab, const std::string& fn, const std::string& empf,
                    const std::string& realname);

}  // namespace dunrik
