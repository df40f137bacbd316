/*
 * Runs the refusals an archive meets before any entry's data is read, each raising an error that
 * names the archive's label or the entry at fault. ReadDirectory refuses a second end record and a
 * directory that fails to parse or whose entry count differs from the caller's. CheckLayout turns
 * the layout check's fault into a message and otherwise hands back where each entry's data begins.
 * NamedEntries converts UTF-8-flagged names into code page 1251, and CheckNames then insists that
 * each name is a bare file name given once.
 */
#include "lib/package/zip_layout_checks.h"

#include <zip.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "lib/foundation/errors.h"
#include "lib/package/description_text.h"
#include "lib/package/zip_entry_layout.h"
#include "lib/package/zip_error_text.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/escaped_text.h"

// The table is searched linearly, several codes share one name, and the code is always appended: 8
// gives "deflate, код 8", while 7, absent from the table, falls through to the unknown form with
// 7.
std::string MethodName(int32_t method) {
  static constexpr struct {
    int32_t method;
    const char* name;
  } kNames[] = {{0, "store"},      {1, "shrink"},
                {2, "reduce"},     {3, "reduce"},
                {4, "reduce"},     {5, "reduce"},
                {6, "implode"},    {8, "deflate"},
                {9, "deflate64"},  {10, "PKWARE DCL implode"},
                {12, "bzip2"},     {14, "LZMA"},
                {18, "IBM TERSE"}, {19, "IBM LZ77"},
                {20, "Zstandard"}, {93, "Zstandard"},
                {94, "MP3"},       {95, "XZ"},
                {96, "JPEG"},      {97, "WavPack"},
                {98, "PPMd"},      {99, "AE-x"}};
  for (const auto& [known, name] : kNames) {
    if (known == method) return Format("%0:s, код %1:d", {std::string(name), method});
  }
  return Format("неизвестный, код %d", {method});
}

ZipDirectory ReadDirectory(const std::string& label, uint64_t archive_size,
                           const ZipReadAt& read_at, int count) {
  // A second end record is refused whether or not the directory itself reads, since the archive
  // could be read two ways.
  if (HoldsAnotherEndRecord(archive_size, read_at)) {
    RaiseErrorFmt(
        "Ошибка при работе с архивом [%s]: в архиве больше одной записи о конце оглавления, и "
        "разные программы прочли бы в нём разные файлы",
        {label});
  }
  ZipDirectory directory;
  // A directory that fails to parse and one whose entry count differs from `count` get the same
  // message.
  if (!ReadZipDirectory(archive_size, read_at, directory) ||
      static_cast<int>(directory.entries.size()) != count) {
    RaiseErrorFmt("Ошибка при работе с архивом [%s]: оглавление архива не читается", {label});
  }
  return directory;
}

std::vector<uint64_t> CheckLayout(const std::string& label, const ZipDirectory& directory,
                                  uint64_t archive_size, const ZipReadAt& read_at) {
  ZipLayoutCheck check = CheckZipLayout(directory, archive_size, read_at);
  // Entry names are escaped before they go into a message.
  const auto name = [&](size_t entry) { return Escaped(directory.entries[entry].name); };
  switch (check.fault) {
    case ZipLayoutFault::kNone: break;
    case ZipLayoutFault::kInconsistent: RaiseError(ArchiveCodeText(label, ZIP_ER_INCONS));
    case ZipLayoutFault::kSharesBytes:
      RaiseErrorFmt("Файл [%0:s] в архиве занимает байты файла [%1:s]",
                    {name(check.entry), name(check.other)});
    case ZipLayoutFault::kOverlapsDirectory:
      RaiseErrorFmt("Файл [%s] в архиве занимает байты оглавления архива", {name(check.entry)});
    case ZipLayoutFault::kOtherName:
      RaiseErrorFmt("Файл [%0:s] в архиве назван в своём локальном заголовке иначе: [%1:s]",
                    {name(check.entry), Escaped(check.local_name)});
    case ZipLayoutFault::kOtherMethod:
      RaiseErrorFmt(
          "Файл [%0:s] в архиве сжат методом [%1:s], а его локальный заголовок называет метод "
          "[%2:s]",
          {name(check.entry), MethodName(directory.entries[check.entry].method),
           MethodName(check.local_method)});
  }
  // The offsets are filled only when no fault was found; the check is not used afterwards, so they
  // are moved out of it.
  return std::move(check.data_offsets);
}

std::vector<ZipEntry> NamedEntries(const ZipDirectory& directory) {
  std::vector<ZipEntry> entries;
  entries.reserve(directory.entries.size());
  for (const ZipDirectoryEntry& entry : directory.entries) {
    // Unflagged names are kept byte for byte, with no conversion or check here.
    if ((entry.flags & kUtf8Flag) == 0) {
      entries.push_back({entry.name, std::string()});
      continue;
    }
    std::string name;
    // Gives npos when the whole name converts, else the offset in entry.name where conversion
    // stopped; the message then shows the converted prefix followed by the rest of the raw name,
    // escaped.
    const size_t stop = Utf8ToAnsiExactly(entry.name, name);
    if (stop != std::string_view::npos) {
      RaiseErrorFmt(
          "Имя файла [%s] в архиве записано в UTF-8 и не переводится в кодовую страницу 1251",
          {Escaped(name) + Escaped(std::string_view(entry.name).substr(stop), true)});
    }
    // The second member is left empty because no entry's bytes are read here.
    entries.push_back({std::move(name), std::string()});
  }
  return entries;
}

void CheckFlaggedNames(uint64_t archive_size, const ZipReadAt& read_at) {
  ZipDirectory directory;
  // The entries are built only for the refusal NamedEntries may raise and are then dropped; a
  // directory that fails to read is passed over here.
  if (ReadZipDirectory(archive_size, read_at, directory)) NamedEntries(directory);
}

void CheckNames(const std::vector<ZipEntry>& entries) {
  // Names are compared as exact bytes after conversion, so "A.txt" and "a.txt" count as two
  // different files.
  std::unordered_set<std::string> seen;
  for (const auto& [name, bytes] : entries) {
    if (!IsBareFileName(name)) {
      RaiseErrorFmt("Недопустимое имя файла в архиве: [%s]", {Escaped(name)});
    }
    if (!seen.insert(name).second) {
      RaiseErrorFmt("Файл [%s] встречается в архиве дважды", {name});
    }
  }
}
