/*
 * Checks that MIME header values survive the trip from text to object and back. A Content-Type or
 * Content-Disposition string is parsed by a constructor, its parameters are read or set by name,
 * and the result is printed as one string or folded into lines. Separate free functions split a
 * loosely written content type, classify media types and create multipart boundaries. Many
 * expectations compare the exact printed text, so a change in quoting, blanks or letter case fails
 * here.
 */
#include "msgformat/mimeheadervalue.h"

#include <gtest/gtest.h>

#include "mime_test.h"

#include <set>
#include <string>
#include <vector>

namespace dunrik {
namespace {

TEST(MimeContentType, ParseAndPrint) {
  TMimeContentType ct("Text/Plain ; charset=\"iso-8859-1\"; format=flowed");
  EXPECT_EQ(ct.FMAINTYPE, "Text");
  EXPECT_EQ(ct.FSUBTYPE, "Plain");
  ASSERT_EQ(ct.params().size(), 2u);
  EXPECT_EQ(ct.gcharset(), "iso-8859-1");
  // Parameter names are looked up without regard to case, while printing keeps the spelling that
  // was parsed.
  EXPECT_EQ(ct.gparamvalue("FORMAT"), "flowed");
  EXPECT_EQ(ct.gparamvalue("boundary"), "");
  EXPECT_EQ(ct.params().size(), 2u);  // asking for a value adds nothing
  EXPECT_EQ(ct.gasstring(), "Text/Plain; charset=iso-8859-1; format=flowed");
  EXPECT_TRUE(ct.gneedcharset());
  EXPECT_FALSE(ct.giscomposed());
}

// Each row gives the input, the parameter to ask for, its decoded value and the printed form.
// Unquoted runs of blanks and tabs shrink to one space, but quoted ones stay. A repeated name
// keeps its first spelling and position and takes the last value, and a piece without "=" is
// dropped.
TEST(MimeContentType, ParameterValues) {
  struct Case {
    std::string in, param, value, printed;
  } cases[] = {
      {"a/b; name=\"x y;z\"", "name", "x y;z", "a/b; name=\"x y;z\""},
      {"a/b; name=x\\\"y", "name", "x\"y", "a/b; name=\"x\\\"y\""},
      {"a/b; name=  one \t two  ", "name", "one two", "a/b; name=\"one two\""},
      {"a/b; name=\" lead\"", "name", " lead", "a/b; name=\" lead\""},
      {"a/b; name=1; NAME=2", "name", "2", "a/b; name=2"},
      {"a/b; name=x; junk", "name", "x", "a/b; name=x"},
      {"a/b; name*=utf-8''%E4", "name*", "utf-8''%E4", "a/b; name*=utf-8''%E4"},
      {"a/b; name=\xE4", "name", "\xE4", "a/b; name=\xE4"},
      {"a/b; n=x\ty", "n", "x y", "a/b; n=\"x y\""},
      {"a/b; n=\"tab\tin\"", "n", "tab\tin", "a/b; n=\"tab\\\tin\""},
  };
  for (const auto& c : cases) {
    TMimeContentType ct(c.in);
    EXPECT_EQ(ct.gparamvalue(c.param), c.value) << c.in;
    EXPECT_EQ(ct.gasstring(), c.printed) << c.in;
  }
}

TEST(MimeContentType, EmptyParameterDisappearsOnPrinting) {
  TMimeContentType ct("multipart/mixed; boundary=xyz");
  ct.sboundary("");
  ct.scharset("utf-8");
  // The emptied boundary still counts as a parameter here. It is gasstring() that removes it, so
  // printing changes the object and the count falls from 2 to 1.
  EXPECT_EQ(ct.params().size(), 2u);
  EXPECT_EQ(ct.gasstring(), "multipart/mixed; charset=utf-8");
  EXPECT_EQ(ct.params().size(), 1u);
  // gparam() gives access to the stored parameter itself, so the assignment sticks. Setting a new
  // value through scharset() must then clear that parameter's own CHARSET.
  ct.gparam("charset").CHARSET = "x";
  ct.scharset("us-ascii");
  EXPECT_EQ(ct.gparam("charset").CHARSET, "");
  EXPECT_EQ(TMimeContentType("").gasstring(), "/");
}

TEST(MimeContentType, Folding) {
  TMimeContentType ct("application/octet-stream");
  // "application/octet-stream" is 24 characters; "; " + parameter must end
  // at least two characters before 62.
  ct.sparamvalue("name", std::string(29, 'n'));  // 24 + 2 + 34 = 60
  EXPECT_EQ(ct.asfoldedstring(62, 76, "\r\n"), "application/octet-stream; name=" + std::string(29, 'n'));
  ct.sparamvalue("name", std::string(30, 'n'));  // 61: to the next line
  EXPECT_EQ(ct.asfoldedstring(62, 76, "\r\n"), "application/octet-stream;\r\n name=" + std::string(30, 'n'));

  TMimeContentType many("text/plain");
  // Unfolded this would take 10 + 10 * 15 + 2 * 16 = 192 characters, more than the 61 + 75 that
  // two lines can hold, so at least three lines must come out.
  for (int i = 0; i < 12; ++i) many.sparamvalue("p" + std::to_string(i), std::string(10, 'v'));
  auto l = mimetest::crlflines(many.asfoldedstring(62, 76, "\r\n"));
  ASSERT_GT(l.size(), 2u);
  // Each line, with the ";" that ends it, at least one character short of
  // its width.
  EXPECT_LE(l[0].size(), 61u);
  // Starts at 1 because the first line has its own width and no leading blank. On the others the
  // blank marks a continuation of the header.
  for (size_t i = 1; i < l.size(); ++i) {
    EXPECT_EQ(l[i][0], ' ');
    EXPECT_LE(l[i].size(), 75u);
  }
  // A parameter longer than a line is not split.
  TMimeContentType huge("text/plain");
  huge.sparamvalue("name", std::string(100, 'x'));
  EXPECT_EQ(huge.asfoldedstring(62, 76, "\n"), "text/plain;\n name=" + std::string(100, 'x'));
}

TEST(MimeDisposition, VerbAndParameters) {
  TMimeDisposition d("ATTACHMENT; filename=\"my file;1.txt\"; size=12");
  EXPECT_EQ(d.FDISPO, TMimeDispositionType::MimeDispositionAttach);
  EXPECT_EQ(d.gparamvalue("filename"), "my file;1.txt");
  EXPECT_EQ(d.gasstring(), "attachment; filename=\"my file;1.txt\"; size=12");
  EXPECT_FALSE(d.mayencodeparam("Size"));
  EXPECT_TRUE(d.mayencodeparam("filename"));
  EXPECT_EQ(TMimeDisposition("inline").FDISPO, TMimeDispositionType::MimeDispositionInline);
  // An unknown verb is stored as None but printed as "inline", so the original word is lost.
  TMimeDisposition odd("form-data; name=x");
  EXPECT_EQ(odd.FDISPO, TMimeDispositionType::MimeDispositionNone);
  EXPECT_EQ(odd.gverb(), "inline");
  TMimeContentType ct("text/plain");
  EXPECT_FALSE(ct.mayencodeparam("Charset"));
  EXPECT_TRUE(ct.mayencodeparam("name"));
}

// A bare word without a slash gets a main type and, where needed, an "x-" prefix; one that has the
// prefix already is not given a second. The last row shows that "troff" maps to text only when it
// stands alone: with a parameter behind it, it is treated like an unknown word.
TEST(MimeContentType, Split) {
  struct Case {
    std::string in, main, sub;
  } cases[] = {
      {"troff", "text", "x-troff"},       {"TeX", "text", "x-TeX"},
      {"Postscript", "application", "Postscript"},
      {"x-foo", "application", "x-foo"},  {"foo", "application", "x-foo"},
      {" text / plain ; charset=x", "text", "plain"},
      {"", "", ""},
      {"troff; x=y", "application", "x-troff"},
  };
  for (const auto& c : cases) {
    std::string main, sub;
    mimecontenttypesplit(c.in, main, sub);
    EXPECT_EQ(main, c.main) << c.in;
    EXPECT_EQ(sub, c.sub) << c.in;
  }
}

// The three answers are separate questions and can't be derived from each other. For instance,
// message/partial is not composed and still may not be encoded, and an empty type may be encoded
// but needs no charset.
TEST(MimeContentType, MediaTypeTests) {
  struct Case {
    std::string type;
    bool needcharset, encodeable, composed;
  } cases[] = {
      {"TEXT/RTF", false, true, false},
      {"text/html", true, true, false},
      {"text/plain; charset=x", true, true, false},
      {"application/xml", true, true, false},
      {"application/vnd.uplanet.listcmd-wbxml", true, true, false},
      {"application/pdf", false, true, false},
      {"image/vnd.wap.wbmp", true, true, false},
      {"image/png", false, true, false},
      {"multipart/mixed", false, false, true},
      {"message/rfc822", false, false, true},
      {"message/partial", false, false, false},
      {"Application/Mac-BinHex40", false, false, false},
      {"", false, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mimecontenttypeneedcharset(c.type), c.needcharset) << c.type;
    EXPECT_EQ(mimecontenttypeisencodeable(c.type), c.encodeable) << c.type;
    EXPECT_EQ(mimecontenttypeiscomposed(c.type), c.composed) << c.type;
  }
}

// The seed is the same in all 200 calls, so uniqueness has to come from something else in the
// generator. The length of 57 stays below the 70 characters that MIME allows for a boundary.
TEST(MimeBoundary, FormAndUniqueness) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string b = mimecreatemultipartboundary("seed");
    EXPECT_EQ(b.size(), 57u);
    EXPECT_EQ(b.substr(0, 2), "=_");
    // Only the characters a MIME boundary may hold (no "$").
    EXPECT_EQ(b.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'()+_,-./:=?"),
              std::string::npos)
        << b;
    // The second member of insert()'s result is false when the set already holds the string, which
    // is how a repeated boundary is caught.
    EXPECT_TRUE(seen.insert(b).second);
    // Only its "=" makes a boundary a quoted parameter value.
    TMimeContentType ct("multipart/mixed");
    ct.sboundary(b);
    EXPECT_EQ(ct.gasstring(), "multipart/mixed; boundary=\"" + b + "\"");
  }
}

}  // namespace
}  // namespace dunrik
