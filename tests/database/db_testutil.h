// Shared set-up of the database engine tests: a private directory, the
// console and trace captured, program end turned into an exception, and
// small helpers to create tables and look at their files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/resets.h"
#include "database/database.h"
#include "database/dbinternal.h"
#include "dboutputfake.h"

namespace dunrik {

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/dunrik_db_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    resetall();
    output.emplace(console, trace);
    icp = [this](dbIndexCRec& r) { commands.push_back(r.command); };
  }
  void TearDown() override
  {
    output.reset();
    resetall();
    std::filesystem::remove_all(dir);
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }

  static std::string slurp(const std::string& p)
  {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static bool exists(const std::string& p) { return std::filesystem::exists(p); }
  static int64_t fsize(const std::string& p) { return static_cast<int64_t>(std::filesystem::file_size(p)); }

  // Creates table name from (name, type, size) triples; returns its path.
  std::string create(const std::string& name, const std::vector<std::tuple<std::string, uint8_t, uint16_t>>& fields)
  {
    dbFLP fl;
    dballocatefl(fl, static_cast<uint16_t>(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
      auto& f = fl->feld[i + 1];
      f.fname = std::get<0>(fields[i]);
      f.ftyp = std::get<1>(fields[i]);
      f.fsize = std::get<2>(fields[i]);
    }
    std::string p = path(name);
    dbcreate(p, *fl);
    return p;
  }

  // Table "T" with one 1-byte integer field A and one record; its path.
  std::string one_record()
  {
    std::string p = create("T", {{"A", dbTypInt, 1}});
    DB db = nullptr;
    dbopen(db, p, 0);
    dbappend(db);
    dbclose(db);
    return p;
  }

  std::string dir;
  std::string console;
  std::vector<std::string> trace;
  std::optional<CapturedDbOutput> output;
  std::vector<int> commands;
};

}  // namespace dunrik
