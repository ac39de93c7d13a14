// The tools of the board and user lists beyond the single-record forms:
// editing or deleting every marked board or user at once, the records of
// distribution lists, the private-mail encoding of a user, the new-message
// command, the board order with its separator lines and moving, changing
// the server of boards, users, automatic messages and pseudonyms, and the
// editor of the automatic messages. installlisttools() puts the commands
// into the browser's command table.
//
// Everything works on the open tables of msgbase/schema.h and sets aufbau
// where the list must be redrawn.
#pragma once

#include <cstdint>
#include <string>

#include "netcall/automsg.h"

namespace dunrik {

// --- several boards or users at once (browser/bulkedit.cpp) ---
void multiedit(bool user);
void multiloesch(bool user);
// The check of a group name: gruppe := the INT_NR of the group s names.
bool testgruppe(std::string& s, int32_t& gruppe);

// --- distribution lists (browser/distlists.cpp) ---
// name comes and goes in the stored form (in its display form after Esc).
void editverteiler(const std::string& txt, std::string& name, std::string& komm, std::string& pollbox,
                   uint8_t& adr, bool& brk);
bool newverteiler();
bool modiverteiler();
bool test_verteiler(std::string& s);
bool vtestpollbox(std::string& s);
// Gives list oldname's whole section of "VERTEIL.DAT" the name newname
// (display forms); a stale section of newname goes. False when the file
// could not be rewritten (it is then unchanged).
bool renameverteiler(const std::string& oldname, const std::string& newname);

// --- the private-mail encoding of a user (browser/pmcrypt.cpp) ---
void editpass(bool msgbrett);
// The method name a stored code shows with net type nt, and the code a
// method name stores.
std::string codename(int codierer, uint8_t nt);
int codenumber(const std::string& name);

// --- the new-message command (browser/newmessage.cpp) ---
void msgdirect();

// --- board order, separator lines, moving (browser/boardorder.cpp) ---
// Ordering numbers nr, nr + step, ... for anz boards before the current
// board of bbase.
void getindexnr(int32_t anz, int32_t& nr, int32_t& step);
void _alphabrettindex();
void bretttrennung();
void usertrennung();
void movebretter();
void moveuser();
bool tnotempty(std::string& s);

// --- changing the server (browser/changeserver.cpp) ---
void changepollbox();

// --- automatic messages (browser/autoeditor.cpp) ---
std::string wostring(uint8_t wotage);
uint8_t wobyte(const std::string& wot);
std::string tagstring(int32_t tage);
int32_t taglong(const std::string& tage);
std::string monstring(uint16_t monate);
uint16_t monword(const std::string& s);
// "dd.mm.yy" to the packed date of 00:00; 0 for the empty template.
int32_t autodl(const std::string& d);
bool atestdate(std::string& s);
bool auto_testempf(std::string& s);
bool atestpollbox(std::string& s);
void autoedit(bool kopie, AutoRec& ar, bool& brk);
// The commands of the list view on the open AUTOMSG table d.
void auto_new(DB d);
void auto_edit(DB d);
void auto_copy(DB d);
void auto_del(DB d);
void auto_active(DB d);
void auto_fileinfo(DB d);
// Sends the current row's file now through the send dialog; a recipient
// of fewer than two characters is an error. True when it was sent.
bool auto_post(DB d);

void installlisttools();
// The list line of the current AUTOMSG row.
std::string autoshowline();

}  // namespace dunrik
