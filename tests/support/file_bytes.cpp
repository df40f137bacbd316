/*
 * Reads and writes whole files in binary mode, so bytes pass through without newline translation,
 * and lists a folder's entry names in sorted order.
 */
#include "tests/support/file_bytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened leaves the stream failed, so the iterator range is empty and so
  // is the string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code missing;
  // With the error_code overload, a missing folder yields an end iterator instead of an exception,
  // so the loop adds nothing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
