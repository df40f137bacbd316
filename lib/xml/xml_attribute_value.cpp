#include "lib/xml/xml_attribute_value.h"

#include "lib/foundation/errors.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/escaped_text.h"

namespace {

// The lone low surrogates that stand for the bytes 0x80 to 0xFF; no byte
// below 0x80 fails to convert.
constexpr char32_t kFirstMark = 0xDC80;
constexpr char32_t kLastMark = 0xDCFF;

void AppendMark(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "&#xDC";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
  out += ';';
}

// A value or reference for a message: a value may be as long as a tag.
std::string Shown(std::string_view text) {
  constexpr size_t kShown = 64;
  const std::string shown = Escaped(text.substr(0, kShown));
  return text.size() <= kShown ? shown : shown + "...";
}

constexpr const char* kBadCharacter =
    "Значение [%0:s] атрибута [%1:s] содержит неверную ссылку на символ [%2:s]";
constexpr const char* kUnknownEntity =
    "Значение [%0:s] атрибута [%1:s] содержит ссылку на неизвестную сущность [%2:s]";

// XML's blanks in a value: a CR LF pair, a CR, a LF and a tab each become
// one space.
std::string Normalized(std::string_view written) {
  std::string value;
  value.reserve(written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    char c = written[i];
    if (c == '\r' && i + 1 < written.size() && written[i + 1] == '\n') ++i;
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    value += c;
  }
  return value;
}

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// Where the reference that begins with the "&" at `at` ends, past its ";";
// npos when none begins there. "&#" always begins one, whole or not; a name
// begins one only when ";" ends it.
size_t ReferenceEnd(std::string_view value, size_t at) {
  if (at + 1 < value.size() && value[at + 1] == '#') {
    const size_t semicolon = value.find(';', at);
    return semicolon == std::string_view::npos ? value.size() : semicolon + 1;
  }
  size_t i = at + 1;
  while (i < value.size() && IsNameByte(value[i])) ++i;
  return i > at + 1 && i < value.size() && value[i] == ';' ? i + 1 : std::string_view::npos;
}

// The number "&#...;" or "&#x...;" names; false when it is written
// otherwise or lies past the last character there is.
bool NumberOf(std::string_view reference, char32_t& c) {
  if (reference.size() < 4 || reference.back() != ';') return false;
  std::string_view digits = reference.substr(2, reference.size() - 3);
  char32_t base = 10;
  if (digits.front() == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  c = 0;
  for (const char d : digits) {
    char32_t digit = base;
    if (d >= '0' && d <= '9') digit = d - '0';
    if (base == 16 && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
    if (base == 16 && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
    if (digit >= base) return false;
    c = c * base + digit;
    if (c > 0x10FFFF) return false;
  }
  return true;
}

bool IsXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

char PredefinedEntity(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  return 0;
}

// The attribute whose value is read, for a refusal.
struct Attribute {
  std::string_view name, written;

  [[noreturn]] void Refuse(const char* format, std::string_view reference) const {
    RaiseErrorFmt(format, {Shown(written), name, Shown(reference)});
  }
};

// Appends to `utf8` what `reference` ("&...;") stands for, or refuses it;
// in marked text a byte mark stands for its byte, and true tells so.
bool AppendReference(std::string& utf8, std::string_view reference, bool marked,
                     const Attribute& attribute) {
  if (reference[1] != '#') {
    const char c = PredefinedEntity(reference.substr(1, reference.size() - 2));
    if (c == 0) attribute.Refuse(kUnknownEntity, reference);
    utf8 += c;
    return false;
  }
  char32_t c = 0;
  if (!NumberOf(reference, c)) attribute.Refuse(kBadCharacter, reference);
  if (marked && c >= kFirstMark && c <= kLastMark) {
    utf8 += static_cast<char>(c - 0xDC00);
    return true;
  }
  if (!IsXmlCharacter(c)) attribute.Refuse(kBadCharacter, reference);
  AppendUtf8(utf8, c);
  return false;
}

}  // namespace

std::string Utf8ToMarkedAnsi(std::string_view utf8) {
  std::string out, part;
  size_t at = 0;
  for (;;) {
    // `part` keeps the capacity the first call gave it: each call costs
    // what it converts, so a text of many marks is still read in one pass.
    const size_t stop = Utf8ToAnsiExactly(utf8.substr(at), part);
    if (stop == std::string_view::npos && at == 0) return part;
    out += part;
    if (stop == std::string_view::npos) return out;
    AppendMark(out, static_cast<unsigned char>(utf8[at + stop]));
    at += stop + 1;
  }
}

std::string ReadAttributeValue(std::string_view name, std::string_view written, bool marked) {
  if (written.find_first_of("&\t\n\r") == std::string_view::npos) return std::string(written);
  const std::string normalized = Normalized(written);
  const std::string_view value = normalized;
  if (value.find('&') == std::string_view::npos) return normalized;
  const Attribute attribute{name, written};
  // In UTF-8 until the end: a reference may name a character the code
  // page lacks, and the refusal shows it.
  std::string utf8;
  std::string_view byte_mark;
  size_t at = 0;
  for (size_t amp = value.find('&'); amp != std::string_view::npos; amp = value.find('&', at)) {
    utf8 += AnsiToUtf8(value.substr(at, amp - at));
    const size_t end = ReferenceEnd(value, amp);
    if (end == std::string_view::npos) {
      utf8 += '&';
      at = amp + 1;
      continue;
    }
    const std::string_view reference = value.substr(amp, end - amp);
    if (AppendReference(utf8, reference, marked, attribute) && byte_mark.empty()) {
      byte_mark = reference;
    }
    at = end;
  }
  utf8 += AnsiToUtf8(value.substr(at));
  std::string read;
  if (Utf8ToAnsiExactly(utf8, read) != std::string_view::npos) RaiseError(NoAnsiFormMessage(utf8));
  // The bytes of the marks form characters of the code page: the marks were
  // written in the document, not made from it, and name no character.
  if (!byte_mark.empty()) attribute.Refuse(kBadCharacter, byte_mark);
  return read;
}
