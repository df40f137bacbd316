/*
 * Builds keys tool command lines and runs them through RunCommand. It also finds a container's
 * folder by reading the name file in each folder of the key set.
 */
#include "tests/support/keys_tool.h"

#include <filesystem>

#include "platform/kernel/codepage.h"
#include "tests/support/file_bytes.h"

std::string KeysToolCommand() { return Quoted(TARVEX_KEYS_TOOL); }

CommandResult KeysTool(const std::string& arguments, const std::string& before) {
  return RunCommand(before + KeysToolCommand() + " " + arguments);
}

int ImportKeyFiles(const std::string& container, const std::string& key_file,
                   const std::string& cert_file, bool machine) {
  // The container name is converted to UTF-8 before quoting, and --machine, when asked for, goes
  // before the three positional words; only the exit status is kept.
  return KeysTool(std::string("import ") + (machine ? "--machine " : "") +
                  Quoted(AnsiToUtf8(container)) + " " + Quoted(key_file) + " " + Quoted(cert_file))
      .status;
}

std::string ContainerFolder(const std::string& root, const std::string& name) {
  std::error_code missing;
  // Each folder's name file is compared byte for byte with `name` and the first match wins; a
  // missing keys folder gives no entries, so the result is empty.
  for (const auto& entry : std::filesystem::directory_iterator(root + "/keys", missing)) {
    if (ReadBytes(entry.path().string() + "/name") == name) return entry.path().string();
  }
  return {};
}
