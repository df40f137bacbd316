/*
 * Converts between cp1251 bytes and UTF-16 or UTF-8 through two tables built at compile time:
 * kWide maps each byte to its unit, and kReverse maps each UTF-16 unit back, with '?' where the
 * code page has none. The lenient conversions put '?' in place of anything they cannot map. The
 * Exactly variants stop at the first such unit or sequence and return its position. The path
 * helpers and message builders sit on top, and the messages decode the refused UTF-8 again to show
 * each offending character or byte by its number.
 */
#include "platform/kernel/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/kernel/escaped_text.h"

namespace {

// The units for bytes 0x80 to 0xFF in order, indexed by byte minus 0x80; the lower half needs no
// table because it maps to itself.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Every byte to its UTF-16 unit.
constexpr std::array<char16_t, 256> MakeWide() {
  std::array<char16_t, 256> wide{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    // Bytes below 0x80 are their own unit, so only the upper half reads the table.
    wide[byte] = byte < 0x80 ? static_cast<char16_t>(byte) : kUpperHalf[byte - 0x80];
  }
  return wide;
}

// Built at compile time, so lookups at run time cost one index.
constexpr std::array<char16_t, 256> kWide = MakeWide();

// Every UTF-16 unit to its byte, '?' where the code page has none: document
// content crosses the COM boundary one character per byte, so this runs
// once per byte of every document and must not search.
constexpr std::array<unsigned char, 0x10000> MakeReverse() {
  std::array<unsigned char, 0x10000> reverse{};
  for (unsigned c = 0; c < reverse.size(); ++c) reverse[c] = c < 0x80 ? c : '?';
  // This pass runs after the '?' fill, so each unit in the table overrides its '?' with its byte.
  for (unsigned i = 0; i < 128; ++i) reverse[kUpperHalf[i]] = static_cast<unsigned char>(128 + i);
  return reverse;
}

// 65,536 entries, one per UTF-16 unit, so any char16_t indexes it without a bounds check.
constexpr std::array<unsigned char, 0x10000> kReverse = MakeReverse();

char WideCharToAnsi(char32_t c) {
  // Code points above 0xFFFF fall outside the table and always become '?'.
  return static_cast<char>(c < kReverse.size() ? kReverse[c] : '?');
}

// '?' is both a real character and the "no form" marker, so U+003F is accepted by name; a lone
// surrogate such as U+D800 maps to '?' and is refused.
bool HasAnsiForm(char32_t c) { return c == U'?' || WideCharToAnsi(c) != '?'; }

}  // namespace

// Standard UTF-8 encoding by range; for example, U+00E9 is below 0x800 and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// The character whose UTF-8 sequence begins at `text[at]`, and the
// sequence's length; 0 when the bytes there are no sequence.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
  // A sequence whose continuation bytes would run past the end of the text counts as malformed,
  // not as truncated.
  if (extra < 0 || at + extra >= text.size()) return 0;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three and 0x07
  // for four.
  c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  return static_cast<size_t>(extra) + 1;
}

// The same, refusing sequences longer than their character needs: "/"
// written in two bytes must not pass for one.
size_t DecodeShortestUtf8(std::string_view text, size_t at, char32_t& c) {
  // The smallest code point that needs each length; C0 AF decodes to 0x2F with length 2, which is
  // below 0x80 and so is refused.
  static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  const size_t length = DecodeUtf8(text, at, c);
  return length == 0 || c < kShortest[length - 1] ? 0 : length;
}

std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Fixed width with leading zeros, high digit first; Hex(0xE9, 4) gives "00E9".
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) hex += kDigits[(value >> shift) & 0xF];
  return hex;
}

// Four digits within the BMP and six above it, so U+1F600 shows as "U+01F600".
std::string CodePoint(char32_t c) { return "U+" + Hex(c, c > 0xFFFF ? 6 : 4); }

std::string ByteCode(unsigned char byte) { return "0x" + Hex(byte, 2); }

}  // namespace

char16_t AnsiToWideChar(unsigned char byte) { return kWide[byte]; }

std::u16string AnsiToWide(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  AnsiToWide(text, out.data());
  return out;
}

void AnsiToWide(std::string_view text, char16_t* out) {
  // The caller must supply room for text.size() units, and no terminator is written.
  for (size_t i = 0; i < text.size(); ++i) out[i] = kWide[static_cast<unsigned char>(text[i])];
}

std::string WideToAnsi(std::u16string_view text) {
  std::string out(text.size(), '\0');
  // Works unit by unit, so each half of a surrogate pair becomes '?' on its own.
  for (size_t i = 0; i < text.size(); ++i) out[i] = WideCharToAnsi(text[i]);
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  std::string out;
  // Only a hint: an upper-half byte can need three UTF-8 bytes.
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, AnsiToWideChar(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    const size_t length = DecodeUtf8(text, i, c);
    // A malformed byte becomes one '?' and is stepped over alone, so a stray 0x80 costs one
    // character and decoding resynchronises at the next byte.
    out += length == 0 ? '?' : WideCharToAnsi(c);
    i += length == 0 ? 1 : length;
  }
  return out;
}

size_t WideToAnsiExactly(std::u16string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Stops before writing the failing unit, so `out` holds exactly text[0, i).
    if (!HasAnsiForm(text[i])) return i;
    out += WideCharToAnsi(text[i]);
  }
  return std::u16string_view::npos;
}

size_t Utf8ToAnsiExactly(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    const size_t length = DecodeShortestUtf8(text, i, c);
    // Malformed, overlong and unmappable sequences all stop here with the offset of their first
    // byte.
    if (length == 0 || !HasAnsiForm(c)) return i;
    out += WideCharToAnsi(c);
    i += length;
  }
  return std::string_view::npos;
}

std::string SysPath(std::string_view path) {
  std::string utf8 = AnsiToUtf8(path);
  // Safe after conversion because every byte of a multi-byte UTF-8 sequence is at least 0x80, so
  // only a real backslash matches.
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

bool SysPathToAnsi(std::string_view path, std::string& out, std::string& refusal) {
  // `path` is passed on whole so that the message shows all of it, not just the failing character.
  if (Utf8ToAnsiExactly(path, out) != std::string_view::npos) {
    refusal = NoAnsiFormMessage(path);
    return false;
  }
  // Only "\" itself becomes the byte 0x5C: every one found is in a name.
  if (out.find('\\') != std::string::npos) {
    // The name shown is the converted cp1251 form, which is complete because the conversion above
    // succeeded.
    refusal = ForbiddenNameCharMessage(out, '\\');
    return false;
  }
  return true;
}

std::string NoAnsiFormMessage(std::string_view utf8) {
  std::string shown, first;
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    const size_t length = DecodeShortestUtf8(utf8, i, c);
    std::string code;
    if (length == 0) {
      // When length is 0, `c` is not used; the raw byte is shown instead.
      code = ByteCode(static_cast<unsigned char>(utf8[i]));
      // Only the first problem is named, but every problem is marked in `shown`.
      if (first.empty()) first = "байт [" + code + "] не является частью символа UTF-8";
    } else if (!HasAnsiForm(c)) {
      code = CodePoint(c);
      if (first.empty()) first = "символ [" + code + "]";
    }
    // Characters that convert appear as themselves and problems appear in angle brackets.
    shown += code.empty() ? std::string(1, WideCharToAnsi(c)) : "<" + code + ">";
    i += length == 0 ? 1 : length;
  }
  return "Имя [" + shown + "] нельзя сохранить в кодировке Windows-1251: " + first;
}

std::string NoAnsiFormMessage(std::u16string_view text) {
  // A lone surrogate goes as its own three bytes, which decode to a
  // character the code page lacks and so is shown by its number.
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a high surrogate with the low one that follows; for example, D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // The pre-increment consumes the low surrogate, so the loop skips it.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(utf8, c);
  }
  return NoAnsiFormMessage(utf8);
}

std::string ForbiddenNameCharMessage(std::string_view name, char c) {
  return "Недопустимое имя файла [" + Escaped(name) + "]: имя содержит символ [" +
         std::string(1, c) + "]";
}
