// Whole files as byte strings, and the names in a folder, for fixtures and
// for what a test reads back.
#pragma once

#include <string>
#include <vector>

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
// Replaces the file's content with `bytes`.
void WriteBytes(const std::string& path, const std::string& bytes);
// The names in the folder, sorted; none when it is missing.
std::vector<std::string> FolderNames(const std::string& folder);
