#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace office {

// A compound file (the container of legacy Office documents): sectors chained through an
// allocation table, small streams in a mini stream, a directory of named entries. Read whole
// and checked bound by bound: a damaged file is an office::Error naming it, never a chain
// followed in circles or an allocation larger than the file.
class CompoundFile
{
public:
    explicit CompoundFile(const QString& path); // throws office::Error

    // The stream of that name in the root storage (names compare case-insensitively); none
    // when there is no such stream.
    std::optional<QByteArray> stream(QStringView name) const;

private:
    struct Entry
    {
        QString name;
        int type = 0;
        quint32 left = 0, right = 0, child = 0, start = 0;
        quint64 size = 0;
    };
    [[noreturn]] void damaged(const QString& why) const;
    QByteArrayView sector(quint32 index) const;
    std::vector<quint32> chain(quint32 start, const std::vector<quint32>& table, quint64 limit) const;
    QByteArray read(quint32 start, quint64 size, bool mini) const;
    void readTables();
    void readDirectory();

    QString m_path;
    QByteArray m_file;
    int m_sectorShift = 9;
    int m_miniShift = 6;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;
};

} // namespace office
