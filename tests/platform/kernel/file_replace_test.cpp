#include "platform/kernel/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "platform/kernel/error_codes.h"
#include "platform/kernel/last_error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/replace_trace.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

TEST(ReplaceFileWith, FlushesTheFileBeforeTheRenameAndTheFolderAfterAndKeepsTheMode) {
  const struct {
    const char* name;
    mode_t old_mode;  // 0: no old file
    std::optional<mode_t> asked;
    mode_t mode;
  } cases[] = {
      {"a new file", 0, std::nullopt, 0666 & ~Umask()},
      {"a replaced file keeps its mode", 0640, std::nullopt, 0640},
      {"a mode asked for", 0644, 0600, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::string target = dir.File("settings.ini");
    if (c.old_mode != 0) {
      WriteBytes(target, "old");
      fs::permissions(target, static_cast<fs::perms>(c.old_mode));
    }
    TraceSystemCalls(dir.Path());
    EXPECT_TRUE(ReplaceFileWith(target, "new", {c.asked, {}}));
    EXPECT_TRUE(FlushedAroundRename(TracedSystemCalls(), target));
    TraceSystemCalls("");
    EXPECT_EQ("new", ReadBytes(target));
    EXPECT_EQ(c.mode, ModeOf(target));
    EXPECT_EQ(std::vector<std::string>{"settings.ini"}, FolderNames(dir.Path()));
  }
}

TEST(FlushAndReplace, FlushesAFileWrittenBeforeTheRenameAndTheFolderAfter) {
  const TempDir dir;
  const std::string target = dir.File("package.zip");
  WriteBytes(target, "old");
  WriteBytes(dir.File("made.tmp"), "new");
  TraceSystemCalls(dir.Path());
  EXPECT_TRUE(FlushAndReplace(dir.File("made.tmp"), target));
  EXPECT_TRUE(FlushedAroundRename(TracedSystemCalls(), target));
  TraceSystemCalls("");
  EXPECT_EQ("new", ReadBytes(target));
  EXPECT_EQ(std::vector<std::string>{"package.zip"}, FolderNames(dir.Path()));
}

// A step that fails fails the replace with its system error; up to the
// rename the old file stays whole, and no temporary file stays behind.
TEST(ReplaceFileWith, AFailedWriteFlushCloseOrRenameLeavesTheOldFileWhole) {
  const TempDir dir;
  const std::string target = dir.File("settings.ini");
  const std::string written = target + ".tmp-other";
  const struct {
    std::string rules;
    uint32_t error;     // ERROR_SUCCESS: the replace succeeds
    bool replaced;      // the new bytes are in place after it
    bool only_writing;  // no write is made by FlushAndReplace
  } cases[] = {
      {"open:.tmp-:EACCES", ERROR_ACCESS_DENIED, false, false},
      {"write:.tmp-:ENOSPC", ERROR_DISK_FULL, false, true},
      {"fsync:.tmp-:EIO", ERROR_IO_DEVICE, false, false},
      {"close:.tmp-:EDQUOT", ERROR_DISK_FULL, false, false},
      {"rename:.tmp-:EACCES", ERROR_ACCESS_DENIED, false, false},
      // The folder: opened before anything is renamed, flushed after; one
      // the user may write but not read cannot be flushed, and takes the
      // file all the same.
      {"open:" + dir.Path() + ":EIO:2", ERROR_IO_DEVICE, false, false},
      {"open:" + dir.Path() + ":EACCES:2", ERROR_SUCCESS, true, false},
      {"fsync:" + dir.Path() + ":EIO:2", ERROR_IO_DEVICE, true, false},
      // A file system that cannot flush a folder.
      {"fsync:" + dir.Path() + ":22:2", ERROR_SUCCESS, true, false},
  };
  const struct {
    const char* name;
    std::function<bool()> replace;
  } routines[] = {
      {"ReplaceFileWith", [&] { return ReplaceFileWith(target, "new"); }},
      {"FlushAndReplace", [&] { return FlushAndReplace(written, target); }},
  };
  for (const auto& routine : routines) {
    for (const auto& c : cases) {
      if (c.only_writing && routine.name == std::string("FlushAndReplace")) continue;
      SCOPED_TRACE(std::string(routine.name) + " " + c.rules);
      WriteBytes(target, "old");
      if (routine.name == std::string("FlushAndReplace")) WriteBytes(written, "new");
      SetSystemCallFaults(c.rules);
      SetLastError(ERROR_SUCCESS);
      const bool done = routine.replace();
      const uint32_t error = GetLastError();
      SetSystemCallFaults("");
      EXPECT_EQ(c.error == ERROR_SUCCESS, done);
      EXPECT_EQ(c.error, error);
      EXPECT_EQ(c.replaced ? "new" : "old", ReadBytes(target));
      EXPECT_EQ(std::vector<std::string>{"settings.ini"}, FolderNames(dir.Path()));
    }
  }
}
