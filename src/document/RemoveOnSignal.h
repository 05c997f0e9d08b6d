#pragma once
// Files that must not outlive the process when a signal ends it: a half-written save
// (".name.XXXXXX" beside its target) is removed when SIGINT, SIGTERM, SIGHUP or SIGQUIT
// arrives, before the signal takes its former course (the handler that was installed
// before, or the default action, which ends the process). SIGKILL cannot be caught;
// saving avoids named partial files where the file system allows it (AtomicFile.cpp).

#include <string>

namespace kinovo {

// A registered path; removed from the list again when the object goes.
class RemoveOnSignal {
public:
    explicit RemoveOnSignal(const std::string& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

private:
    int slot;  // -1 when the list was full
};

} // namespace kinovo
