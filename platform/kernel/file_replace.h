// Replacing a file so that neither a failed write nor a power cut loses
// it: the new bytes go to a temporary file, which is flushed to the disk
// (fsync) before it is renamed over the old file, and the folder is
// flushed after the rename, so that the rename itself survives. Without
// the first flush a file system that delays allocation may keep the
// rename and lose the bytes, leaving an empty file in place of both.
//
// Paths are the system's own (UTF-8, as SysPath gives them). A link in the
// target's place is replaced, not followed. Each routine returns false and
// sets the last error from the first step that failed; unless the last
// step failed (the flush of the folder, the new file being in place
// already), the old file is then as it was and the temporary file is gone.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

struct FileReplaceOptions {
  // The new file's permissions; without them it takes those of the file it
  // replaces, or 0666 less the umask when there is none.
  std::optional<mode_t> mode;
  // The start of the temporary file's name, to which a random part is
  // added; on the target's file system. Without it, the target's name
  // followed by ".tmp-".
  std::string temporary_prefix;
};

// Makes `path` hold `bytes`.
bool ReplaceFileWith(const std::string& path, std::string_view bytes,
                     const FileReplaceOptions& options = {});

// Puts the file `written`, which another writer made and closed, in the
// place of `path`: flushes it, renames it and flushes the folder.
bool FlushAndReplace(const std::string& written, const std::string& path);

// The folder holding `path`: "." for a bare name, "/" for a name at the
// root.
std::string FolderOf(const std::string& path);
