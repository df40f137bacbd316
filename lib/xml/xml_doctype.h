// Reads a document type declaration to its end and tells whether what it
// declares would make an XML reader see the document otherwise than this
// library's reader, which applies no declaration.
//
// Passed over, as they change nothing a reader sees here: comments and
// processing instructions, element and notation declarations, attribute
// lists whose attributes are all CDATA and #REQUIRED or #IMPLIED, and
// entity declarations. Refused: an attribute list with a default value
// (XML readers add it to every element that lacks the attribute) or with a
// type other than CDATA (they fold the blanks of its values), a reference to
// a parameter entity (it may hold such declarations), and anything that is
// not a declaration. The names of the general entities declared are kept:
// a reference to one in text may stand for markup, and the tokenizer
// refuses it.
#pragma once

#include <set>
#include <string>

struct XMLDoctype {
  enum class Outcome { Complete, Incomplete, Refused };
  Outcome outcome = Outcome::Incomplete;
  // Complete: one past the closing ">". Incomplete: where the bytes ran
  // out. Refused: the end of what is refused, which starts at `refused`.
  const char* end = nullptr;
  const char* refused = nullptr;
  std::set<std::string> entities;
};

// `begin` stands on "<!DOCTYPE"; the bytes run up to a zero byte, which
// either ends the input or the window read so far.
XMLDoctype ScanDoctype(const char* begin);
