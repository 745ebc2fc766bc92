/*
 * Shows the server's icon with its menu and animates it by a timer. The constructor builds the
 * menu and prepares the timer, but the timer starts only in show, once an icon exists. Each tick
 * calls advanceFrame, which steps through the frames and redraws the icon.
 */
#include "TrayIcon.h"

#include "resources/pictures.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>

using kelmarin::pictures::MenuPicture;

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_frames(kelmarin::pictures::trayFrames())
{
    m_menu->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    const auto addItem = [this](const char* name, const QString& caption, MenuPicture picture) {
        QAction* action = m_menu->addAction(kelmarin::pictures::menuPicture(picture), caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_n4 = addItem("N4", QStringLiteral("Конфигуратор"), MenuPicture::Configurator);
    m_n7 = addItem("N7", QStringLiteral("Резервное копирование БД"), MenuPicture::Backup);
    m_n8 = addItem("N8", QStringLiteral("Восстановление БД"), MenuPicture::Restore);
    m_n5 = addItem("N5", QStringLiteral("Закрыть сервер"), MenuPicture::CloseServer);

    m_animation.setInterval(frameIntervalMs);
    connect(&m_animation, &QTimer::timeout, this, &TrayIcon::advanceFrame);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::show()
{
    // A second call changes nothing. After a failed attempt m_icon is still null, so a later call
    // tries again.
    if (m_icon)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Static, so the message appears once per process, even with several TrayIcon objects.
        static bool told = false;
        if (!told) {
            told = true;
            std::fputs("Kelmarin: область уведомлений недоступна, значок сервера не показан; "
                       "сервер продолжает работу\n",
                       stderr);
        }
        return;
    }
    m_icon = new QSystemTrayIcon(QIcon(m_frames[size_t(m_frame)]), this);
    m_icon->setToolTip(QString());
    // Right button opens the menu through the context menu; the left one opens the same menu.
    m_icon->setContextMenu(m_menu.get());
    // The menu stays owned by m_menu, since setContextMenu takes no ownership.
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

void TrayIcon::advanceFrame()
{
    // Wraps to the first frame: with four frames, 3 becomes 0. At least one frame is required, as
    // the remainder by zero is undefined.
    m_frame = (m_frame + 1) % frameCount();
    if (m_icon)
        m_icon->setIcon(QIcon(m_frames[size_t(m_frame)]));
}
