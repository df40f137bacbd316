/*
 * Takes over the C library's file calls by defining functions with their names, each of which
 * forwards to the next definition found through dlsym. Before forwarding, each hook may fail the
 * call with an armed errno and record it. The rules and the trace live in one mutex-guarded State
 * shared by all threads. SetSystemCallFaults, TraceSystemCalls and the load-time constructor fill
 * that State, and Refresh keeps an atomic flag that lets unarmed calls return after one load. When
 * armed, a hook builds the absolute path it works on and asks Match for an errno, then either
 * fails with it or calls the real function.
 */
#include "tests/support/system_call_faults.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <utility>

namespace {

// One parsed rule: `part` is a substring either path must hold, and `seen` counts matching calls,
// so with nth 2 only the second fails and later ones pass.
struct Rule {
  std::string call;
  std::string part;
  int error = 0;
  long nth = 0;  // 0: every matching call
  // Counted only for calls that reach this rule, not for those an earlier rule in the list has
  // already taken.
  long seen = 0;
};

// Lives for the whole process, destructors included: the C library keeps
// calling in while statics go.
struct State {
  std::mutex mutex;
  std::vector<Rule> rules;
  std::string trace_part;
  bool tracing = false;
  std::vector<std::string> trace;
};

State& Shared() {
  // Allocated once and never deleted, so hooks called during static destruction still find a live
  // mutex and rules.
  static State* state = new State;
  return *state;
}

// Set while either is armed, so that an unarmed call costs one load.
std::atomic<bool> active{false};
// A hook that calls the C library itself is not hooked again.
thread_local bool inside = false;

template <typename F>
F Next(const char* name) {
  // RTLD_NEXT finds the next definition after this object in lookup order, which is the C
  // library's and not these hooks.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// A function-local static, so the lookup runs once, on the hook's first call, and its
// initialization is thread-safe.
#define REAL(name) static const auto real_##name = Next<decltype(&::name)>(#name)

// Errno names a rule may give instead of a number.
const struct {
  const char* name;
  int value;
} kErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EPERM", EPERM},
               {"EROFS", EROFS},   {"EDQUOT", EDQUOT}, {"ENOENT", ENOENT}, {"EEXIST", EEXIST},
               {"ENOMEM", ENOMEM}, {"EINTR", EINTR},   {"EBADF", EBADF},   {"ENOTDIR", ENOTDIR}};

int ErrorOf(const std::string& text) {
  for (const auto& known : kErrors) {
    if (text == known.name) return known.value;
  }
  // Text that is neither a known name nor a number gives 0, and a rule with error 0 takes its
  // match without failing the call.
  return std::atoi(text.c_str());
}

std::vector<Rule> ParseRules(const std::string& text) {
  std::vector<Rule> rules;
  std::stringstream all(text);
  std::string one;
  // Splits on ';' and skips empty pieces, so "a;;b;" holds two rules; "write:/d/t.tmp:ENOSPC:2"
  // fails only the second write on a path holding /d/t.tmp.
  while (std::getline(all, one, ';')) {
    if (one.empty()) continue;
    std::vector<std::string> fields;
    std::stringstream parts(one);
    std::string field;
    while (std::getline(parts, field, ':')) fields.push_back(field);
    // An empty part still counts as a field, so "write::EIO" has three fields and matches every
    // write.
    if (fields.size() < 3) std::abort();  // a test's own mistake
    Rule rule;
    rule.call = fields[0];
    rule.part = fields[1];
    rule.error = ErrorOf(fields[2]);
    // Without a fourth field nth stays 0, so every matching call fails.
    if (fields.size() > 3) rule.nth = std::atol(fields[3].c_str());
    rules.push_back(rule);
  }
  return rules;
}

// Called under the mutex after each change to rules or tracing, so the flag follows both.
void Refresh(State& state) { active = !state.rules.empty() || state.tracing; }

std::string FdPath(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  // readlink writes no terminator, so the string is built from the returned length; a failed
  // lookup gives an empty path, which only an empty part matches.
  const ssize_t got = ::readlink(link, target, sizeof target - 1);
  return got > 0 ? std::string(target, static_cast<size_t>(got)) : std::string();
}

std::string AtPath(int dir, const char* path) {
  if (path == nullptr) return {};
  // A relative path with AT_FDCWD is returned as given, not resolved, so rules and traces see it
  // relative; otherwise it is joined to the kernel path of `dir`.
  if (path[0] == '/' || dir == AT_FDCWD) return path;
  return FdPath(dir) + "/" + path;
}

// The error to fail the call with, or 0; records the call when traced.
int Match(const char* call, const std::string& path, const std::string& second) {
  State& state = Shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  int error = 0;
  // The first rule with this call name whose part occurs in either path counts the call, and fails
  // it when nth is 0 or the count reaches nth; rules after it are not counted.
  for (Rule& rule : state.rules) {
    if (rule.call != call) continue;
    if (path.find(rule.part) == std::string::npos && second.find(rule.part) == std::string::npos)
      continue;
    ++rule.seen;
    if (rule.nth == 0 || rule.seen == rule.nth) {
      error = rule.error;
      break;
    }
  }
  // Records each call whose path holds trace_part, failed ones included, as "call path [second] =
  // error" with the error as a number; an empty second adds nothing.
  if (state.tracing && (path.find(state.trace_part) != std::string::npos ||
                        (!second.empty() && second.find(state.trace_part) != std::string::npos))) {
    std::string line = std::string(call) + " " + path;
    if (!second.empty()) line += " " + second;
    if (error != 0) line += " = " + std::to_string(error);
    state.trace.push_back(line);
  }
  return error;
}

// Runs Match for an armed call made outside a hook; `paths` makes the
// paths only then, so that an unarmed call still costs one load.
template <typename Paths>
int Checked(const char* call, Paths paths) {
  // Returns 0 at once when nothing is armed or this thread is already in a hook, so building paths
  // and matching never pass through the hooks again.
  if (!active || inside) return 0;
  inside = true;
  // errno is restored afterwards, so readlink and the other work done here leave the caller's
  // errno as it was before the hook.
  const int saved = errno;
  const auto [path, second] = paths();
  const int error = Match(call, path, second);
  errno = saved;
  inside = false;
  return error;
}

// A call on `path` (relative to `dir`), and for rename on `second` too. A
// null path is left to the C library, which refuses it.
int Check(const char* call, int dir, const char* path, int second_dir = AT_FDCWD,
          const char* second = nullptr) {
  if (path == nullptr) return 0;
  // The lambda builds both paths only once Checked knows a call is armed; a null second path
  // becomes an empty string.
  return Checked(call, [&] { return std::pair(AtPath(dir, path), AtPath(second_dir, second)); });
}

// A call on the file `fd` was opened on.
int CheckFd(const char* call, int fd) {
  // The path is the one the kernel reports for the fd at this moment.
  return Checked(call, [&] { return std::pair(FdPath(fd), std::string()); });
}

// A call on the file a stream writes to.
int CheckStream(const char* call, FILE* stream) {
  // A stream is matched through its descriptor, so fwrite and fclose see the same path form as
  // write and close.
  return Checked(call, [&] { return std::pair(FdPath(::fileno(stream)), std::string()); });
}

// Follows the system call convention of returning -1 with errno set.
int Fail(int error) {
  errno = error;
  return -1;
}

mode_t ModeOf(int flags, va_list modes) {
  // The mode argument exists only with O_CREAT or O_TMPFILE, so it is read only then; O_TMPFILE
  // spans several bits, hence the full comparison.
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(modes, mode_t) : 0;
}

// A child started by FaultEnvironment arms itself before main.
__attribute__((constructor)) void ArmFromEnvironment() {
  // Runs when the library is loaded, before main; without TARVEX_FAULTS nothing is armed and only
  // tracing can activate the hooks.
  const char* rules = std::getenv("TARVEX_FAULTS");
  if (rules == nullptr) return;
  State& state = Shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.rules = ParseRules(rules);
  Refresh(state);
}

}  // namespace

void SetSystemCallFaults(const std::string& rules) {
  State& state = Shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The new Rule objects start with seen at 0, so nth counts again from the first call after each
  // arming.
  state.rules = ParseRules(rules);
  Refresh(state);
}

void TraceSystemCalls(const std::string& part) {
  State& state = Shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Tracing is on only for a non-empty part, and each call drops the lines recorded before it.
  state.tracing = !part.empty();
  state.trace_part = part;
  state.trace.clear();
  Refresh(state);
}

std::vector<std::string> TracedSystemCalls() {
  State& state = Shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Returns a copy taken under the mutex, so the caller can read it while hooks keep appending.
  return state.trace;
}

// The rules sit in single quotes for the shell; ${ASAN_OPTIONS:+...:} keeps the options the shell
// already has and adds the link-order setting after a colon.
std::string FaultEnvironment(const std::string& rules) {
  // A child built with AddressSanitizer wants its runtime first; the
  // preloaded hooks come before it, which it is told to allow.
  return "env LD_PRELOAD='" TARVEX_FAULT_PRELOAD "' TARVEX_FAULTS='" + rules +
         "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
}

// The hooks, with the C library's own declarations.
extern "C" {

// Each open variant reads its optional mode before checking and matches under the one name "open";
// a failure returns before the real open, so no descriptor is made.
int open(const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const mode_t mode = ModeOf(flags, modes);
  va_end(modes);
  REAL(open);
  if (const int error = Check("open", AT_FDCWD, path)) return Fail(error);
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const mode_t mode = ModeOf(flags, modes);
  va_end(modes);
  REAL(open64);
  if (const int error = Check("open", AT_FDCWD, path)) return Fail(error);
  return real_open64(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const mode_t mode = ModeOf(flags, modes);
  va_end(modes);
  REAL(openat);
  // Relative paths are joined to the path of `dir` before matching.
  if (const int error = Check("open", dir, path)) return Fail(error);
  return real_openat(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const mode_t mode = ModeOf(flags, modes);
  va_end(modes);
  REAL(openat64);
  if (const int error = Check("open", dir, path)) return Fail(error);
  return real_openat64(dir, path, flags, mode);
}

int mkdir(const char* path, mode_t mode) noexcept {
  REAL(mkdir);
  if (const int error = Check("mkdir", AT_FDCWD, path)) return Fail(error);
  return real_mkdir(path, mode);
}

int mkdirat(int dir, const char* path, mode_t mode) noexcept {
  REAL(mkdirat);
  if (const int error = Check("mkdir", dir, path)) return Fail(error);
  return real_mkdirat(dir, path, mode);
}

int stat(const char* path, struct stat* buffer) noexcept {
  REAL(stat);
  // Each stat variant matches as "stat", and a failed check leaves the buffer unfilled.
  if (const int error = Check("stat", AT_FDCWD, path)) return Fail(error);
  return real_stat(path, buffer);
}

int stat64(const char* path, struct stat64* buffer) noexcept {
  REAL(stat64);
  if (const int error = Check("stat", AT_FDCWD, path)) return Fail(error);
  return real_stat64(path, buffer);
}

int lstat(const char* path, struct stat* buffer) noexcept {
  REAL(lstat);
  if (const int error = Check("stat", AT_FDCWD, path)) return Fail(error);
  return real_lstat(path, buffer);
}

int lstat64(const char* path, struct stat64* buffer) noexcept {
  REAL(lstat64);
  if (const int error = Check("stat", AT_FDCWD, path)) return Fail(error);
  return real_lstat64(path, buffer);
}

int fstatat(int dir, const char* path, struct stat* buffer, int flags) noexcept {
  REAL(fstatat);
  // The flags play no part in matching; only `dir` and `path` form the matched path.
  if (const int error = Check("stat", dir, path)) return Fail(error);
  return real_fstatat(dir, path, buffer, flags);
}

int fstatat64(int dir, const char* path, struct stat64* buffer, int flags) noexcept {
  REAL(fstatat64);
  if (const int error = Check("stat", dir, path)) return Fail(error);
  return real_fstatat64(dir, path, buffer, flags);
}

ssize_t write(int fd, const void* data, size_t size) {
  REAL(write);
  // The descriptor's current path is what rules and traces see; a failed write writes nothing.
  if (const int error = CheckFd("write", fd)) return Fail(error);
  return real_write(fd, data, size);
}

int fsync(int fd) {
  REAL(fsync);
  if (const int error = CheckFd("fsync", fd)) return Fail(error);
  return real_fsync(fd);
}

int fdatasync(int fd) {
  REAL(fdatasync);
  // Matched and traced as "fsync", so a replace flushed with fdatasync still passes
  // FlushedAroundRename.
  if (const int error = CheckFd("fsync", fd)) return Fail(error);
  return real_fdatasync(fd);
}

// A failed close still releases the descriptor, as the kernel's does.
int close(int fd) {
  REAL(close);
  // The path is looked up before the real close, while the fd still names the file.
  const int error = CheckFd("close", fd);
  const int result = real_close(fd);
  return error != 0 ? Fail(error) : result;
}

int rename(const char* from, const char* to) noexcept {
  REAL(rename);
  // Both paths are checked and traced, the source first, so a rule's part may hold either one.
  if (const int error = Check("rename", AT_FDCWD, from, AT_FDCWD, to)) return Fail(error);
  return real_rename(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) noexcept {
  REAL(renameat);
  if (const int error = Check("rename", from_dir, from, to_dir, to)) return Fail(error);
  return real_renameat(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to,
              unsigned int flags) noexcept {
  REAL(renameat2);
  if (const int error = Check("rename", from_dir, from, to_dir, to)) return Fail(error);
  return real_renameat2(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path) noexcept {
  REAL(unlink);
  if (const int error = Check("unlink", AT_FDCWD, path)) return Fail(error);
  return real_unlink(path);
}

int unlinkat(int dir, const char* path, int flags) noexcept {
  REAL(unlinkat);
  // With AT_REMOVEDIR the call matches as "rmdir", like rmdir itself.
  const char* call = (flags & AT_REMOVEDIR) != 0 ? "rmdir" : "unlink";
  if (const int error = Check(call, dir, path)) return Fail(error);
  return real_unlinkat(dir, path, flags);
}

int rmdir(const char* path) noexcept {
  REAL(rmdir);
  if (const int error = Check("rmdir", AT_FDCWD, path)) return Fail(error);
  return real_rmdir(path);
}

DIR* opendir(const char* path) {
  REAL(opendir);
  // Hooks that return pointers fail with nullptr and errno instead of -1.
  if (const int error = Check("opendir", AT_FDCWD, path)) {
    errno = error;
    return nullptr;
  }
  return real_opendir(path);
}

FILE* fopen(const char* path, const char* mode) {
  REAL(fopen);
  if (const int error = Check("fopen", AT_FDCWD, path)) {
    errno = error;
    return nullptr;
  }
  return real_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  REAL(fopen64);
  if (const int error = Check("fopen", AT_FDCWD, path)) {
    errno = error;
    return nullptr;
  }
  return real_fopen64(path, mode);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  REAL(fwrite);
  // A failed fwrite reports 0 items and never reaches the stream.
  if (const int error = CheckStream("fwrite", stream)) {
    errno = error;
    return 0;
  }
  return real_fwrite(data, size, count, stream);
}

int fclose(FILE* stream) {
  REAL(fclose);
  // As with close, the path is taken before the stream goes, and the real fclose always runs, so
  // the stream is released even when EOF is returned.
  const int error = CheckStream("fclose", stream);
  const int result = real_fclose(stream);
  if (error == 0) return result;
  errno = error;
  return EOF;
}

}  // extern "C"
