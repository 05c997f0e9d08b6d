/*
 * Compares each watched file with a remembered stamp of existence, time and size. Signals from
 * files and folders only start the timer; when it runs out, ReportChanges finds what really
 * changed, so a signal about an unrelated file in the folder reports nothing.
 */
#include "app/FileWatcher.h"

#include <QFileInfo>

CFileWatcher::CFileWatcher(std::function<void(const std::string& path)> changed, QObject* parent)
    : QObject(parent), changed(std::move(changed))
{
    settle.setSingleShot(true);
    settle.setInterval(settleMs);
    connect(&settle, &QTimer::timeout, this, &CFileWatcher::ReportChanges);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &CFileWatcher::OnSignal);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &CFileWatcher::OnSignal);
}

CFileWatcher::Stamp CFileWatcher::StampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    return {true, info.lastModified(), info.size()};
}

void CFileWatcher::Watch(const std::vector<std::string>& paths)
{
    // Drops a check still pending for the previous list; the new stamps start from the files as
    // they are now.
    settle.stop();
    if (!watcher.files().isEmpty()) {
        watcher.removePaths(watcher.files());
    }
    if (!watcher.directories().isEmpty()) {
        watcher.removePaths(watcher.directories());
    }
    files.clear();
    QSet<QString> folders;
    for (const std::string& text : paths) {
        const QString path = QString::fromStdString(text);
        files[path] = StampOf(path);
        watcher.addPath(path);
        folders.insert(QFileInfo(path).absolutePath());
    }
    for (const QString& folder : folders) {
        watcher.addPath(folder);
    }
}

void CFileWatcher::OnSignal()
{
    // Starting a running timer begins its interval again, so the check waits for 150 ms without a
    // signal.
    settle.start();
}

void CFileWatcher::ReportChanges()
{
    std::vector<std::string> changedPaths;
    for (auto& [path, stamp] : files) {
        const Stamp now = StampOf(path);
        // A deleted file is not reported, but its stamp is cleared, so its return counts as a
        // change.
        if (now.exists && !(now == stamp)) {
            changedPaths.push_back(path.toStdString());
        }
        stamp = now;
        // A file replaced by a rename is a new file: watch it again.
        if (now.exists && !watcher.files().contains(path)) {
            watcher.addPath(path);
        }
    }
    // The callback runs after the loop, so a Watch call made from it cannot clear the map being
    // walked.
    for (const std::string& path : changedPaths) {
        changed(path);
    }
}
