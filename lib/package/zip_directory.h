// The central directory of a zip archive, read from its raw bytes. libzip
// hands out an entry's name as a C string (a NUL inside the name becomes a
// space) and sets the UTF-8 mark on names that merely read as UTF-8; the
// package code needs the names' exact bytes and has to take that mark off
// again, so it reads the directory itself, and reads the entries by it:
// libzip may take the directory of another end record than the one every
// check ran on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reads `size` bytes at `offset` of the archive into `buffer`; false when
// it cannot.
using ZipReadAt = std::function<bool(uint64_t offset, void* buffer, size_t size)>;

// The general purpose bits that mark a record's name as UTF-8 and its entry
// as encrypted.
constexpr uint16_t kUtf8Flag = 0x800;
constexpr uint16_t kEncryptedFlag = 0x1;

// The figures of one record, those of ZIP64 taken from its extra field.
struct ZipDirectoryEntry {
  std::string name;           // the name's bytes as stored
  size_t record_offset = 0;   // of the record within `ZipDirectory::bytes`
  uint16_t flags = 0;         // general purpose bits
  uint16_t method = 0;        // compression method
  uint32_t crc = 0;           // of the unpacked data
  uint64_t size = 0;          // of the data unpacked
  uint64_t stored_size = 0;   // of the data as stored
  uint64_t local_offset = 0;  // of the local header
};

struct ZipDirectory {
  std::string bytes;    // the whole central directory
  uint64_t offset = 0;  // where it lies in the archive
  std::vector<ZipDirectoryEntry> entries;
};

// The little-endian number of `size` bytes, as zip headers store numbers.
uint64_t ReadLE(const unsigned char* bytes, int size);

// The directory of an archive of `archive_size` bytes that its last end
// record names, ZIP64 included: as many records as it counts, filling its
// size, before the end record. False when the bytes hold no such
// directory, or a record's ZIP64 figure is missing from its extra field.
bool ReadZipDirectory(uint64_t archive_size, const ZipReadAt& read_at, ZipDirectory& directory);

// Whether the archive's end records name another directory besides the
// one ReadZipDirectory takes: an earlier end record in the archive's tail
// of a directory that reads, wherever it lies before the record, the last
// end record's own figures where its ZIP64 end record gives others, a
// second ZIP64 end record right before the locator, or the signature in
// the last record's comment. Readers differ in which record they take
// (the first that holds, the last, the one whose entries reach farthest,
// the ZIP64 one or the other), so such an archive would show each of them
// other entries. The end records of a zip archive held as a document give
// offsets from its own start, which lead to no directory of the archive's.
bool HoldsAnotherEndRecord(uint64_t archive_size, const ZipReadAt& read_at);
