// Attribute values read as XML reads them, for text in code page 1251.
//
// The reader takes a UTF-8 document into the code page before it reads it.
// A character the code page lacks, or a byte that is no part of UTF-8,
// cannot be put there and must not be lost: each of its bytes is written as
// the reference "&#xDCNN;" to that byte's lone low surrogate (NN the byte),
// which XML has no character for. Outside attribute values, in comments,
// text and names alike, such a reference changes nothing that is read; in a
// value it is read back as its byte, and the value is refused, naming the
// value and that character or byte, as every name outside the code page is.
#pragma once

#include <string>
#include <string_view>

// `utf8` in code page 1251, with what the code page cannot hold written
// byte by byte as "&#xDCNN;".
std::string Utf8ToMarkedAnsi(std::string_view utf8);

// The value of attribute `name` as written between its quotes, as XML
// reads it: a tab, a line feed, a carriage return and a CR LF pair each
// become one space; "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" and the
// character references ("&#1040;", "&#x410;") become their characters. A
// "&" that begins no reference stays as it is. Refused, naming the value:
// a reference to another entity, which only a document type declaration
// could declare; a character reference that is not one of a character XML
// allows; and a character the code page lacks. `marked` tells that the text
// came through `Utf8ToMarkedAnsi`, whose byte references are read back as
// their bytes.
std::string ReadAttributeValue(std::string_view name, std::string_view written, bool marked);
