// Cuts 8-bit XML text into tags and text runs through one fixed window.
//
// The window is a 1 MiB buffer: bytes are read from the stream into it, and
// a zero byte after the last one read ends it, so the scanning loops need no
// bounds of their own. A tag that would cross the end of the window is moved
// to the start of the buffer together with what follows, and the rest of the
// buffer is filled again; a tag longer than the window, or one still open
// at the end of the input, is refused with an error. A zero byte inside the
// text ends the input.
//
// Comments, processing instructions and CDATA sections end where XML ends
// them, at "-->", "?>" and "]]>": a ">" inside one ends nothing, so markup
// that every XML reader passes over as a comment is never taken for an
// element. A document type declaration is read to the end of its internal
// subset; what it declares that XML readers would apply and this reader does
// not (default attribute values, entities used in text) is refused, see
// xml_doctype.h, and so are declarations outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "lib/xml/memory_stream.h"

enum class XMLToken : uint8_t {
  End = 0,
  Comment = 6,
  Declaration = 8,  // "<?xml", every other processing instruction, "<!DOCTYPE"
  Text = 9,
  StartTag = 10,
  EndTag = 11,
  EmptyTag = 12,
  CData = 13,
};

class TXMLTokenizer {
 public:
  static constexpr size_t kBufferSize = 1 << 20;
  // The last slot of the buffer holds the zero that ends the window.
  static constexpr size_t kWindowSize = kBufferSize - 1;

  // Reads from `stream`, which must outlive the tokenizer, and reads the
  // first token.
  explicit TXMLTokenizer(CMemoryStream& stream);
  TXMLTokenizer(const TXMLTokenizer&) = delete;
  TXMLTokenizer& operator=(const TXMLTokenizer&) = delete;

  // Moves to the next token and returns its kind; at the end of the input it
  // stays there and keeps returning `End`. Raises for a tag it cannot read
  // whole, for a declaration that would change the document and for a
  // reference to an entity it declares, and then stands at the end of the
  // input.
  XMLToken NextToken();
  XMLToken TokenKind() const { return Kind; }
  // Counts the tokens read, the first one being 1: tells the tokens apart
  // where their texts may be equal.
  uint64_t TokenNumber() const { return Number; }
  // The current token's bytes; except in a CDATA section, every CR LF pair
  // and then every LF CR pair is removed and runs of spaces become one space.
  // In a start, end or empty-element tag a pair outside a quoted value
  // becomes a space instead: it separates what it stands between; and the
  // quoted values stay as they are written, for the reader to read them as
  // XML does. A comment, instruction or CDATA section longer than the
  // window comes back as its last part.
  const std::string& TokenString() const;

 private:
  bool SkipBlanks();
  void ReadTag();
  void ReadMarkup(char*& p);
  void ReadText();
  void FindTagEnd(char*& p);
  void FindSectionEnd(char*& p, size_t opening, std::string_view mark);
  // Moves the bytes from `keep` on to the start of the buffer, fills the
  // rest from the stream and returns how far the kept bytes moved.
  size_t Refill(const char* keep);
  // Leaves the tokenizer at the end of the input.
  void Stop();
  // Stops, and returns the start of
  // what it could not read, which runs from `begin` to `end`, for the
  // message.
  std::string StopAtFailure(const char* begin, const char* end);
  [[noreturn]] void FailUnclosed();
  [[noreturn]] void FailTooLong();
  [[noreturn]] void FailDeclaration(const char* begin, const char* end);
  [[noreturn]] void FailReference();
  void ReadDoctype(char*& p);
  void CheckReferences(const char* begin, const char* end);

  CMemoryStream& Stream;
  std::unique_ptr<char[]> Buffer;
  char* DataEnd;  // the zero that ends the window
  char* Current;
  char* TokenStart;
  bool StreamEnded = false;
  XMLToken Kind = XMLToken::End;
  uint64_t Number = 0;
  mutable std::string Text;
  mutable bool TextValid = false;
  // The general entities the document type declaration declared, and the
  // name of a reference to one in text that the window's end cut.
  std::set<std::string> Entities;
  std::string Reference;
  bool InReference = false;
};
