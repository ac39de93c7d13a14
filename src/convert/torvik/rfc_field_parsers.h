// Parsers of single RFC 822/1036 header values for the converter's header
// reader: addresses with display names, "To:" and "Cc:" lists, newsgroup
// lists, follow-ups, references, In-Reply-To and "Received:" trace lines.
//
// They follow simple text rules, not the full RFC 822 grammar: group
// syntax, nested quotes and commas inside comments are not understood.
// Each routine fills the given header (or its results); none fails and
// none keeps state.
#pragma once

#include <string>
#include <string_view>

#include "msgformat/header.h"

namespace dunrik::zcrfc {

// One address with an optional display name ("Name <a@b>", "a@b (Name)",
// "\"Name\" <a@b>"). A source route ("<@relay:user@host>") is dropped; a
// route before a bare user gives user + "@invalid". A quoted name loses
// its quotes and backslash escapes.
void getadr(std::string value, std::string& address, std::string& name);

// A UUCP bang path "a!b!user": user is the text after the last "!", host
// the component before it (empty for "!user"). False, and nothing set,
// when there is no "!".
bool splitbang(std::string_view path, std::string& host, std::string& user);

// Removes one leading and one trailing double quote, then every backslash
// but the character after it (a doubled backslash leaves one).
void unquote(std::string& s);

// A mail "To:" value: the address of each entry of the list (split at
// commas outside double quotes) goes to hd.xempf, hd.empfaenger is emptied.
// A UUCP bang path "a!b!user" becomes "user@b", "gw!bob@host" becomes
// "bob@host", a bare user gets "@" + ownsite; with no ownsite it stays
// without "@", which the caller refuses. An empty group names nobody.
// News (mail false): the raw line "U-To: " + value. An empty value is
// ignored.
void getempf(std::string_view value, bool mail, THeader& hd, const std::string& ownsite);

// A "Cc:" value: one raw line "KOP: address" (+ " (name)") per entry;
// entries shorter than two characters are skipped.
void getkops(std::string_view value, THeader& hd);

// A board name of a newsgroup: "de.comp.misc" gives "/de/comp/misc".
std::string forumn_rfc2zc(std::string_view name);

// A "Newsgroups:" value (comments removed) into board names; the list is
// emptied first.
void getnewsgroupsline(std::string_view value, TStringList& list);

// A "Followup-To:" value: the boards into list and pm_reply false, or for
// "poster" an empty list and pm_reply true. A value holding "@" changes
// nothing.
void getfollowup(std::string_view value, TStringList& list, bool& pm_reply);

// A "References:" value: every id in angle brackets is appended to
// hd.references; an id already there moves to the end.
void getreferences(std::string_view value, THeader& hd);

// An "In-Reply-To:" value: the first id in angle brackets becomes
// hd.inreplyto when it holds "@" and no blank (else it is dropped); a value
// without angle brackets becomes the raw line "U-In-Reply-To: " + value.
void getinreplyto(std::string_view value, THeader& hd);

// A "Received:" header (line: the whole line, value: its value): the raw
// line "U-" + line; hd.pfad grows by the "by" and "from" hosts; with
// getrecenvemp an empty hd.envemp takes the "for" clause.
void getreceived(std::string_view value, std::string_view line, bool getrecenvemp, THeader& hd);

}  // namespace dunrik::zcrfc
