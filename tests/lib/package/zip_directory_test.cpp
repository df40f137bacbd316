#include "lib/package/zip_directory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

void PutLE(std::string& bytes, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string EndRecord(uint64_t count, uint64_t size, uint64_t offset) {
  std::string record;
  PutLE(record, 0x06054b50, 4);
  PutLE(record, 0, 4);
  PutLE(record, count, 2);
  PutLE(record, count, 2);
  PutLE(record, size, 4);
  PutLE(record, offset, 4);
  PutLE(record, 0, 2);
  return record;
}

}  // namespace

// End records packed into the tail, each naming one long run of directory
// records that holds one record more than it counts: every one reads up to
// its last record and then fails. Checking them all may not cost more than
// reading the archive once, and such an archive is no archive readers agree
// on.
TEST(ZipDirectory, EndRecordsThatRereadOneRunCostNoMoreThanTheArchive) {
  constexpr uint64_t kRecords = 2200;
  constexpr uint64_t kEndRecords = 1000;
  std::string record(46, '\0');
  std::memcpy(record.data(), "PK\x01\x02", 4);
  std::string archive;
  for (uint64_t i = 0; i < kRecords; ++i) archive += record;
  const uint64_t run = archive.size();
  for (uint64_t i = 0; i < kEndRecords; ++i) archive += EndRecord(kRecords - 1, run, 0);
  archive += EndRecord(0, 0, archive.size());

  uint64_t read = 0;
  const ZipReadAt read_at = [&](uint64_t offset, void* buffer, size_t size) {
    if (offset > archive.size() || size > archive.size() - offset) return false;
    std::memcpy(buffer, archive.data() + offset, size);
    read += size;
    return true;
  };
  EXPECT_TRUE(HoldsAnotherEndRecord(archive.size(), read_at));
  EXPECT_LE(read, 2 * archive.size());
}
