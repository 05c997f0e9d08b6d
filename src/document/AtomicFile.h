#pragma once
// Saving without ever destroying the previous file: the new content goes to a temporary
// file in the target's folder, is flushed to the disk, and only then renamed over the
// target. A failure anywhere removes the temporary file and leaves the target as it was.
// Saving through a link replaces the file it names; a target that is no regular file (a
// pipe, a terminal, /dev/stdout) has no previous content to keep and is written in place.

#include <functional>
#include <iosfwd>
#include <string>

namespace kinovo {

// `writeTo` writes the whole file at the temporary path it is given and returns false on
// any failure. On failure `error` says what went wrong. The temporary file is a hidden
// ".name.XXXXXX" beside the target, since writers that take a path (HDF5, matio) open it
// by name; a catchable signal that ends the process removes it.
bool ReplaceFileAtomically(const std::string& path, const std::function<bool(const std::string& tempPath)>& writeTo,
                           std::string& error);

// The same for content written to a stream by `write`, which returns false on a failure
// of its own; a stream left failed counts as a failure too. Here the temporary file has
// no name at all where the file system allows it (Linux's O_TMPFILE), so that even a
// process killed outright leaves nothing behind; elsewhere it is a hidden file as above.
bool WriteFileAtomically(const std::string& path, const std::function<bool(std::ostream&)>& write, std::string& error);

} // namespace kinovo
