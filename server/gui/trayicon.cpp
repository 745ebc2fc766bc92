/*
 * Puts an animated icon with its menu into the desktop's notification area. The constructor builds
 * the menu and wires the timer, but no icon exists and the timer stands still until show() finds a
 * notification area. From then on each timeout moves m_frame on and repaints the icon. Frame and
 * tooltip live in members, so what was set before show() is applied when the icon is created.
 */
#include "server/gui/trayicon.h"

#include "server/gui/private/pictures.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>

namespace kelmarin {

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_frames(pictures::trayFrames())
{
    m_menu->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    const auto addItem = [this](const char* name, const QString& caption, pictures::MenuPicture picture) {
        QAction* action = m_menu->addAction(pictures::menuPicture(picture), caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_configurator = addItem("N4", QStringLiteral("Конфигуратор"), pictures::MenuPicture::Configurator);
    m_backup = addItem("N7", QStringLiteral("Резервное копирование БД"), pictures::MenuPicture::Backup);
    m_restore = addItem("N8", QStringLiteral("Восстановление БД"), pictures::MenuPicture::Restore);
    m_closeServer = addItem("N5", QStringLiteral("Закрыть сервер"), pictures::MenuPicture::CloseServer);

    m_animation.setInterval(frameIntervalMs);
    connect(&m_animation, &QTimer::timeout, this, &TrayIcon::advanceFrame);
}

// Defined here because destroying the unique_ptr needs the complete QMenu, which the header only
// declares.
TrayIcon::~TrayIcon() = default;

void TrayIcon::show()
{
    if (m_icon)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The flag is shared by all instances, so the message comes once per process. m_icon stays
        // null, so a later call looks for the notification area again.
        static bool told = false;
        if (!told) {
            told = true;
            std::fputs("Kelmarin: область уведомлений недоступна, значок сервера не показан; "
                       "сервер продолжает работу\n",
                       stderr);
        }
        return;
    }
    // The icon is a child of this object; the menu stays owned by m_menu, since setContextMenu()
    // takes no ownership.
    m_icon = new QSystemTrayIcon(QIcon(m_frames[size_t(m_frame)]), this);
    m_icon->setToolTip(m_toolTip);
    // Right button opens the menu through the context menu; the left one opens the same menu.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    m_icon->show();
    m_animation.start();
}

bool TrayIcon::isShown() const
{
    return m_icon && m_icon->isVisible();
}

void TrayIcon::setToolTip(const QString& text)
{
    m_toolTip = text;
    if (m_icon)
        m_icon->setToolTip(text);
}

void TrayIcon::advanceFrame()
{
    // Wraps to the start: with 4 frames, frame 3 is followed by (3 + 1) % 4 = 0. The frame list
    // must not be empty.
    m_frame = (m_frame + 1) % frameCount();
    if (m_icon)
        m_icon->setIcon(QIcon(m_frames[size_t(m_frame)]));
}

} // namespace kelmarin
