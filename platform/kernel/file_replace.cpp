#include "platform/kernel/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/last_error.h"

namespace {

// The descriptor is closed when it goes, on the paths that fail anyway;
// the one close whose result counts is Close.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // 0, or the errno of a close that failed: a file system may report a
  // write it could not make only here.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

bool Fail(int error) {
  errno = error;
  return FailWithErrno();
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// A new file of a random name that starts with `prefix`, made exclusively
// with 0666 less the umask; -1 with errno when none could be made.
int MakeTemporary(const std::string& prefix, std::string& name) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    name = prefix;
    for (const unsigned char byte : random) {
      name += kDigits[byte >> 4];
      name += kDigits[byte & 15];
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The permissions to give the new file, if any: those asked for, else the
// replaced file's own. False with errno when the old file cannot be asked.
bool ModeFor(const std::string& path, const FileReplaceOptions& options,
             std::optional<mode_t>& mode) {
  mode = options.mode;
  if (mode) return true;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
    return true;
  }
  return errno == ENOENT;
}

// A file system that cannot flush a folder (EINVAL) keeps its names by
// other means.
int FlushFolder(int folder) { return ::fsync(folder) == 0 || errno == EINVAL ? 0 : errno; }

// Flushes and closes the temporary file, renames it over `path` and
// flushes the folder. The folder is opened first, so that one that cannot
// be opened fails the save before the old file is touched; but a folder
// the user may write and not read (a drop folder) cannot be opened to be
// flushed at all, and saving into it works as it did before folders were
// flushed. Up to the rename, a failure removes the temporary file.
int Commit(Descriptor& file, const std::string& temporary, const std::string& path) {
  const Descriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int error = folder.get() < 0 && errno != EACCES ? errno : 0;
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  if (const int closed = file.Close(); error == 0) error = closed;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  return folder.get() < 0 ? 0 : FlushFolder(folder.get());
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReplaceFileWith(const std::string& path, std::string_view bytes,
                     const FileReplaceOptions& options) {
  std::optional<mode_t> mode;
  if (!ModeFor(path, options, mode)) return FailWithErrno();
  std::string temporary;
  Descriptor file(MakeTemporary(
      options.temporary_prefix.empty() ? path + ".tmp-" : options.temporary_prefix, temporary));
  if (file.get() < 0) return FailWithErrno();
  int error = mode && ::fchmod(file.get(), *mode) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(file.get(), bytes);
  if (error != 0) {
    file.Close();
    ::unlink(temporary.c_str());
    return Fail(error);
  }
  error = Commit(file, temporary, path);
  return error == 0 || Fail(error);
}

bool FlushAndReplace(const std::string& written, const std::string& path) {
  // Any descriptor of the file flushes all that was written to it.
  Descriptor file(::open(written.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.get() < 0) {
    const int error = errno;
    ::unlink(written.c_str());
    return Fail(error);
  }
  const int error = Commit(file, written, path);
  return error == 0 || Fail(error);
}
