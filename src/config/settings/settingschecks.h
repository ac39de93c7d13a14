// The field checks of the settings dialogs. Leave checks (msetvfunc)
// return false to keep the cursor in the field and may rewrite the text;
// testqc runs after the field is left (mset3proc). The program checks
// (testexecutable, testexist_st) and the charset check are also installed
// by forms outside the settings dialogs.
#pragma once

#include <functional>
#include <string>

namespace dunrik {

// An empty (after trimming) quote string becomes "> ".
void testqc(std::string& s);
// A board name that does not begin with "/" gets one; empty stays empty.
bool testbrett(std::string& s);
// A zone of the form letter (S or W), sign, one or two hour digits within
// -13..13 and optionally ":" and minutes 0..59.
bool testtimezone(std::string& s);
// Commas become semicolons.
bool testpostanschrift(std::string& s);
// Empty, or an address beginning with http:// or https:// (any case);
// else error 220.
bool testurl(std::string& s);
// Empty, or a program that can be found; else error 206.
bool testexecutable(std::string& s);
// As testexecutable, on the trimmed text and ignoring a leading "*".
bool testexist_st(std::string& s);
// check, for a text other than initial: a field left as it was is taken
// as it is (a program of the settings that is missing here is no reason
// to keep the user in the form).
std::function<bool(std::string&)> unlesskept(const std::string& initial, std::function<bool(std::string&)> check);
// A charset name the charset layer knows; rewritten to its canonical name.
bool testvalidcharset(std::string& s);
// An environment size of 0 or 128 and more; 1..127 gives error 207.
bool testenv(std::string& s);
// A screen-saver delay of 0 (off) or 5 seconds and more.
bool scstest(std::string& s);

}  // namespace dunrik
