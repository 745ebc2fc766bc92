#include "server/core/backupname.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kelmarin {

namespace {

const QString backupExtension = u".abk"_s;

// The extension from the last point of the name, the point included; empty when there is none.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString withBackupExtension(const QString& path)
{
    const QString name = namePart(path);
    return folderPart(path) + name.left(name.size() - extensionOf(name).size()) + backupExtension;
}

} // namespace

QString folderPart(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString namePart(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString proposeBackupName(const QString& databaseFile, const std::function<bool(const QString&)>& exists)
{
    const auto fileExists = exists ? exists : [](const QString& path) { return QFileInfo::exists(path); };
    QString candidate = withBackupExtension(databaseFile);
    for (int counter = 1; fileExists(candidate); ++counter) {
        QString name = namePart(candidate);
        const QString extension = extensionOf(name);
        // The first occurrence of the extension goes, wherever it stands in the name.
        if (!extension.isEmpty())
            name.remove(name.indexOf(extension), extension.size());
        candidate =
            folderPart(candidate) + name + u'_' + u"%1"_s.arg(counter, 6, 10, QLatin1Char('0')) + backupExtension;
    }
    return candidate;
}

} // namespace kelmarin
