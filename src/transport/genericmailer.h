// TGenericMailer: the netcall that moves a list of files each way with
// ZModem and nothing else (the ZConnect front end dials, logs in, then
// sends its outgoing files and receives what the server sends back).
//
// It runs on the line and the progress sink of its netcall; the line is
// not owned. The "Sent"/"Rcvd" lines of the netcall log go through
// logtxfile()/logrxfile(), which the modem netcall's log supplies (here
// they log under "netcall"; tests override them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "transport/netcall.h"
#include "objcom/commstream.h"

namespace dunrik {

class TGenericMailer : public TNetcall {
 public:
  TGenericMailer(TCommStream* line, std::unique_ptr<TProgressOutput> sink)
      : TNetcall(std::move(sink)), fcommobj(line) {}

  // Sends the files (full paths) in list order. On return the list holds
  // exactly the files that went through; the first failure (a skipped file
  // too) stops the run. Each file is logged (logtxfile) the moment the
  // receiver confirms it, before the session goes on.
  bool sendfiles(std::vector<std::string>& outgoingfiles);
  // Receives a batch into incomingdir; appends the full names of the files
  // received. Each file is logged (logrxfile) as soon as it is complete,
  // before the sender is told so; files completed before a failure are
  // listed all the same; interrupted ones stay for a later resume.
  bool receivefiles(const std::string& incomingdir, std::vector<std::string>& incomingfiles);

  // The netcall log's file lines.
  virtual void logtxfile(const std::string& name);
  virtual void logrxfile(const std::string& name);

  // The record of uploads begun and not confirmed, for resuming them
  // (TZModemObj::sentrecord; empty: none).
  std::string sentrecord;

  // What ended the last transfer that failed (the ZModem's own words).
  std::string lastmessage;

  TCommStream* fcommobj;
  // Escape on the console keyboard during a transfer (empty: none; the
  // front end installs escapefromkeyboard of netcall/consolekeys.h).
  std::function<bool()> escapepressed;
};

}  // namespace dunrik
