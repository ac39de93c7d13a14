// TLog: a level-filtered log object bound to a file name, and TLogModul,
// which puts its module name in front of every line. The program keeps the
// calls but the log never opens its file: open() fails, so nothing is
// written and no file is created. Levels run from 0 to 4 (4 after
// creation); a line of level l is logged when 0 < l and l >= the level.
#pragma once

#include <string>

namespace dunrik {

class TLog {
 public:
  TLog() = default;
  explicit TLog(std::string fn) : ffilename_(std::move(fn)), fcanwrite_(true) {}
  virtual ~TLog();
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  virtual void pfilename(const std::string& fn);
  virtual void ploglevel(long l);
  virtual void close() { fisopen_ = false; }
  virtual bool open() { return false; }
  virtual void log(long l, const std::string& s);

  const std::string& filename() const { return ffilename_; }
  long loglevel() const { return floglevel_; }
  bool isopen() const { return fisopen_; }
  bool canwrite() const { return fcanwrite_; }
  bool firstlog() const { return ffirstlog_; }

 private:
  std::string ffilename_;
  bool fcanwrite_ = false;
  bool ffirstlog_ = true;
  long floglevel_ = 4;
  bool fisopen_ = false;
};

class TLogModul : public TLog {
 public:
  explicit TLogModul(std::string s) : fmodulname_(std::move(s)) {}
  TLogModul(std::string s, std::string fn) : TLog(std::move(fn)), fmodulname_(std::move(s)) {}
  void log(long l, const std::string& s) override;

 private:
  std::string fmodulname_;
};

}  // namespace dunrik
