// The refusals of a name that the description would not read back as it
// was given (lib/package/description_text.h), as tests expect them: `shown`
// is the name as messages show it, `holding` what it holds ("символ [:]",
// "два пробела подряд").
#pragma once

#include <string>

inline std::string NameRefusal(const std::string& shown, const std::string& holding) {
  return "Недопустимое имя файла [" + shown + "]: имя содержит " + holding;
}
