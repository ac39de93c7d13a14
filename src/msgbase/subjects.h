// Subjects of replies and the fast text search: counting and stripping
// reply prefixes ("Re: ", "AW: ", "Re^3: " ...), forming the subject of an
// answer, comparing a subject with the current message's (allowing for
// the prefixes of coded private mail), the date since which messages count
// as new, and the pattern search the full-text search runs over blocks of
// a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dunrik {

// Drops a leading "QPC:" and then a leading "DES:".
void cut_qpc_des(std::string& betr);

// Strips the subject to its bare text (reply prefixes, "(war: ...)" and
// "(was: ...)" removed) and returns how many replies its prefixes count.
int32_t recount(std::string& betr);

// The subject of an answer: "Re: " and the bare subject, or with rehochn
// "Re^n: " counting the replies (up to 99 before; beyond that "Re: ").
void replytext(std::string& betr, bool rehochn);

// Whether betr is the subject of the current MSGS record: the first 40
// characters, also with a "QPC:" or "DES:" in front of the record's, or a
// hidden subject "*crypted*..." whose last six characters give the size
// in hexadecimal.
bool eq_betreff(const std::string& betr);

// The packed date since which messages count as new: from "NEUES.DAT" in
// the program directory, the present time when it is missing.
int32_t newdate();

// The pattern of the full-text search (at most 255 characters), set by the
// search before it calls txtseek. "?" matches any one byte, "*" a run of
// bytes up to the first that equals the next pattern character (no
// backtracking; a control byte ends the run without a match).
extern std::string txtseekkey;

// Whether txtseekkey occurs in the size bytes at adr. With igcase or
// umlaut the block is first folded in place (a-z and the umlauts to
// capitals, é and É to E); with umlaut Ä, Ö, Ü and ß in the block also
// match "AE", "OE", "UE" and "SS" in the pattern.
bool txtseek(char* adr, std::size_t size, bool igcase, bool umlaut);
// The folding of txtseek alone, in place.
void txtfold(char* adr, std::size_t size);

}  // namespace dunrik
