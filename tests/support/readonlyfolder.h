#pragma once

#include <QString>

// A folder made read-only for a test as a disk remounted read-only makes it, for this process
// and the processes it starts: its mode for an ordinary user; for root, whom modes do not stop,
// a read-only bind mount in a mount namespace of the test's own. Undone when it goes.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Empty when the folder is read-only now; else why it could not be made so (to skip on).
    const QString& failure() const { return m_failure; }

private:
    QString m_folder;
    QString m_failure;
    bool m_mounted = false;
};
