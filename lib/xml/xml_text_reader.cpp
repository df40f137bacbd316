/*
 * Implements a forward-only reader over a memory stream and the library's tokenizer, both owned by
 * the reader and replaced together by SetXML. Navigation steps the tokenizer until a tag kind of
 * interest is current, and element names are cut from the current token's text. Attribute pairs
 * are parsed from the current token on first use and cached by token number. Values are then read
 * through ReadAttributeValue, with Marked telling whether the text was converted from UTF-8.
 */
#include "lib/xml/xml_text_reader.h"

#include "lib/foundation/errors.h"
#include "lib/xml/xml_attribute_value.h"
#include "lib/xml/xml_tag_attributes.h"

namespace {

// The input's end counts as a tag kind, so skipping stops there instead of running past it; end
// tags are left out.
bool IsTagKind(XMLToken kind) {
  return kind == XMLToken::End || kind == XMLToken::StartTag || kind == XMLToken::EmptyTag;
}

// Every byte up to 32, control bytes included, counts as a blank; the cast keeps bytes from 0x80
// up from being negative and counting.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Only ASCII a to z in `text` is folded, and the lengths must match: "True" matches "TRUE", but
// "TRUEX" fails at the final length test.
bool FoldedEquals(const std::string& text, const char* word) {
  size_t i = 0;
  for (; word[i] != 0; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    if (c != word[i]) return false;
  }
  return i == text.size();
}

}  // namespace

// The tokenizer keeps a reference to *Stream, so Stream is made first.
CXMLTextReader::CXMLTextReader()
    : Stream(std::make_unique<CMemoryStream>()),
      Tokenizer(std::make_unique<TXMLTokenizer>(*Stream)) {}

void CXMLTextReader::SetXML(const std::string& text) {
  Safe([&] {
    // Only the text up to the first CR LF is searched, and the match is exact in case and quotes,
    // so encoding='UTF-8' leaves the text read as 8-bit.
    const std::string_view first_line = std::string_view(text).substr(0, text.find("\r\n"));
    const bool utf8 = first_line.find("encoding=\"utf-8\"") != std::string_view::npos;
    // Everything is built before any member changes, so a throw here leaves the reader as it was.
    auto stream = std::make_unique<CMemoryStream>(utf8 ? Utf8ToMarkedAnsi(text) : text);
    auto tokenizer = std::make_unique<TXMLTokenizer>(*stream);
    Tokenizer = std::move(tokenizer);  // the old tokenizer goes before its stream
    Stream = std::move(stream);
    // Resets the attribute cache, since the new tokenizer's token numbers could repeat those of
    // the old one.
    AttributesToken = 0;
    Marked = utf8;
  });
}

void CXMLTextReader::Clear() {
  Safe([&] {
    Stream->Clear();
    // The stream object is kept, so only the tokenizer that refers to it is replaced.
    Tokenizer = std::make_unique<TXMLTokenizer>(*Stream);
    AttributesToken = 0;
    Marked = false;
  });
}

void CXMLTextReader::SkipToTag() {
  while (!IsTagKind(Tokenizer->TokenKind())) Tokenizer->NextToken();
}

bool CXMLTextReader::IsElement(const std::string& name) const {
  // An empty name never matches, even though CurrentElementName gives "" for text and end tags.
  return !name.empty() && CurrentElementName() == name;
}

// The name ends where the tag's first pair or its end begins, as XML reads
// it; a "<" further on in the tag, inside a value, names nothing.
std::string CXMLTextReader::CurrentElementName() const {
  const std::string& text = Tokenizer->TokenString();
  const size_t open = text.find('<');
  if (open == std::string::npos) return std::string();
  size_t end = open + 1;
  while (end < text.size() && !IsBlank(text[end]) && text[end] != '/' && text[end] != '>') ++end;
  // A token with no blank, "/" or ">" after its name gives no name.
  if (end == text.size()) return std::string();
  std::string name = text.substr(open + 1, end - open - 1);
  // A token like "<a<b>" would give "a<b", which is refused as "".
  if (name.find('<') != std::string::npos) return std::string();
  return name;
}

void CXMLTextReader::ReadElement(const std::string& name) {
  Safe([&] {
    SkipToTag();
    // An empty `name` accepts whatever tag is current.
    if (!name.empty() && !IsElement(name)) RaiseExpected(name);
    // Steps off the current tag first; otherwise SkipToTag would stay on it.
    Tokenizer->NextToken();
    SkipToTag();
  });
}

void CXMLTextReader::RaiseExpected(const std::string& name) const {
  RaiseErrorFmt("Не найден ожидаемый узел [%s] (вместо найденного %s)",
                {name, Tokenizer->TokenString()});
}

void CXMLTextReader::FindElement(const std::string& name) {
  Safe([&] {
    for (;;) {
      SkipToTag();
      if (IsElement(name)) return;
      // SkipToTag stops at the input's end, so the loop raises there instead of spinning.
      if (Tokenizer->TokenKind() == XMLToken::End) {
        RaiseErrorFmt("Элемент [%s] не найден", {name});
      }
      Tokenizer->NextToken();
    }
  });
}

std::string CXMLTextReader::ReadAttribute(const std::string& name) {
  return Safe([&] { return ReadAttributeValue(name, AttributeValue(name), Marked); });
}

std::string_view CXMLTextReader::AttributeValue(const std::string& name) {
  // Reparses only when the current token differs from the cached one; 0 means nothing is cached
  // after SetXML or Clear.
  if (AttributesToken != Tokenizer->TokenNumber()) {
    Attributes = ParseTagAttributes(Tokenizer->TokenString());
    AttributesToken = Tokenizer->TokenNumber();
  }
  for (const XMLTagAttribute& attribute : Attributes) {
    if (attribute.name == name) return attribute.value;
  }
  return std::string_view();
}

bool CXMLTextReader::ReadBoolAttribute(const std::string& name) {
  return Safe([&] {
    const std::string value = ReadAttribute(name);
    // Any other value gives false, including an absent attribute, which reads as "".
    return FoldedEquals(value, "TRUE") || value == "1";
  });
}

void CXMLTextReader::NextTagOrEnd() {
  // Steps once first, so a current tag is left even when it is one of the kinds the loop stops on.
  Tokenizer->NextToken();
  for (;;) {
    const XMLToken kind = Tokenizer->TokenKind();
    if (IsTagKind(kind) || kind == XMLToken::EndTag) return;
    Tokenizer->NextToken();
  }
}

bool CXMLTextReader::IsEndElement(const std::string& name) const {
  if (Tokenizer->TokenKind() != XMLToken::EndTag) return false;
  const std::string& text = Tokenizer->TokenString();
  const std::string mark = "</" + name;
  // The name is matched as a prefix, so after it only blanks may come before a final ">": "</ab>"
  // does not match "a" because "b" is neither a blank nor ">".
  if (text.compare(0, mark.size(), mark) != 0) return false;
  size_t i = mark.size();
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
  return i + 1 == text.size() && text[i] == '>';
}

bool CXMLTextReader::IsEndTagOrInputEnd() const {
  const XMLToken kind = Tokenizer->TokenKind();
  return kind == XMLToken::EndTag || kind == XMLToken::End;
}
