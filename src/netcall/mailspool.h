// The received files of one mail or news server between the fetch and the
// import, kept so that a call cut off anywhere (a lost line, a killed
// program) leaves every mail exactly once: in the server's mailbox as
// new, or in the message base.
//
// The spool directory of a server (SPOOL\<server file>.INC\) holds
//  - n.<ext>: a mail or article stored whole (written as n.tmp, then
//    renamed),
//  - PENDING: what the server must learn once the batch is imported (the
//    next known-id list, the next subscription file, the ids to flag),
//    written before the batch is committed,
//  - IMPORT.ZER: the committed batch, converted and waiting for its
//    import; made from every stored file there, which go once it exists.
// Until a batch is committed nothing on the server has changed, so stored
// files of a cut-off fetch are dropped and fetched again. Once it is
// committed it is imported (the import is all or nothing), and PENDING is
// finished at the next chance.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/boxpar.h"

namespace dunrik {

class MailSpool {
 public:
  // bfile: the server's file name; ext: the stored files' extension
  // (".mail", ".nws").
  MailSpool(const std::string& bfile, std::string ext);

  // The directory (a name in the program's spelling, with separator).
  const std::string& dir() const { return dir_; }

  // Sets the directory straight after an earlier call: drops what was not
  // committed, imports a committed batch still waiting. False when the
  // directory cannot be made or that import failed (then nothing may be
  // fetched: the waiting batch stays for the next call).
  bool recover(const std::string& box);
  // What an earlier committed batch still asks of the server (the content
  // of PENDING), and whether there is such a thing.
  bool pending() const { return !pending_.empty() || haspending_; }
  const std::string& pendingtext() const { return pending_; }
  // The server learnt it: PENDING goes.
  void finished();

  // The name of the next free stored file (n counting from first on, any
  // number taken skipped) and the temporary name to write it under, which
  // is created empty here (and so reserved). The directory is read once,
  // at the first call; after that a counter of the run gives the numbers,
  // and a file that appeared meanwhile under a name is never overwritten.
  std::string nextname(int32_t first, std::string& tmpname);
  // Moves a whole temporary file into place, never over an existing file;
  // false when that failed.
  bool store(const std::string& tmpname, const std::string& name);
  // Drops a stored or temporary file.
  static void drop(const std::string& name);
  // The stored files, sorted by number.
  std::vector<std::string> stored() const;

  // Commits the stored files: PENDING := pendingtext, then the files are
  // converted (convert writes the ZConnect buffer dest from the stored
  // files' mask), the buffer becomes IMPORT.ZER, the stored files go, and
  // the buffer is imported (after the input filter, with forceboard as
  // the forced board when not empty). True when everything is in the base.
  // Without stored files only PENDING is written and true returned. A
  // file of the batch that cannot be written raises ESpoolError (the
  // stored files stay for the next call).
  bool commit(const std::string& box, const std::string& pendingtext,
              const std::function<void(const std::string& mask, const std::string& dest)>& convert,
              const std::string& forceboard);

 private:
  bool importbatch(const std::string& box, const std::string& forceboard);

  std::string dir_, ext_;
  int64_t next_ = -1;  // the least number nextname() may give; -1: not read yet
  std::string pending_;
  bool haspending_ = false;
};

// Writes text to file fn through a temporary file and a rename; false
// when that failed (fn is then unchanged).
bool writefileatomic(const std::string& fn, const std::string& text);

// The value of the first header line name ("Message-ID") of a stored
// mail or article, trimmed; empty when the header has none.
std::string headervalue(const std::string& fn, const std::string& name);

// After an upload to server box that the peer took but for the messages
// with the ids notsent (without angle brackets): their unsent flags stay
// and they become the outgoing buffer ppfile, each once; every other
// message's flag is cleared. Without such messages, ppfile goes. The
// buffer is replaced in one step: a killed run leaves it as it was or as
// it is meant to be. False when the messages that stay could not be
// written (the buffer is then left whole).
bool clearsent(const std::string& ppfile, const std::string& box, const std::vector<std::string>& notsent);

// The name of a record that belongs to the outgoing buffer ppfile: its
// name with ext (".SNT", ".SPP", ".JOB") in place of its own extension.
std::string bufferrecord(const std::string& ppfile, const std::string& ext);

// A buffer whose upload the peer confirmed is renamed at once (to its
// ".SPP" record): it is no longer offered, and settlesentbuffer clears the
// unsent flags of its messages and removes it when the call ends, or,
// after a killed call, when the next one starts. False when the rename
// failed (logged).
bool marksentbuffer(const std::string& ppfile);
void settlesentbuffer(const std::string& ppfile, const std::string& box);

// The record of ZModem uploads begun and not yet confirmed (a Linux path),
// which every ZModem front end hands to its transfers: only a file begun
// before is offered for resuming.
std::string zmodemsendrecord();

// The jobs a conversion queued for a peer or a client, which removes a
// job's file once it is taken: record holds a line per file, its name and
// the ids of the messages in it, tab-separated. settlejobs, after a call
// that did not hand everything on or was killed: the messages of the
// buffer whose every job went (its file gone; with allwent, whatever is
// left of it) lose their unsent flags and leave the buffer, the rest
// stays for the next call; the record goes. False when the buffer could
// not be rewritten: the record and the buffer stay as they were.
struct QueuedJob {
  std::string file;
  std::vector<std::string> ids;
};
bool writejobs(const std::string& record, const std::vector<QueuedJob>& jobs);
bool settlejobs(const std::string& record, const std::string& ppfile, const std::string& box, bool allwent = false);

// Converts the outgoing buffer ppfile of server bp (through its output
// filter) into dest: an SMTP batch file (smtp), else a spool directory of
// UUCP jobs with the news batches. False (logged) when the conversion
// failed.
bool outgoingtorfc(const BoxRec& bp, const std::string& ppfile, const std::string& dest, bool smtp);

// The message id (without angle brackets) in the header of lines
// first..last (an empty line ends the header); empty when there is none.
std::string messageid(const std::vector<std::string>& lines, std::size_t first, std::size_t last);

// The board a fetch files everything under when the server forces one
// area: "1/" + user name (+ "/" + server name with userboxname), cut before
// an at-sign.
std::string forcedboard(const BoxRec& bp);

}  // namespace dunrik
