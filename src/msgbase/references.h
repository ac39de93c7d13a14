// Reply chains: the reference records of table BEZUEGE (one per stored
// message of a net type that keeps chains: the message's MSGS record
// number, the key of its own id, the key of the id it answers, and its date
// with the copy kind in the low four bits), and the server-name lookups in
// BOXEN.
//
// The routines work on the open handles mbase and bezbase (schema.h) and
// the current MSGS record unless told otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "database/database.h"
#include "msgformat/header.h"

namespace dunrik {

// Copy kinds in the low bits of Datum.
inline constexpr int32_t bez_single = 0;
inline constexpr int32_t bez_firstcopy = 1;
inline constexpr int32_t bez_furthercopy = 2;

void addnewbezug(int32_t msgpos, int32_t msgid, int32_t ref, int32_t datum);
// The reference record of the current MSGS record, whose header is hd.
// dateadd above 0 is the copy kind to store; 0 takes it from Netztyp.
void addbezug(const THeader& hd, uint8_t dateadd);
// The current message keeps a chain and has a message-id key.
bool kk();
// Some reference record names the current message as its parent.
bool hasref();
// Removes the current message's reference record; when it was the first
// copy of a crosspost, another copy becomes the first.
void delbezug();
// The MSGS record number of the message with id ref (positioned on it),
// or 0 (MSGS unmoved) when unknown or deleted.
int32_t getbezug(const std::string& ref);
// ref without the angle brackets around it.
std::string normalizebezug(const std::string& ref);

// The server's field "dateiname" followed by extension, upper-cased as the
// platform spells file names; empty for an unknown server.
std::string getserverfilename(const std::string& boxname, const std::string& extension);
// Completes box to a server's stored name (exact, or the one server name
// the search stops at that begins with it).
void getservername(std::string& box);
// The same on the open BOXEN table d, which stands on the server found.
void seekboxname(DB d, std::string& box);

}  // namespace dunrik
