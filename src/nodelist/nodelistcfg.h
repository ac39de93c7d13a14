// The configured nodelists and pointlists ("FIDO\NODELST.CFG") and the
// default parts of Fido addresses. The list owns its entries; entries are
// kept in order of their file sizes, largest first, because the index
// numbers lists by position. The global nodelist lives from the nodelist
// start-up to the end of the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dunrik {

// Set from the default Fido server's address; defaultzone completes
// addresses written without zone and nodelists configured with zone 0.
extern uint16_t defaultzone, defaultnet, defaultnode;
void setfidodefaults(uint16_t zone, uint16_t net, uint16_t node);

// List formats.
enum : uint8_t {
  nlNodelist = 1,     // Zone/Region/Host lines open nets, node lines follow
  nlPointHost = 2,    // "Host,net/node" names a boss, its points follow
  nlPointNode = 3,    // every line a point of the entry's own node
  nlPointNodes = 4,   // nodelist form, "Point" lines after their node
  nlPointBoss = 5,    // "Boss,zone:net/node", its points follow
};

struct TNodeListItem {
  std::string flistfile;      // in the Fido directory; "###" = issue number
  int32_t fnumber = 0;        // 0..999
  uint16_t fzone = 0, fnet = 0, fnode = 0;
  int32_t fsort = 0;          // file size, for the order only
  uint8_t fformat = 0;        // 1..5
  bool fdelupdate = false;
  std::string fupdatefile;
  std::string fprocessor;
  std::string fupdatearc;
  bool fdodiff = false;
};

class TNodeList {
 public:
  bool fopen = false;  // the node index is open for lookups

  // The lines of "NODELST.CFG" the last load could not take: without "=",
  // of an unknown key, or of a block of no known format (left out).
  std::vector<int> unreadlines;

  // Appends the blocks of "NODELST.CFG" in the Fido directory (through
  // add); a missing file adds nothing.
  void loadconfigfromfile();
  // Rewrites "NODELST.CFG" from the list, through a temporary file and a
  // rename; false when it could not be written (the old file stays). With
  // lines the load could not take, the old file is first kept as
  // "NODELST.BAK".
  bool saveconfigtofile();
  // Appends, then orders all entries by the size of their current files,
  // largest first; equal sizes keep their order.
  void add(TNodeListItem item);
  // The current file name of entry n; "" beyond the list.
  std::string getfilename(long n) const;
  // The last entry whose list file is exactly "NODELIST.###", -1 for none.
  long getmainnodelist() const;
  const TNodeListItem& getitem(long index) const { return items_.at(static_cast<size_t>(index)); }
  TNodeListItem& getitem(long index) { return items_.at(static_cast<size_t>(index)); }
  long count() const { return static_cast<long>(items_.size()); }
  void clearitems() { items_.clear(); }

 private:
  std::vector<TNodeListItem> items_;
};

// The configured lists; null until the nodelist start-up creates it.
extern std::unique_ptr<TNodeList> nodelist;

// The configuration file and the directory of the lists, as Linux paths.
std::string nodelstcfgname();
std::string fidofile(const std::string& name);

// Back to the start (for tests).
void resetnodelistcfg();

}  // namespace dunrik
