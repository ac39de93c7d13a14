// The WaZOO batch exchange after a hello or EMSI handshake: as the calling
// side we send our whole batch with ZModem first, then receive the peer's.
#include "base/debug.h"
#include "base/resource.h"
#include "transport/fidomailer.h"
#include "transport/zmodem.h"
#include "platform/path.h"

namespace dunrik {

void TFidomailer::wazoosession()
{
  log('+', "starting mail transfer");
  if ((hello.h.capabilities & (hello_zmodem | hello_zedzap)) == 0) {
    output(mcError, getres2(30004, 27));
    log('%', "no common transfer protocol");
    aresult = fidohandshakefailed;
    return;
  }
  TZModemObj zm(fcommobj.get(), progressoutput.get());
  zm.escapepressed = [this] { return escapepressed(); };
  zm.sentrecord = zmodemrecord;
  // Each file as the peer confirms it, before the session goes on.
  zm.onsent = [this](const std::string& fn) { logtxfile(fn); };
  output(mcVerbose, getres2(30004, 12));

  // Our batch; the first file that fails ends it. Only files that went
  // through are logged as sent, each as the peer confirms it; a file the
  // peer skips (some skip empty files) is logged as not sent and the batch
  // goes on.
  bool sent = true;
  std::string failure;
  try {
    if (outgoingfiles.empty()) {
      sent = zm.send("", true);
    } else {
      for (std::size_t i = 0; i < outgoingfiles.size() && sent; ++i) {
        sent = zm.send(outgoingfiles[i], i + 1 == outgoingfiles.size());
        if (!sent) log('%', (zm.skipped ? "skipped by the peer, not sent: " : "not sent: ") + outgoingfiles[i]);
        sent = sent || zm.skipped;
      }
    }
  } catch (const ENetcall& e) {
    debuglogexception(e);
    failure = e.what();
    sent = false;
  }
  if (!sent) {
    output(mcInfo, getres2(30004, 14));
    if (!carrier()) {
      output(mcError, "carrier lost");
      log('%', "carrier lost");
    } else {
      log('%', failure.empty() ? std::string("transfer aborted") : "transfer aborted: " + failure);
    }
    aresult = fidosendfailed;
    return;
  }

  // The peer's batch. What is left of our batch's closing (a ZRINIT or a
  // repeated ZFIN of the peer's receiver) would be taken as the peer's
  // answer: it is dropped, up to the peer sender's ZRQINIT or a quiet
  // half second; the peer's sender cannot go further before our ZRINIT.
  // Files received before a failure stay listed.
  output(mcVerbose, getres2(30004, 13));
  zm.purgein();
  zm.rxtimeout = 9;
  for (int i = 0; i < 20; ++i) {
    int16_t c = zm.z_getheader(zm.rxhdr);
    if (c == ZRQINIT || c == ZTIMEOUT || c == ZCARRIER || c == ZCAN) break;
    debuglog("ncfido", "dropped before receiving: " + zframename(c), 3);
  }
  bool received = false;
  // Each file as it is complete, before the peer hears so.
  zm.onreceived = [this](const std::string& fn) { logrxfile(fn); };
  try {
    received = zm.receive(dospath(incomingdir), incomingfiles);
  } catch (const ENetcall& e) {
    debuglogexception(e);
    log('%', e.what());
  }
  if (!received) {
    output(mcInfo, getres2(30004, 14));
    aresult = fidorecvfailed;
  } else {
    aresult = fidook;
  }
}

}  // namespace dunrik
