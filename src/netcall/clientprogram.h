// The client program of RFC/Client servers that comes with Dunrik
// ("dunrik Client <server file>"). It reads the server's parameter file and
// does what the front end (netcall/rfcclient.h) expects of a client in the
// server's spool directory:
//  - every ".OUT" file is sent (mail by SMTP to the mail-out server with
//    its login, news by NNTP to the news server) and removed once the
//    server accepted it; a refused or unsent one stays;
//  - the new mail of the mail-in server (POP3 or IMAP4, as the server's
//    mail-in protocol says) and the new articles of the groups of the
//    server's subscription file (".RC" beside the parameter file) become
//    one ".MSG" file each: mail behind a "From " envelope line, news as
//    an rnews batch of one article.
// A message is deleted or flagged on its server, and a group's number moved
// on, only after its file is written, synced and renamed into place. A
// journal in the spool directory (CLIENT.JNL: a line per message before its
// rename) tells a later run which messages a run cut off anywhere did store,
// so that every message ends up once: in the spool or on its server.
// State between runs, in the spool directory: CLIENT.UDL (the unique ids of
// stored POP3 mails the server may still hold) and CLIENT.IMP (the ids of
// stored IMAP mails not yet flagged on the server).
#pragma once

#include <string>
#include <vector>

#include "app/boxpar.h"
#include "platform/shellsubst.h"

namespace dunrik {

// The tool's entry: args = the server file (name, or a path to it, with or
// without ".BFG"). Exit code 0 when everything went, 1 when something is
// left for a later run, 2 for a bad call or an unreadable server file.
int startclient(const std::vector<std::string>& args);

// One run for the server whose parameter file ownpath holds under the file
// name bfile; the exit code as above.
int runclient(const std::string& bfile);

// When cmd starts with the program's own name (as ownclientcommand() of
// app/boxpar.h puts it), that word becomes a reference to the program's
// full path (in values), so that the shell finds the very program that
// runs; any other command comes back as it is.
std::string ownprogramcommand(const std::string& cmd, CommandValues& values);

}  // namespace dunrik
