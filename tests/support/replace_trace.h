// What the system calls recorded by TraceSystemCalls (system_call_faults.h)
// tell of a file replaced: whether a power cut after it could lose it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Success when `calls` show `target` (a system path) replaced as a power
// cut cannot undo: renamed over from another file that was flushed (fsync)
// after the last write to it, and the target's folder flushed after that
// rename. Otherwise a failure that says what is missing and lists the
// calls.
testing::AssertionResult FlushedAroundRename(const std::vector<std::string>& calls,
                                             const std::string& target);

// The steps of a replace that fail one at a time in the tests of each file
// that is replaced: the temporary file's write, flush and close (its name
// holding `temporary`), as rules of SetSystemCallFaults, each with the
// last error the failed replace must leave.
struct FailedReplaceStep {
  std::string rules;
  uint32_t error;
};
std::vector<FailedReplaceStep> FailedReplaceSteps(const std::string& temporary);
