/*
 * Moves file lists over an open line by handing each direction to a TZModemObj of its own. Its
 * callbacks lead to the virtual logtxfile and logrxfile, so a derived class decides where the
 * lines go. When a transfer fails, its message is kept in lastmessage.
 */
#include "transport/genericmailer.h"

#include "base/debug.h"
#include "transport/zmodem.h"

namespace dunrik {

void TGenericMailer::logtxfile(const std::string& name) { debuglog("netcall", "Sent " + name, 3); }
void TGenericMailer::logrxfile(const std::string& name) { debuglog("netcall", "Rcvd " + name, 3); }

bool TGenericMailer::sendfiles(std::vector<std::string>& outgoingfiles)
{
  TZModemObj zm(fcommobj, progressoutput.get());
  zm.escapepressed = escapepressed;
  zm.sentrecord = sentrecord;
  // Each file as the receiver confirms it, before the session goes on.
  zm.onsent = [this](const std::string& fn) { logtxfile(fn); };
  if (outgoingfiles.empty()) {
    if (zm.send("", true)) return true;
    lastmessage = zm.transfermessage;
    return false;
  }
  for (std::size_t i = 0; i < outgoingfiles.size(); ++i) {
    if (!zm.send(outgoingfiles[i], i + 1 == outgoingfiles.size())) {
      lastmessage = zm.transfermessage;
      // Cuts the list to the files confirmed so far: if the second of three fails, i is 1 and just
      // the first stays. The caller must treat the removed names as unsent.
      outgoingfiles.resize(i);
      return false;
    }
  }
  return true;
}

bool TGenericMailer::receivefiles(const std::string& incomingdir,
                                  std::vector<std::string>& incomingfiles)
{
  TZModemObj zm(fcommobj, progressoutput.get());
  zm.escapepressed = escapepressed;
  // Each file as it is complete, before the sender hears so.
  zm.onreceived = [this](const std::string& fn) { logrxfile(fn); };
  const bool ok = zm.receive(incomingdir, incomingfiles);
  if (!ok) lastmessage = zm.transfermessage;
  return ok;
}

}  // namespace dunrik
