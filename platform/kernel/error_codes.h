// System error codes the library looks at, with their platform values.
#pragma once

#include <cstdint>

// ErrnoToSystemError returns this only for errno 0.
constexpr uint32_t ERROR_SUCCESS = 0;
// ENOENT maps here.
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
// Both EACCES and EPERM map here. DOMDocument40::save also sets it directly for a read-only file.
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_NO_MORE_FILES = 18;
constexpr uint32_t ERROR_WRITE_PROTECT = 19;
constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr uint32_t ERROR_HANDLE_EOF = 38;
constexpr uint32_t ERROR_FILE_EXISTS = 80;
// Returned for EINVAL and also for any errno the switch does not name.
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
// ENOSPC and EDQUOT map here.
constexpr uint32_t ERROR_DISK_FULL = 112;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_INVALID_NAME = 123;
constexpr uint32_t ERROR_DIR_NOT_EMPTY = 145;
// EEXIST maps here, not to ERROR_FILE_EXISTS.
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr uint32_t ERROR_ENVVAR_NOT_FOUND = 203;
constexpr uint32_t ERROR_FILE_TOO_LARGE = 223;
constexpr uint32_t ERROR_MORE_DATA = 234;
constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
constexpr uint32_t ERROR_DIRECTORY = 267;
constexpr uint32_t ERROR_MR_MID_NOT_FOUND = 317;
constexpr uint32_t ERROR_STOPPED_ON_SYMLINK = 681;
constexpr uint32_t ERROR_IO_DEVICE = 1117;
constexpr uint32_t ERROR_NOT_FOUND = 1168;
constexpr uint32_t ERROR_CANCELLED = 1223;

// Translates a POSIX errno into the nearest system error code.
uint32_t ErrnoToSystemError(int error);
