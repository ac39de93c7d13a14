// Which server every recipient of the message being composed is sent
// through, and the copy groups: runs of recipients on one server that get
// one shared message (a crossposting, or one private mail to several
// users). All routines work on `sendstate` (send/copylist.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "send/copylist.h"

namespace dunrik::send {

inline constexpr int maxpmgroup = 50;     // users in one private mail
inline constexpr int maxboardgroup = 15;  // boards in one crossposting

// Takes over sendstate.sendempflist, sorts and evaluates.
void readempflist();
// Describes every recipient (all) or only regroups; forcedbox lets a set
// forcebox replace a recipient's own server.
void testxpostings(bool all, bool forcedbox);
// Describes the recipient at position n (adr may be rewritten).
void getinf(std::int32_t n, std::string& adr, bool forcedbox, std::uint8_t nt_forcebox);
std::uint8_t getforceboxnt();
// Drops a forced server every recipient uses anyway (first route only).
void checkforcebox();
bool sameserver(const std::string& box);
// Drops a forced server that does not fit the copies; loadboxdata is run
// for the server that takes its place.
void checkincompatiblent();
bool incompatiblents();
void korrphantomservers(const std::string& oldbox, const std::string& newbox, std::uint8_t newnt);
void removephantomservers();
std::string ohnebox(std::int32_t i);

// After the group headed by position 0 is sent: removes it and makes the
// next recipient the main one; false when none is left. Every recipient
// heads or joins exactly one group on the way.
bool nextcopygroup();

}  // namespace dunrik::send
