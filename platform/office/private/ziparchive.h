#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct zip;
struct zip_file;

namespace office {

class ZipEntry;

// Why an entry packed into `packed` bytes that declares it unpacks to `declared` bytes cannot be a
// genuine workbook's part (a zip bomb); empty when it can. A part may unpack to 16 GiB at most,
// and one of more than 16 MiB to at most 250 times its packed size.
QString implausibleExpansion(quint64 packed, quint64 declared);

// A zip file opened for reading. Every entry is checked as it is read: a damaged entry, or one
// whose data is not the size its header claims, is an error, never a short read taken as whole;
// an entry whose expansion is implausible is refused before any of it is read.
class ZipArchive
{
public:
    // Throws office::Error naming the file when it is not a readable zip.
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Entry names are matched as stored and, failing that, ignoring case.
    bool contains(const QString& name) const;
    // Throws office::Error naming the file when the entry's declared expansion is implausible.
    void refuseImplausible(const QString& name) const;
    // Reads an entry piece by piece, so a sheet of a million rows never sits in memory whole.
    std::unique_ptr<ZipEntry> open(const QString& name) const;
    // The whole entry; refused when it unpacks to more than limit bytes.
    QByteArray read(const QString& name, qint64 limit) const;

private:
    qint64 indexOf(const QString& name) const;
    struct Stat;
    // The entry's sizes; throws office::Error when they cannot be read or are implausible.
    Stat stat(const QString& name) const;
    QString m_path;
    zip* m_zip = nullptr;
};

class ZipEntry
{
public:
    ~ZipEntry();
    ZipEntry(const ZipEntry&) = delete;
    ZipEntry& operator=(const ZipEntry&) = delete;

    // The next piece of the entry; empty at its end. Throws office::Error when the data is
    // damaged or not of the size the entry claims: reading stops as soon as it unpacks to more.
    QByteArray next();

private:
    friend class ZipArchive;
    ZipEntry(zip_file* file, QString path, QString name, quint64 size);
    zip_file* m_file;
    QString m_path;
    QString m_name;
    quint64 m_size;
    quint64 m_read = 0;
    QByteArray m_buffer;
};

} // namespace office
