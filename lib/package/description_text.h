// The one rule for what a name or a value of the transport description may
// hold. The writer refuses 0x98, which code page 1251 lacks, and control
// bytes other than a tab, a line feed or a carriage return, which it writes
// as references that read back exactly. The package refuses those three and
// DEL all the same: one rule, that of the archive's entries, serves values
// and names, so a name that is an entry's name too stays a plain one.
// Blanks, runs of them and blanks at either end read back as they are. A
// file of the package is besides an entry of its archive, which opening
// takes only under a bare name: neither "/", "\" nor ":", and neither "."
// nor "..".
//
// The setters refuse what the rule refuses, naming the character, before
// anything changes; opening refuses a file name the rule refuses, since no
// save could write it again.
#pragma once

#include <string>
#include <string_view>

// The position in `text` of the first byte a name or a value may not hold,
// or npos: a control byte or 0x98.
size_t FindRefusedByte(std::string_view text);

// A bare file name of printable bytes, as every entry of a package's archive
// must be: anything else would land outside the package's folder or under
// another name than the one stored.
bool IsBareFileName(std::string_view name);

// Refuses a value of the description that the rule refuses, naming the
// argument as the argument checks do, the value and the character.
void CheckDescriptionValue(const std::string& value, const std::string& argument);
// The same for a value that the name of a file of the package is made of,
// such as a document's code: it holds no "/", "\" or ":" either.
void CheckFileNamePart(const std::string& value, const std::string& argument);
// Refuses, naming it and the character, a file name that the rule refuses:
// the original name of a document.
void CheckDescribedName(const std::string& name);
// The same for a file of the package, which must be a bare file name too.
// The empty name, with which the description names no file, passes.
void CheckPackageFileName(const std::string& name);
