/*
 * Keeps a per-thread last error code on the system's numbering and translates POSIX errno values
 * into it. Failure paths call FailWithErrno right after a failing POSIX call, which records the
 * translated errno and returns false so that it can be returned directly. GetLastError then reads
 * the code on the same thread.
 */
#include "platform/kernel/last_error.h"

#include <cerrno>

#include "platform/kernel/error_codes.h"

namespace {
// thread_local, so a failure on one thread never overwrites another thread's code.
thread_local uint32_t last_error = ERROR_SUCCESS;
}  // namespace

uint32_t GetLastError() { return last_error; }

void SetLastError(uint32_t code) { last_error = code; }

// Must run before anything else changes errno, because it reads errno at the moment it is called.
bool FailWithErrno() {
  SetLastError(ErrnoToSystemError(errno));
  return false;
}

uint32_t ErrnoToSystemError(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EIO: return ERROR_IO_DEVICE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EISDIR: return ERROR_DIRECTORY;
    // Unlisted values collapse into ERROR_INVALID_PARAMETER, so callers cannot tell them apart.
    default: return ERROR_INVALID_PARAMETER;
  }
}
