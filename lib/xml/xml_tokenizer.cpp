#include "lib/xml/xml_tokenizer.h"

#include <algorithm>
#include <cstring>

#include "lib/foundation/errors.h"
#include "lib/xml/xml_doctype.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

char FoldLatin(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// `prefix` is upper case.
bool StartsWithNoCase(const char* begin, const char* end, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (static_cast<size_t>(end - begin) < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (FoldLatin(begin[i]) != prefix[i]) return false;
  }
  return true;
}

// Follows the quotes of a tag's text: `quote` is the one that opened the
// value `c` stands in, or 0 outside values; a value's bytes are left as
// they are, for the reader to read as XML does.
bool InValue(char c, char& quote) {
  if (quote != 0) {
    if (c == quote) quote = 0;
    return true;
  }
  if (c == '"' || c == '\'') quote = c;
  return false;
}

// Removes every pair `first` `second`; in a tag, a pair outside a quoted
// value becomes a space, so that a name broken off by a line end does not
// run into the attribute on the next line, and a pair inside a value stays.
void RemovePairs(std::string& text, char first, char second, bool tag) {
  size_t out = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (tag && InValue(c, quote)) {
      text[out++] = c;
      continue;
    }
    if (c == first && i + 1 < text.size() && text[i + 1] == second) {
      ++i;
      if (tag) text[out++] = ' ';
      continue;
    }
    text[out++] = c;
  }
  text.resize(out);
}

// Outside a document type declaration, where XML allows none of them.
bool IsMarkupDeclaration(const char* begin, const char* end) {
  for (const char* declaration : {"<!ENTITY", "<!ATTLIST", "<!ELEMENT", "<!NOTATION"}) {
    if (StartsWithNoCase(begin, end, declaration)) return true;
  }
  return false;
}

bool IsElementTag(XMLToken kind) {
  return kind == XMLToken::StartTag || kind == XMLToken::EndTag || kind == XMLToken::EmptyTag;
}

// In a tag, outside its quoted values only.
void CollapseSpaces(std::string& text, bool tag) {
  size_t out = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool kept = tag && InValue(c, quote);
    if (!kept && c == ' ' && out > 0 && text[out - 1] == ' ') continue;
    text[out++] = c;
  }
  text.resize(out);
}

}  // namespace

TXMLTokenizer::TXMLTokenizer(CMemoryStream& stream)
    : Stream(stream), Buffer(new char[kBufferSize]) {
  Buffer[0] = 0;
  DataEnd = Current = TokenStart = Buffer.get();
  NextToken();
}

XMLToken TXMLTokenizer::NextToken() {
  TextValid = false;
  ++Number;
  if (!SkipBlanks()) {
    TokenStart = Current;
    Kind = XMLToken::End;
    return Kind;
  }
  TokenStart = Current;
  if (*Current == '<') {
    ReadTag();
  } else {
    ReadText();
  }
  return Kind;
}

const std::string& TXMLTokenizer::TokenString() const {
  if (TextValid) return Text;
  Text.assign(TokenStart, Current);
  if (Kind != XMLToken::CData) {
    const bool tag = IsElementTag(Kind);
    if (Text.find('\r') != std::string::npos) {
      RemovePairs(Text, '\r', '\n', tag);
      RemovePairs(Text, '\n', '\r', tag);
    }
    if (Text.find("  ") != std::string::npos) CollapseSpaces(Text, tag);
  }
  TextValid = true;
  return Text;
}

bool TXMLTokenizer::SkipBlanks() {
  for (;;) {
    const char c = *Current;
    if (!IsBlank(c)) return true;
    if (c != 0) {
      ++Current;
      InReference = false;
    } else if (Current != DataEnd || StreamEnded) {
      return false;  // a zero byte of the text, or the end of the input
    } else {
      Refill(Current);
    }
  }
}

void TXMLTokenizer::ReadText() {
  char* p = Current;
  while (*p != '<' && *p != 0) ++p;
  if (!Entities.empty()) CheckReferences(Current, p);
  while (IsBlank(p[-1])) --p;  // the run starts with a byte above 32
  Current = p;
  Kind = XMLToken::Text;
}

void TXMLTokenizer::ReadTag() {
  InReference = false;
  // A section is told by its opening alone: a ">" inside it ends nothing.
  constexpr ptrdiff_t kLongestOpening = 9;  // "<![CDATA["
  while (DataEnd - TokenStart < kLongestOpening && !StreamEnded && TokenStart != Buffer.get()) {
    Refill(TokenStart);
  }
  const char* window_end = DataEnd;
  char* p = nullptr;
  if (StartsWithNoCase(TokenStart, window_end, "<?")) {
    Kind = XMLToken::Declaration;
    p = TokenStart + 2;
    FindSectionEnd(p, 2, "?>");
  } else if (StartsWithNoCase(TokenStart, window_end, "<!--")) {
    Kind = XMLToken::Comment;
    p = TokenStart + 4;
    FindSectionEnd(p, 4, "-->");
  } else if (StartsWithNoCase(TokenStart, window_end, "<![CDATA[")) {
    Kind = XMLToken::CData;
    p = TokenStart + 9;
    FindSectionEnd(p, 9, "]]>");
  } else {
    ReadMarkup(p);
  }
  Current = p;
}

// A tag or a declaration, whose first ">" outside a document type
// declaration ends it.
void TXMLTokenizer::ReadMarkup(char*& p) {
  p = TokenStart + 1;
  FindTagEnd(p);
  ++p;
  if (StartsWithNoCase(TokenStart, p, "<!DOCTYPE")) {
    Kind = XMLToken::Declaration;
    ReadDoctype(p);
  } else if (IsMarkupDeclaration(TokenStart, p)) {
    FailDeclaration(TokenStart, p);
  } else if (p - TokenStart >= 3 && p[-2] == '/') {
    Kind = XMLToken::EmptyTag;
  } else if (TokenStart[1] == '/') {
    Kind = XMLToken::EndTag;
  } else {
    Kind = XMLToken::StartTag;
  }
}

// A reference may be cut by the end of the window: its name is gathered
// across the runs the window cuts.
void TXMLTokenizer::CheckReferences(const char* begin, const char* end) {
  for (const char* p = begin; p != end; ++p) {
    const char c = *p;
    if (c == '&') {
      InReference = true;
      Reference.clear();
    } else if (InReference && c == ';') {
      InReference = false;
      if (Entities.count(Reference) != 0) FailReference();
    } else if (InReference) {
      Reference += c;
      if (IsBlank(c) || Reference.size() > kWindowSize) InReference = false;
    }
  }
  // Only the end of the window continues a run.
  if (*end != 0 || end != DataEnd || StreamEnded) InReference = false;
}

// Leaves `p` on the ">" that closes the tag at `TokenStart`.
void TXMLTokenizer::FindTagEnd(char*& p) {
  for (;;) {
    while (*p != '>' && *p != 0) ++p;
    if (*p == '>') return;
    if (p != DataEnd || StreamEnded) FailUnclosed();
    if (TokenStart == Buffer.get()) FailTooLong();
    p -= Refill(TokenStart);
  }
}

// Reads the document type declaration at `TokenStart` to its end, which
// `p` is left past, and keeps the general entities it declares.
void TXMLTokenizer::ReadDoctype(char*& p) {
  for (;;) {
    XMLDoctype doctype = ScanDoctype(TokenStart);
    char* end = TokenStart + (doctype.end - TokenStart);
    switch (doctype.outcome) {
      case XMLDoctype::Outcome::Complete:
        Entities.merge(doctype.entities);
        p = end;
        return;
      case XMLDoctype::Outcome::Refused: FailDeclaration(doctype.refused, end);
      case XMLDoctype::Outcome::Incomplete:
        if (end != DataEnd || StreamEnded) FailUnclosed();
        if (TokenStart == Buffer.get()) FailTooLong();
        Refill(TokenStart);
    }
  }
}

// Extends the section from just after its opening, its first `opening`
// bytes, up to and including `mark`, which does not count where it overlaps
// the opening ("<!-->" opens a comment and does not close it). A section may
// be longer than the window: when the window, already starting at the
// section, ends inside it, only the bytes that may begin the mark are kept,
// and the token then starts there.
void TXMLTokenizer::FindSectionEnd(char*& p, size_t opening, std::string_view mark) {
  const size_t n = mark.size();
  while (static_cast<size_t>(p - TokenStart) < opening + n ||
         std::memcmp(p - n, mark.data(), n) != 0) {
    for (;;) {
      while (*p != '>' && *p != 0) ++p;
      if (*p == '>') break;
      if (p != DataEnd || StreamEnded) FailUnclosed();
      if (TokenStart != Buffer.get()) {
        p -= Refill(TokenStart);
        continue;
      }
      p -= Refill(p - (n - 1));
      // What is kept lies past the opening.
      opening = 0;
    }
    ++p;
  }
}

size_t TXMLTokenizer::Refill(const char* keep) {
  char* buffer = Buffer.get();
  const size_t shift = keep - buffer;
  const size_t kept = DataEnd - keep;
  std::memmove(buffer, keep, kept);
  Current = Current >= keep ? Current - shift : buffer;
  TokenStart = TokenStart >= keep ? TokenStart - shift : buffer;
  const size_t free = kWindowSize - kept;
  const size_t read = Stream.Read(buffer + kept, free);
  if (read < free) StreamEnded = true;
  DataEnd = buffer + kept + read;
  *DataEnd = 0;
  return shift;
}

std::string TXMLTokenizer::StopAtFailure(const char* begin, const char* end) {
  constexpr size_t kShown = 64;
  const size_t length = end - begin;
  std::string head(begin, std::min(length, kShown));
  if (const size_t zero = head.find('\0'); zero != std::string::npos) head.resize(zero);
  if (length > kShown) head += "...";
  Stop();
  return head;
}

void TXMLTokenizer::Stop() {
  // What follows cannot be cut into tokens: the input ends here.
  Current = TokenStart = DataEnd;
  StreamEnded = true;
  Kind = XMLToken::End;
  TextValid = false;
}

void TXMLTokenizer::FailUnclosed() {
  RaiseErrorFmt("Тег не закрыт до конца документа: [%s]", {StopAtFailure(TokenStart, DataEnd)});
}

void TXMLTokenizer::FailDeclaration(const char* begin, const char* end) {
  RaiseErrorFmt("Объявления типа документа не допускаются: [%s]", {StopAtFailure(begin, end)});
}

void TXMLTokenizer::FailReference() {
  Stop();
  RaiseErrorFmt("Ссылки на сущности из объявления типа документа не допускаются: [%s]",
                {"&" + Reference + ";"});
}

void TXMLTokenizer::FailTooLong() {
  RaiseErrorFmt("Тег длиннее %d байт не может быть прочитан: [%s]",
                {kWindowSize, StopAtFailure(TokenStart, DataEnd)});
}
