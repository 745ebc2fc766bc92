#pragma once

#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The server's animated icon in the notification area and its menu. Where the desktop has no
// notification area the menu still exists, so the server's windows stay reachable from code.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    static constexpr int frameIntervalMs = 400;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    QMenu* bsSkinPopupMenu1() const { return m_menu.get(); }
    QAction* N4() const { return m_n4; } // "Конфигуратор"
    QAction* N7() const { return m_n7; } // "Резервное копирование БД"
    QAction* N8() const { return m_n8; } // "Восстановление БД"
    QAction* N5() const { return m_n5; } // "Закрыть сервер"

    // Shows the icon where there is a notification area; says once on stderr where there is not.
    void show();
    bool isShown() const;

    int frameCount() const { return int(m_frames.size()); }
    int currentFrame() const { return m_frame; }
    int animationInterval() const { return m_animation.interval(); }

public slots:
    void advanceFrame();

private:
    std::unique_ptr<QMenu> m_menu;
    QAction* m_n4 = nullptr;
    QAction* m_n7 = nullptr;
    QAction* m_n8 = nullptr;
    QAction* m_n5 = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    std::vector<QPixmap> m_frames;
    int m_frame = 0;
    QTimer m_animation;
};
