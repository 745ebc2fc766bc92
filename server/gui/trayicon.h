#pragma once

#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace kelmarin {

// The server's animated icon in the notification area and its menu. Where the desktop has no
// notification area the menu still exists, so the server's windows stay reachable from code.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    static constexpr int frameIntervalMs = 400;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    QMenu* menu() const { return m_menu.get(); }
    QAction* configuratorAction() const { return m_configurator; } // "Конфигуратор"
    QAction* backupAction() const { return m_backup; }             // "Резервное копирование БД"
    QAction* restoreAction() const { return m_restore; }           // "Восстановление БД"
    QAction* closeServerAction() const { return m_closeServer; }   // "Закрыть сервер"

    // Shows the icon where there is a notification area; says once on stderr where there is not.
    void show();
    bool isShown() const;
    // Empty as a rule; says what the administrator must know while the server runs (its
    // configuration cannot be changed).
    void setToolTip(const QString& text);
    const QString& toolTip() const { return m_toolTip; }

    int frameCount() const { return int(m_frames.size()); }
    int currentFrame() const { return m_frame; }
    int animationInterval() const { return m_animation.interval(); }

public slots:
    void advanceFrame();

private:
    std::unique_ptr<QMenu> m_menu;
    QAction* m_configurator = nullptr;
    QAction* m_backup = nullptr;
    QAction* m_restore = nullptr;
    QAction* m_closeServer = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    std::vector<QPixmap> m_frames;
    int m_frame = 0;
    QTimer m_animation;
    QString m_toolTip;
};

} // namespace kelmarin
