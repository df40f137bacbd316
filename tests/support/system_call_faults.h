// System calls made to fail, and recorded, for the tests of failure paths
// that can lose data (a stat that cannot tell, a write or a flush that
// fails, the order of a flush and a rename).
//
// The calls that work on files (open, mkdir, stat, write, fsync, close,
// rename, unlink and their kin, and the stdio calls libzip writes with) are
// taken over in a process that links `tarvex_test_faults`, or in a child
// started with FaultEnvironment in front of its command, which preloads
// the same code. Unarmed, each call goes straight to the C library.
//
// A rule is "call:part:error[:nth]": the call (by its libc name without
// 64 or "at": "open", "mkdir", "stat", "write", "fsync", "close",
// "rename", "unlink", "rmdir", "opendir", "fopen", "fwrite", "fclose";
// fdatasync counts as "fsync", unlinkat of a folder as "rmdir"), a part of
// the path it works on (of the file an fd was opened on; for rename,
// either path; empty matches all), the errno to fail with (a name such as
// EIO, or a number), and optionally which matching call fails (1 for the
// first), else every one. Rules are separated by ";".
#pragma once

#include <string>
#include <vector>

// Arms the rules in this process, replacing any armed before; "" disarms.
void SetSystemCallFaults(const std::string& rules);

// Records, from now on, the calls on paths holding `part` as lines
// "fsync /dir/file", "rename /dir/a /dir/b", "open /dir/file" (an fsync of
// a folder names the folder); "" stops recording.
void TraceSystemCalls(const std::string& part);
// The lines recorded since tracing started.
std::vector<std::string> TracedSystemCalls();

// The words to put before a shell command so that its process runs with
// the rules armed.
std::string FaultEnvironment(const std::string& rules);
