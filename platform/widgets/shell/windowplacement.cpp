#include "platform/widgets/shell/windowplacement.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringDecoder>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace widgets {

namespace {

// Far more than the few keys of any window's placement.
constexpr qint64 kLargestPlausibleFile = 64 * 1024;

// What no placement file holds: bytes that are not text, or more of them than any placement
// needs, or what QSettings cannot parse at all.
bool damaged(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return false;
    if (file.size() > kLargestPlausibleFile || !file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return true;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\r' && c != u'\t')
            return true;
    }
    QSettings probe(fileName, QSettings::IniFormat);
    probe.childGroups(); // the file is parsed on first use only
    return probe.status() == QSettings::FormatError;
}

} // namespace

WindowPlacement::WindowPlacement(QString fileName, QString section)
    : m_fileName(std::move(fileName)), m_section(std::move(section))
{
}

bool WindowPlacement::read(Placement& placement) const
{
    if (damaged(m_fileName))
        return false;
    QSettings ini(m_fileName, QSettings::IniFormat);
    ini.childGroups();
    if (ini.status() != QSettings::NoError)
        return false;
    ini.beginGroup(m_section);
    if (!ini.value(u"Saved"_s).toBool())
        return false;
    bool ok = true;
    int values[4];
    const QString keys[4] = {u"Left"_s, u"Top"_s, u"Right"_s, u"Bottom"_s};
    for (int i = 0; i < 4 && ok; ++i)
        values[i] = ini.value(keys[i]).toInt(&ok);
    const QString maximized = ini.value(u"Maximized"_s).toString().toLower();
    if (!ok || !(maximized == u"0"_s || maximized == u"1"_s || maximized == u"true"_s || maximized == u"false"_s))
        return false;
    const QRect normal(QPoint(values[0], values[1]), QPoint(values[2] - 1, values[3] - 1));
    if (normal.width() < 100 || normal.height() < 100)
        return false;
    // A placement off every screen (another monitor, since removed) would hide the window.
    bool visible = QGuiApplication::screens().isEmpty();
    for (const QScreen* screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(normal);
    if (!visible)
        return false;
    placement.maximized = maximized == u"1"_s || maximized == u"true"_s;
    placement.normal = normal;
    return true;
}

bool WindowPlacement::write(const Placement& placement) const
{
    // QSettings writes nothing over a file it cannot parse, and writes back whatever junk it
    // can: a damaged file is kept aside, under a name of its own, and a clean one written.
    if (damaged(m_fileName)) {
        const QString aside = m_fileName + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
        QFile::remove(aside);
        QFile::rename(m_fileName, aside);
    }
    QSettings ini(m_fileName, QSettings::IniFormat);
    ini.beginGroup(m_section);
    ini.setValue(u"Maximized"_s, placement.maximized ? 1 : 0);
    ini.setValue(u"Left"_s, placement.normal.left());
    ini.setValue(u"Top"_s, placement.normal.top());
    ini.setValue(u"Right"_s, placement.normal.right() + 1);
    ini.setValue(u"Bottom"_s, placement.normal.bottom() + 1);
    ini.setValue(u"Saved"_s, 1);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

void WindowPlacement::restore(QWidget* window) const
{
    Placement placement;
    if (read(placement)) {
        window->setGeometry(placement.normal);
        if (placement.maximized)
            window->showMaximized();
        else
            window->showNormal();
        return;
    }
    window->showMaximized();
}

bool WindowPlacement::save(const QWidget* window) const
{
    return write(
        {window->isMaximized(), window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry()});
}

} // namespace widgets
