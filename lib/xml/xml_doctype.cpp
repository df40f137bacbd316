#include "lib/xml/xml_doctype.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// One past the first `mark` from `p` on; null when the bytes run out first.
const char* After(const char* p, const char* mark) {
  const char* found = std::strstr(p, mark);
  return found == nullptr ? nullptr : found + std::strlen(mark);
}

// The first of `stops` from `p` on that stands outside a quoted literal, or
// the zero byte where the bytes run out.
const char* FindOutsideLiterals(const char* p, const char* stops) {
  char quote = 0;
  for (; *p != 0; ++p) {
    if (quote != 0) {
      if (*p == quote) quote = 0;
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (std::strchr(stops, *p) != nullptr) {
      break;
    }
  }
  return p;
}

// The words of a declaration's text; a quoted literal is one word, quotes
// included.
std::vector<std::string_view> Words(const char* p, const char* end) {
  std::vector<std::string_view> words;
  for (;;) {
    while (p != end && IsBlank(*p)) ++p;
    if (p == end) return words;
    const char* start = p;
    if (*p == '"' || *p == '\'') {
      const char quote = *p++;
      while (p != end && *p != quote) ++p;
      if (p != end) ++p;
    } else {
      while (p != end && !IsBlank(*p)) ++p;
    }
    words.emplace_back(start, p - start);
  }
}

// Whether the declaration [p, end), from "<!" to ">", changes nothing a
// reader sees here; keeps the name of a general entity it declares.
bool ChangesNothing(const char* p, const char* end, std::set<std::string>& entities) {
  const std::vector<std::string_view> words = Words(p + 2, end - 1);
  if (words.empty()) return false;
  const std::string_view keyword = words[0];
  if (keyword == "ELEMENT" || keyword == "NOTATION") return true;
  if (keyword == "ENTITY") {
    if (words.size() < 2 || words[1] == "%") return true;
    // A name the code page lacks comes marked with "&", which would cut
    // the name of every reference to it: such a name is never matched.
    if (words[1].find('&') != std::string_view::npos) return false;
    entities.emplace(words[1]);
    return true;
  }
  if (keyword != "ATTLIST" || words.size() < 2 || (words.size() - 2) % 3 != 0) return false;
  for (size_t i = 2; i < words.size(); i += 3) {
    if (words[i + 1] != "CDATA") return false;
    if (words[i + 2] != "#IMPLIED" && words[i + 2] != "#REQUIRED") return false;
  }
  return true;
}

}  // namespace

XMLDoctype ScanDoctype(const char* begin) {
  XMLDoctype result;
  const auto stop = [&](XMLDoctype::Outcome outcome, const char* end, const char* refused) {
    result.outcome = outcome;
    result.end = end;
    result.refused = refused;
    return result;
  };
  const auto incomplete = [&] {
    return stop(XMLDoctype::Outcome::Incomplete, begin + std::strlen(begin), nullptr);
  };

  // The name and the external identifier, whose literals may hold "[" and
  // ">".
  const char* p = FindOutsideLiterals(begin + std::strlen("<!DOCTYPE"), "[>");
  if (*p == 0) return incomplete();
  if (*p == '>') return stop(XMLDoctype::Outcome::Complete, p + 1, nullptr);

  // The internal subset.
  ++p;
  for (;;) {
    p = SkipBlanks(p);
    if (*p == 0) return incomplete();
    if (*p == ']') {
      const char* close = SkipBlanks(p + 1);
      if (*close == 0) return incomplete();
      if (*close != '>') return stop(XMLDoctype::Outcome::Refused, close + 1, p);
      return stop(XMLDoctype::Outcome::Complete, close + 1, nullptr);
    }
    const char* end = nullptr;
    if (std::strncmp(p, "<!--", 4) == 0) {
      end = After(p + 4, "-->");
    } else if (std::strncmp(p, "<?", 2) == 0) {
      end = After(p + 2, "?>");
    } else if (std::strncmp(p, "<!", 2) == 0) {
      end = FindOutsideLiterals(p, ">");
      end = *end == 0 ? nullptr : end + 1;
      if (end != nullptr && !ChangesNothing(p, end, result.entities)) {
        return stop(XMLDoctype::Outcome::Refused, end, p);
      }
    } else {
      // A parameter entity's reference, or no markup at all.
      end = p + 1;
      while (*end != 0 && *end != ';' && *end != '<' && !IsBlank(*end)) ++end;
      if (*end == 0) return incomplete();
      return stop(XMLDoctype::Outcome::Refused, *end == ';' ? end + 1 : end, p);
    }
    if (end == nullptr) return incomplete();
    p = end;
  }
}
