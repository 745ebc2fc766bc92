#pragma once

#include <QWidget>

class QToolButton;

namespace widgets {

// A side panel that collapses to its grip and opens to a given width (wider when its content
// needs more) when the grip's hot spot is clicked (or activated from the keyboard).
class SizePanel : public QWidget
{
    Q_OBJECT
public:
    enum class Side
    {
        Left,
        Right
    };
    SizePanel(Side side, int openWidth, QWidget* parent = nullptr);

    // The panel's content, shown while it is open; the panel takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QToolButton* hotSpot() const { return m_hotSpot; }

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // The width asked for, or what the content needs at the least when that is more.
    int openWidth() const;

private:
    void updateGrip();

    Side m_side;
    int m_openWidth;
    bool m_open = false;
    QToolButton* m_hotSpot;
    QWidget* m_content = nullptr;
};

} // namespace widgets
