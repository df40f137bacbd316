/*
 * Checks a trace of system calls for a replace that survives a power cut. It finds the last rename
 * onto the target and takes its source as the temporary file. That file must be fsynced after its
 * last write, and the target's folder after the rename. FailedReplaceSteps gives fault rules for
 * the same temporary file.
 */
#include "tests/support/replace_trace.h"

#include "platform/kernel/error_codes.h"

namespace {

// One recorded call: its name and the rest of the line, which may hold
// blanks within its paths. The calls of a success carry no " = error".
struct Call {
  std::string name;
  std::string rest;
};

Call Parse(const std::string& line) {
  // Splits at the first blank only, so "rename /d/t.tmp /d/t" gives name "rename" and rest
  // "/d/t.tmp /d/t".
  const size_t blank = line.find(' ');
  if (blank == std::string::npos) return {line, ""};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

testing::AssertionResult Failure(const std::string& what, const std::vector<std::string>& calls) {
  testing::AssertionResult result = testing::AssertionFailure();
  result << what << "; the calls:";
  for (const std::string& line : calls) result << "\n  " << line;
  return result;
}

}  // namespace

testing::AssertionResult FlushedAroundRename(const std::vector<std::string>& calls,
                                             const std::string& target) {
  std::vector<Call> parsed;
  for (const std::string& line : calls) parsed.push_back(Parse(line));
  size_t rename = parsed.size();
  std::string temporary;
  // The last rename onto the target wins, and its rest minus " target" is the temporary; a failed
  // call ends in " = error" and so never matches.
  for (size_t i = 0; i < parsed.size(); ++i) {
    const Call& call = parsed[i];
    if (call.name == "rename" && EndsWith(call.rest, " " + target)) {
      rename = i;
      temporary = call.rest.substr(0, call.rest.size() - target.size() - 1);
    }
  }
  if (rename == parsed.size()) return Failure("no rename over " + target, calls);
  size_t flushed = rename;
  // Before the rename, an fsync of the temporary marks it flushed and a later write or fwrite
  // clears that, so write, fsync, write fails.
  for (size_t i = 0; i < rename; ++i) {
    const Call& call = parsed[i];
    if (call.rest != temporary) continue;
    if (call.name == "fsync") flushed = i;
    if (call.name == "write" || call.name == "fwrite") flushed = rename;
  }
  if (flushed == rename) {
    return Failure(temporary + " is not flushed after its last write before the rename", calls);
  }
  // For "/d/t" the folder is "/d", and its fsync must come after the rename.
  const std::string folder = target.substr(0, target.find_last_of('/'));
  for (size_t i = rename + 1; i < parsed.size(); ++i) {
    if (parsed[i].name == "fsync" && parsed[i].rest == folder) return testing::AssertionSuccess();
  }
  return Failure("the folder " + folder + " is not flushed after the rename", calls);
}

std::vector<FailedReplaceStep> FailedReplaceSteps(const std::string& temporary) {
  // No rule has a fourth field, so each one fails every matching call on the temporary.
  return {{"write:" + temporary + ":ENOSPC", ERROR_DISK_FULL},
          {"fsync:" + temporary + ":EIO", ERROR_IO_DEVICE},
          {"close:" + temporary + ":EIO", ERROR_IO_DEVICE}};
}
