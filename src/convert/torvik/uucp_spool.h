// UUCP spool files of the converter's ZConnect to RFC direction: job
// numbers, the names of data, execute and command files, the UUCP names
// they travel under, and the lines of command and execute files. The
// members that create and queue the files are in torvik.h
// (nextuunumber, createnewfile, queuecompressfile, wrfileserver).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik::zcrfc {

// A job number as four upper-case hexadecimal digits.
std::string uuhex(uint16_t n);

// The first seven characters of a site name (all of it when shorter).
std::string site7(std::string_view site);

// UUCP names of data file and execute file number n, seen from here (local)
// and at the peer (remote): "D." + peer + "D" + n, "D." + own + grade + n,
// "X." + peer + "X" + n, "X." + own + grade + n. Grade "C" for mail and
// SMTP jobs, "d" for news.
std::string localdataname(std::string_view to, uint16_t n);
std::string remotedataname(std::string_view from, char grade, uint16_t n);
std::string localexecname(std::string_view to, uint16_t n);
std::string remoteexecname(std::string_view from, char grade, uint16_t n);

// The job number a file of the spool directory holds ("D-004F.OUT",
// "X-", "C-", client mode "M004F.OUT", "N"; any case), -1 for other names.
int32_t spooljobnumber(std::string_view name);

// The empty notification field and a size: ` "" ` + size.
std::string sizefield(int64_t size);

}  // namespace dunrik::zcrfc
