#include "lib/package/zip_directory.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kDirectoryRecordSize = 46;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint64_t kZip64Mark = 0xFFFFFFFF;
constexpr uint64_t kZip64CountMark = 0xFFFF;
// The directory is read in pieces that begin at this size and double, so
// that records which stop early cost no more than what they ran to.
constexpr uint64_t kFirstPiece = 64 << 10;

// Where an end record says its directory lies.
struct DirectoryPlace {
  uint64_t count = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  // Where a directory read by this record ends at the latest: where the
  // record begins, as libzip bounds it, ZIP64 or not.
  uint64_t ends_at = 0;

  bool SameDirectory(const DirectoryPlace& other) const {
    return count == other.count && size == other.size && offset == other.offset;
  }
};

// An end record as read: the place that its ZIP64 end record gives, when a
// locator precedes it, or else its own.
struct EndRecord {
  DirectoryPlace place;
  // False when the record's own figures, where it gives them instead of
  // marking them as kept in ZIP64, or a second ZIP64 end record right
  // before the locator, name another directory than the ZIP64 end record
  // the locator points to: readers differ in which of them they take.
  bool agrees = true;
};

// The last bytes of the archive, where its end record lies: the record
// and a comment of at most 65,535 bytes.
struct Tail {
  std::string bytes;
  uint64_t offset = 0;  // where they begin in the archive

  const unsigned char* At(size_t at) const {
    return reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  }
  bool HoldsSignatureAt(size_t at) const {
    return at + 4 <= bytes.size() && ReadLE(At(at), 4) == kEndRecordSignature;
  }
};

bool ReadTail(uint64_t archive_size, const ZipReadAt& read_at, Tail& tail) {
  if (archive_size < kEndRecordSize) return false;
  const uint64_t tail_size = std::min<uint64_t>(archive_size, kEndRecordSize + 0xFFFF);
  tail.offset = archive_size - tail_size;
  tail.bytes.assign(tail_size, '\0');
  return read_at(tail.offset, tail.bytes.data(), tail.bytes.size());
}

// Where in the tail the last whole end record begins; false when none.
bool FindEndRecord(const Tail& tail, size_t& end) {
  for (end = tail.bytes.size() - kEndRecordSize + 1; end-- > 0;) {
    if (tail.HoldsSignatureAt(end)) return true;
  }
  return false;
}

// The figures of the ZIP64 end record at `at`; false when none is there.
bool ReadZip64End(uint64_t at, const ZipReadAt& read_at, DirectoryPlace& place) {
  unsigned char zip64_end[kZip64EndSize];
  if (!read_at(at, zip64_end, sizeof zip64_end) || ReadLE(zip64_end, 4) != kZip64EndSignature) {
    return false;
  }
  place.count = ReadLE(zip64_end + 32, 8);
  place.size = ReadLE(zip64_end + 40, 8);
  place.offset = ReadLE(zip64_end + 48, 8);
  return true;
}

// Whether a figure of an end record names `value`: it holds it, or the
// mark that the ZIP64 end record keeps it.
bool FigureNames(uint64_t figure, uint64_t mark, uint64_t value) {
  return figure == mark || figure == value;
}

// The end record at `end` of the tail, with its ZIP64 end record when a
// locator precedes it; false when the locator points at none.
bool ReadEndRecord(const Tail& tail, size_t end, const ZipReadAt& read_at, EndRecord& record) {
  const unsigned char* bytes = tail.At(end);
  const DirectoryPlace own{ReadLE(bytes + 10, 2), ReadLE(bytes + 12, 4), ReadLE(bytes + 16, 4),
                           tail.offset + end};
  record = {own, true};
  if (own.ends_at < kZip64LocatorSize) return true;
  const uint64_t locator_at = own.ends_at - kZip64LocatorSize;
  unsigned char locator[kZip64LocatorSize];
  if (!read_at(locator_at, locator, sizeof locator)) return false;
  if (ReadLE(locator, 4) != kZip64LocatorSignature) return true;
  DirectoryPlace& place = record.place;
  const uint64_t zip64_at = ReadLE(locator + 8, 8);
  if (!ReadZip64End(zip64_at, read_at, place)) return false;
  record.agrees = FigureNames(own.count, kZip64CountMark, place.count) &&
                  FigureNames(own.size, kZip64Mark, place.size) &&
                  FigureNames(own.offset, kZip64Mark, place.offset);
  // zipfile takes the ZIP64 end record right before the locator, wherever
  // the locator points.
  DirectoryPlace before;
  if (locator_at >= kZip64EndSize && zip64_at != locator_at - kZip64EndSize &&
      ReadZip64End(locator_at - kZip64EndSize, read_at, before) && !before.SameDirectory(place)) {
    record.agrees = false;
  }
  return true;
}

// The record's sizes and local offset; where one is marked as ZIP64, its
// figure from the ZIP64 extra field, which holds the unpacked size, the
// stored size and the offset, in that order, each only when marked. False
// when a marked figure is missing.
bool ReadFigures(const unsigned char* record, const unsigned char* extra, uint64_t extra_size,
                 ZipDirectoryEntry& entry) {
  entry.size = ReadLE(record + 24, 4);
  entry.stored_size = ReadLE(record + 20, 4);
  entry.local_offset = ReadLE(record + 42, 4);
  const bool marked[] = {entry.size == kZip64Mark, entry.stored_size == kZip64Mark,
                         entry.local_offset == kZip64Mark};
  if (!marked[0] && !marked[1] && !marked[2]) return true;
  for (uint64_t at = 0; at + 4 <= extra_size;) {
    const uint64_t size = ReadLE(extra + at + 2, 2);
    if (ReadLE(extra + at, 2) != kZip64ExtraId) {
      at += 4 + size;
      continue;
    }
    uint64_t figures[3] = {};
    uint64_t taken = 0;
    for (int i = 0; i < 3; ++i) {
      if (!marked[i]) continue;
      if (taken + 8 > size || at + 4 + taken + 8 > extra_size) return false;
      figures[i] = ReadLE(extra + at + 4 + taken, 8);
      taken += 8;
    }
    if (marked[0]) entry.size = figures[0];
    if (marked[1]) entry.stored_size = figures[1];
    if (marked[2]) entry.local_offset = figures[2];
    return true;
  }
  return false;
}

// The bytes the directories read for one archive may still take: however
// many end records its tail holds, checking them costs no more than reading
// the archive once.
struct FetchBudget {
  uint64_t left;
  bool spent = false;
};

// Makes `bytes`, the first bytes of the directory at `place`, hold at least
// `needed` of them; false when the directory is shorter, does not read, or
// the budget does not cover it.
bool Fetch(const DirectoryPlace& place, const ZipReadAt& read_at, uint64_t needed,
           std::string& bytes, FetchBudget& budget) {
  const uint64_t held = bytes.size();
  if (needed <= held) return true;
  if (needed > place.size) return false;
  const uint64_t wanted = std::min(place.size, std::max({needed, 2 * held, kFirstPiece}));
  if (wanted - held > budget.left) {
    budget.spent = true;
    return false;
  }
  budget.left -= wanted - held;
  bytes.resize(wanted);
  return read_at(place.offset + held, bytes.data() + held, wanted - held);
}

// The directory at `place`: as many records as it counts, which fill its
// size, before the record that names it. Every record takes at least its
// fixed part, so a count or size beyond the archive is a lie, and nothing
// is read for it.
bool ReadDirectoryAt(const DirectoryPlace& place, uint64_t archive_size, const ZipReadAt& read_at,
                     FetchBudget& budget, ZipDirectory& directory) {
  if (place.size > archive_size || place.offset > archive_size - place.size ||
      place.offset + place.size > place.ends_at ||
      place.count > place.size / kDirectoryRecordSize) {
    return false;
  }
  directory.offset = place.offset;
  directory.bytes.clear();
  directory.entries.clear();
  std::string& bytes = directory.bytes;
  uint64_t at = 0;
  for (uint64_t i = 0; i < place.count; ++i) {
    if (!Fetch(place, read_at, at + kDirectoryRecordSize, bytes, budget)) return false;
    const auto* record = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    if (ReadLE(record, 4) != kDirectorySignature) return false;
    const uint64_t name_size = ReadLE(record + 28, 2);
    const uint64_t extra_size = ReadLE(record + 30, 2);
    const uint64_t record_size =
        kDirectoryRecordSize + name_size + extra_size + ReadLE(record + 32, 2);
    if (!Fetch(place, read_at, at + record_size, bytes, budget)) return false;
    record = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    ZipDirectoryEntry entry{
        .name =
            std::string(reinterpret_cast<const char*>(record + kDirectoryRecordSize), name_size),
        .record_offset = static_cast<size_t>(at),
        .flags = static_cast<uint16_t>(ReadLE(record + 8, 2)),
        .method = static_cast<uint16_t>(ReadLE(record + 10, 2)),
        .crc = static_cast<uint32_t>(ReadLE(record + 16, 4))};
    if (!ReadFigures(record, record + kDirectoryRecordSize + name_size, extra_size, entry)) {
      return false;
    }
    directory.entries.push_back(std::move(entry));
    at += record_size;
  }
  return at == place.size;
}

}  // namespace

uint64_t ReadLE(const unsigned char* bytes, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool ReadZipDirectory(uint64_t archive_size, const ZipReadAt& read_at, ZipDirectory& directory) {
  Tail tail;
  size_t end = 0;
  EndRecord record;
  FetchBudget budget{archive_size};
  return ReadTail(archive_size, read_at, tail) && FindEndRecord(tail, end) &&
         ReadEndRecord(tail, end, read_at, record) &&
         ReadDirectoryAt(record.place, archive_size, read_at, budget, directory);
}

bool HoldsAnotherEndRecord(uint64_t archive_size, const ZipReadAt& read_at) {
  Tail tail;
  size_t end = 0;
  if (!ReadTail(archive_size, read_at, tail) || !FindEndRecord(tail, end)) return false;
  // Readers that take the last signature find one in the comment, however
  // short.
  for (size_t at = end + kEndRecordSize; at < tail.bytes.size(); ++at) {
    if (tail.HoldsSignatureAt(at)) return true;
  }
  EndRecord last;
  if (!ReadEndRecord(tail, end, read_at, last)) return false;
  if (!last.agrees) return true;
  ZipDirectory other;
  FetchBudget budget{archive_size};
  for (size_t at = 0; at < end; ++at) {
    EndRecord earlier;
    if (tail.HoldsSignatureAt(at) && ReadEndRecord(tail, at, read_at, earlier) &&
        earlier.place.count > 0 &&
        ReadDirectoryAt(earlier.place, archive_size, read_at, budget, other)) {
      return true;
    }
    // Records made to send the reading over the same bytes again and again
    // are no archive any reader agrees on.
    if (budget.spent) return true;
  }
  return false;
}
