/*
 * Thin POSIX wrappers for the files of stores and containers: whole-file reads, atomic writes,
 * removal, and folder checks, listing and creation. Failures report errno through FailWithErrno,
 * so each routine leaves errno as the failing call set it. MakeFolder and EnsureFolder call each
 * other to build missing parents, and both use IsWritableFolder's root-aware write check.
 */
#include "platform/crypt/detail/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/kernel/file_replace.h"
#include "platform/kernel/last_error.h"

namespace crypt_detail {

bool WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode) {
  return ReplaceFileWith(path, data, {mode, {}});
}

bool ReadWholeFile(const std::string& path, std::string* data) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FailWithErrno();
  data->clear();
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      // close may overwrite errno, so the read's error is saved and restored before it is
      // reported.
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return FailWithErrno();
    }
    if (got == 0) break;
    // A 40000-byte file arrives as 16384, 16384 and 7232 bytes, then a zero read ends the loop;
    // after a failing read, data keeps the bytes read so far.
    data->append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}

bool RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  return FailWithErrno();
}

bool IsWritableFolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::access(path.c_str(), W_OK | X_OK) != 0) return false;
  // For root, a folder with mode 0555 counts as not writable even though access allows it.
  return ::geteuid() != 0 || (st.st_mode & S_IWUSR) != 0;
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsureFolder(const std::string& path) {
  // Made meanwhile by another caller counts as made.
  return FolderExists(path) || MakeFolder(path) || errno == EEXIST;
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (!ReadFolder(path, &names)) names.clear();
  return names;
}

bool ReadFolder(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return FailWithErrno();
  for (;;) {
    // readdir tells its end from its failure only by errno.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return FailWithErrno();
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  std::sort(names->begin(), names->end());
  return true;
}

bool MakeFolder(const std::string& path) {
  const std::string parent = FolderOf(path);
  // The comparison with the path itself stops the recursion where FolderOf gives back its
  // argument.
  if (parent != path && !EnsureFolder(parent)) return false;
  if (!IsWritableFolder(parent)) {
    // What is there already says so even where nothing could be made.
    struct stat st {};
    errno = ::lstat(path.c_str(), &st) == 0 ? EEXIST : EACCES;
    return FailWithErrno();
  }
  if (::mkdir(path.c_str(), 0755) != 0) return FailWithErrno();
  return true;
}

bool PathExists(const std::string& path, bool* exists) {
  struct stat st {};
  *exists = ::lstat(path.c_str(), &st) == 0;
  // When lstat fails other than with ENOENT, *exists is false but the call returns the failure, so
  // callers check the result before trusting *exists.
  return *exists || errno == ENOENT || FailWithErrno();
}

}  // namespace crypt_detail
