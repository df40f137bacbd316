// The refusals of a name or a value that the description would not read
// back as it was given (lib/package/description_text.h), as tests expect
// them: `shown` is the name or value as messages show it, `holding` what it
// holds ("символ [:]", "символ [\\x09]").
#pragma once

#include <string>

inline std::string NameRefusal(const std::string& shown, const std::string& holding) {
  return "Недопустимое имя файла [" + shown + "]: имя содержит " + holding;
}

inline std::string ValueRefusal(const std::string& argument, const std::string& shown,
                                const std::string& holding) {
  return "Недопустимое значение переменной [" + argument + " = \"" + shown +
         "\"]: значение содержит " + holding;
}
