#include "lib/package/description_text.h"

#include <algorithm>

#include "lib/foundation/errors.h"
#include "platform/kernel/escaped_text.h"

namespace {

constexpr size_t kNone = std::string_view::npos;

// A name holding one of these would name a file in another folder, or a
// part of a file, where the package is unpacked.
constexpr std::string_view kNameSeparators = "/\\:";

// No character of the code page: the writer refuses it.
constexpr char kUnmapped = '\x98';

// As messages show names and values: control bytes, and 0x98, which shows
// as nothing, as \xNN.
std::string Shown(std::string_view text) {
  std::string shown;
  size_t from = 0;
  for (size_t at = text.find(kUnmapped); at != kNone; at = text.find(kUnmapped, from)) {
    shown += Escaped(text.substr(from, at - from)) + "\\x98";
    from = at + 1;
  }
  return shown + Escaped(text.substr(from));
}

// The byte at `at` of `text`, as the messages say it.
std::string Holding(std::string_view text, size_t at) {
  return "символ [" + Shown(text.substr(at, 1)) + "]";
}

// The first byte at fault in a file name or a part of one, or npos.
size_t FindNameFault(std::string_view text) {
  return std::min(text.find_first_of(kNameSeparators), FindRefusedByte(text));
}

void CheckValue(const std::string& value, const std::string& argument, size_t at) {
  if (at == kNone) return;
  RaiseErrorFmt("Недопустимое значение переменной [%0:s = \"%1:s\"]: значение содержит %2:s",
                {argument, Shown(value), Holding(value, at)});
}

void CheckName(const std::string& name, size_t at) {
  if (at == kNone) return;
  RaiseErrorFmt("Недопустимое имя файла [%0:s]: имя содержит %1:s",
                {Shown(name), Holding(name, at)});
}

}  // namespace

size_t FindRefusedByte(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsControlByte(text[i]) || text[i] == kUnmapped) return i;
  }
  return kNone;
}

bool IsBareFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(kNameSeparators) == kNone && !HasControlByte(name);
}

void CheckDescriptionValue(const std::string& value, const std::string& argument) {
  CheckValue(value, argument, FindRefusedByte(value));
}

void CheckFileNamePart(const std::string& value, const std::string& argument) {
  CheckValue(value, argument, FindNameFault(value));
}

void CheckDescribedName(const std::string& name) { CheckName(name, FindRefusedByte(name)); }

void CheckPackageFileName(const std::string& name) {
  if (name == "." || name == "..") {
    RaiseErrorFmt("Недопустимое имя файла [%s]: имя обозначает папку", {name});
  }
  CheckName(name, FindNameFault(name));
}
