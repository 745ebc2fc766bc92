#include "platform/office/workbook.h"

#include "platform/office/error.h"
#include "platform/office/private/xlsworkbook.h"
#include "platform/office/private/xlsxworkbook.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace office {

namespace {

const QByteArray zipMagic("PK\x03\x04", 4);
const QByteArray compoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// A compound file holding an encrypted Office Open XML package, as MS Excel saves a workbook
// with a password to open: the names of its streams are in UTF-16.
bool holdsEncryptedPackage(QFile& file)
{
    const QByteArray name = QByteArray::fromRawData(reinterpret_cast<const char*>(u"EncryptedPackage"), 32);
    file.seek(0);
    QByteArray window;
    while (!file.atEnd()) {
        window = window.right(name.size()) + file.read(1 << 20);
        if (window.contains(name))
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<Workbook> openWorkbook(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Файл \"%1\" не открывается: %2"_s.arg(path, file.errorString()));
    const QByteArray head = file.read(8);
    if (head.startsWith(zipMagic))
        return std::make_unique<XlsxWorkbook>(path);
    if (head == compoundMagic) {
        if (holdsEncryptedPackage(file))
            throw Error(encryptedWorkbookMessage());
        return std::make_unique<XlsWorkbook>(path);
    }
    throw Error(u"Файл \"%1\" не является книгой MS Excel"_s.arg(path));
}

} // namespace office
