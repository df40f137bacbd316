// Attribute values read as XML reads them, for text in code page 1251.
#pragma once

#include <string>
#include <string_view>

// The value of attribute `name` as written between its quotes, as XML
// reads it: a tab, a line feed, a carriage return and a CR LF pair each
// become one space; "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" and the
// character references ("&#1040;", "&#x410;") become their characters. A
// "&" that begins no reference stays as it is. Refused, naming the value:
// a reference to another entity, which only a document type declaration
// could declare; a character reference that is not one of a character XML
// allows; and a character the code page lacks.
std::string ReadAttributeValue(std::string_view name, std::string_view written);
