// Where the tests find their data, the source tree and the build tree.
// Every test file sees this header (the build includes it first); only
// testpaths.cpp holds the paths themselves, so that the other objects are
// the same in every checkout and a compiler cache can share them.
#pragma once

namespace dunrik::testpaths {

const char* testdata();   // tests/data
const char* sourcedir();  // the source tree
const char* binarydir();  // the build tree

}  // namespace dunrik::testpaths

#define DUNRIK_TEST_DATA (::dunrik::testpaths::testdata())
#define DUNRIK_SOURCE_DIR (::dunrik::testpaths::sourcedir())
#define DUNRIK_BINARY_DIR (::dunrik::testpaths::binarydir())
