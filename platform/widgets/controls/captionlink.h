#pragma once

#include <QColor>
#include <QLabel>

namespace widgets {

// A caption that works as a link: a hand cursor, its hover colour while the mouse is over it,
// clicked() on a left click released over it. Disabled, it greys like any label.
class CaptionLink : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor)
public:
    explicit CaptionLink(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor hoverColor() const { return m_hover; }
    void setHoverColor(const QColor& color);
    bool isLit() const { return m_lit; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void light(bool on);

    QColor m_color = QColor(0, 0, 128);
    QColor m_hover = QColor(0, 0, 255);
    bool m_lit = false;
    bool m_pressed = false;
};

} // namespace widgets
