// The identity forms of a server: the names of a dial-up server
// (nameread), of an internet server (inetnameread) and of an RFC/Client
// server with its client program (_editclient). The new-server wizard
// runs them on empty values; the "names" topics of the server editor
// (editname, editinetname, editclient) run them on the server under the
// bar, store the result in its BOXEN row and parameter file, move its
// files when its file name changes and keep the default-server marks on
// it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/boxpar.h"
#include "config/lists/unisel.h"
#include "database/database.h"

namespace dunrik {

struct NameValues {
  std::string name, user, komm, maps, realname, domain, fqdn, email, bdomain, fidoname;
};
// The names of a server of net type nt (not RFC/Client or internet),
// titled title; brk: left with Esc. RFC/UUCP repeats the form until the
// mail address is valid and a user name follows from the fields.
void nameread(std::uint8_t nt, NameValues& v, const std::string& title, bool& brk);
// Writes v into the current BOXEN row of d (names, comment, board
// manager, domains, mail address, Fido name).
void storenames(DB d, const NameValues& v);

struct InetNameValues {
  std::string boxname, email, komm, realname, replyto, fqdn;
};
void inetnameread(std::uint8_t nt, InetNameValues& v, const std::string& title, bool& brk);

struct ClientValues {
  std::string name, komm, email, realname, replyto, fqdn;
  std::string clientpath, clientexec, clientaddservers, clientdialup, clientphone, clientlogin, clientpass;
  bool clientaskifconnect = false, clientaskifdisconnect = false, clientkeepconnectstatus = false;
};
// clientaddservers holds file names (as the parameter file does); the
// form shows and edits server names.
void _editclient(bool& brk, ClientValues& v, const std::string& titel);
// The client fields of b into v, and back.
void getclient(const BoxRec& b, ClientValues& v);
void putclient(const ClientValues& v, BoxRec& b);

// The "names" topics; each writes the parameter file itself under the
// (possibly new) file name and reports a cancel. (Their own namespace:
// "editname" is also the program's editor setting.)
namespace nametopics {
void editname(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editinetname(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
void editclient(UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
}  // namespace nametopics

// Character lists and choices of the topic forms. charrange: the codes
// from to to without those in except; fieldchars: s with a first
// character that a form takes as a case rule ("<", ">", "!") moved to the
// end; printablechars: the printable characters of the screen's code page
// without except; joinsel: a choice list.
std::string charrange(int from, int to, const std::string& except = "");
std::string fieldchars(std::string s);
std::string printablechars(const std::string& except);
std::string joinsel(std::initializer_list<const char*> items);

// The user-name characters of net type nt (">" first where names are in
// capitals); blank only where the net type allows it and blank is true.
std::string usernamechars(std::uint8_t nt, bool blank);
// The host part of a mail address up to its first dot, at most 25
// characters ("" without "@").
std::string mailpointname(const std::string& email);
// The domain of a mail address: from the first dot after "@" on ("" when
// there is none).
std::string maildomain(const std::string& email);

}  // namespace dunrik
