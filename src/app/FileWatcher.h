#pragma once
// Watches the project's loaded simulation and geometry files and reports each change
// once, a moment after it happened: editors that save by writing in place and those that
// rename a new file onto the old one are both seen (the folder is watched too), and the
// several signals one save gives are taken together. Nothing runs while no file changes.

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CFileWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int settleMs = 150;

    explicit CFileWatcher(std::function<void(const std::string& path)> changed, QObject* parent = nullptr);

    // Replaces the watched files.
    void Watch(const std::vector<std::string>& paths);

private:
    struct Stamp {
        bool exists = false;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const QString& path);
    void OnSignal();
    void ReportChanges();

    std::function<void(const std::string&)> changed;
    QFileSystemWatcher watcher;
    QTimer settle;
    std::map<QString, Stamp> files;
};
