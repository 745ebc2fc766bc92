#include "platform/help/openhelp.h"

#include "platform/help/private/helpviewer.h"
#include "platform/widgets/shell/messageservice.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace help {

namespace {

struct OpenWindow
{
    // Becomes null by itself when the window is destroyed along with its parent, and openHelp then
    // makes a new one.
    QPointer<HelpViewer> viewer;
    QDateTime loaded; // the file's modification time when it was read
};

QHash<QString, OpenWindow>& openWindows()
{
    static QHash<QString, OpenWindow> windows;
    return windows;
}

} // namespace

HelpViewer* openHelp(const QString& helpFile, int topic, QWidget* parent)
{
    const QFileInfo info(helpFile);
    const QString shownName = QDir::toNativeSeparators(helpFile);
    if (!info.isFile()) {
        widgets::warn(parent, u"Не найден файл справки «%1»."_s.arg(shownName));
        return nullptr;
    }

    OpenWindow& window = openWindows()[info.absoluteFilePath()];
    if (!window.viewer || window.loaded != info.lastModified()) {
        auto loaded = HelpFile::load(info.absoluteFilePath());
        if (!loaded.ok()) {
            widgets::warn(parent, u"Файл справки «%1» не удалось прочитать (%2)."_s.arg(shownName, loaded.error));
            return nullptr;
        }
        if (window.viewer) {
            window.viewer->setFile(std::move(loaded.file));
        } else {
            // A window of its own, kept above the program's windows as long as they live.
            window.viewer = new HelpViewer(std::move(loaded.file), parent ? parent->window() : nullptr);
        }
        // Set after a successful read, so a failed one is tried again by the next call.
        window.loaded = info.lastModified();
    }

    HelpViewer* viewer = window.viewer;
    const bool found = viewer->showTopic(topic);
    if (!found)
        viewer->showTopic(0);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    if (!found)
        widgets::warn(viewer, u"В файле справки «%1» нет раздела %2."_s.arg(shownName).arg(topic));
    return viewer;
}

} // namespace help
