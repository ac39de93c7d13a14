// The front end of ZConnect servers: packs the outgoing buffer with the
// server's packer into one upload file, dials (the modem netcall), runs the
// login script, sends the point's identification, moves the upload and the
// server's files with ZModem, unpacks the received packets into ZConnect
// buffers for the driver to import and moves other received files into the
// download directory. In disk-poll mode no call is made: the packer writes
// the server's sysop output file and the sysop input file is taken.
//
// Received archives are unpacked each in a fresh empty directory under the
// spool directory; only regular files with plain names that the unpacker
// created there are taken (moved into the spool directory under names the
// program chooses), the rest goes with the directory. Names reach the
// packer and unpacker through their environment, never as shell text.
// Janus+ transfers are not built: a server set to them gets a clear error.
#pragma once

#include <string>
#include <vector>

#include "app/boxpar.h"
#include "base/settings.h"
#include "transport/modem.h"

namespace dunrik {

class InboundJournal;

// One call; returns the stage code of the front-end contract (3 no
// connection or the packer failed, 4 login failed, 2 upload failed, 1
// receiving failed, 0 complete). incomingfiles gets the unpacked buffers.
// Every file that arrives whole is noted in the journal (when there is
// one) before the box hears so; consumed as for processincomingfiles.
int zconnectnetcall(const std::string& box, BoxRec* bp, std::string ppfile, bool diskpoll,
                    const std::string& logfile, std::vector<std::string>& incomingfiles,
                    InboundJournal* journal = nullptr, std::vector<std::string>* consumed = nullptr);

// Unpacks the packets among files in dir (spool), moves the other files to
// requesteddir (under the name followed by "." and the first free number
// when theirs is taken); afterwards files holds exactly the buffers
// unpacked. Unpacked packets are removed, or, with consumed, listed there
// for the caller to remove once the buffers are kept; the buffers are
// noted in the journal as working files when there is one.
void processincomingfiles(std::vector<std::string>& files, const std::string& dir,
                          const std::string& requesteddir, const BoxRec& bp,
                          std::vector<std::string>* consumed = nullptr, InboundJournal* journal = nullptr);

// Unpacks a received archive with the unpacker command downarcer
// ("$DOWNFILE" the archive, "$PUFFER" puffer) in a fresh directory below
// the spool directory dir and moves the plain regular files it left there
// into dir (under free names, noted as working files in the journal when
// there is one), adding them to collected. A failed unpacker or members
// leading outside send the archive to BAD; else it is erased, or, with
// consumed, listed there.
void unpackreceived(const std::string& packet, const std::string& dir, const std::string& downarcer,
                    const std::string& puffer, std::vector<std::string>& collected,
                    std::vector<std::string>* consumed = nullptr, InboundJournal* journal = nullptr);

// The dial-up fields of a modem netcall from the server's and its port's
// settings (modem commands only with hayescomm), its netcall log and the
// user interface's keys.
void initmodemnetcall(TModemNetcall& m, const BoxRec& bp, const ComRec& port, const std::string& logfile);

// Whether a received file is a packet (every file is, unless the server
// uses Janus+ names).
bool iscompressedzcpacket(const std::string& name, bool janusplus);

// The identification block: the first four characters of the setting
// (blanks for missing ones) and their sum modulo 256.
std::string zerbidblock(const std::string& zerbid);

// Sends the identification on the connected line and waits up to 30
// seconds for the server's ACK or NAK (or a key). Never fails the call.
void sendzerbid(TModemNetcall& modem, const std::string& zerbid);

// Registers the front end for net type ZConnect with the netcall driver.
void installzconnectfrontend();

}  // namespace dunrik
