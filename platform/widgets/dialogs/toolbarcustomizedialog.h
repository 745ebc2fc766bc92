#pragma once

#include <QDialog>
#include <QList>

class QListWidget;
class QRadioButton;
class QToolBar;

namespace widgets {

// Lets the user switch toolbars on and off, choose and order their buttons and how the buttons
// show their text. Changes take effect at once.
class ToolbarCustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    struct Texts
    {
        QString title;
        QString toggleHint;
        QString close;
        QString up;
        QString down;
        QString buttons;
        QString noText;
        QString textBelow;
        QString textRight;
    };

    ToolbarCustomizeDialog(const QList<QToolBar*>& toolbars, const Texts& texts, QWidget* parent = nullptr);

private:
    QToolBar* currentToolbar() const;
    void showButtonsOf(QToolBar* toolbar);
    void moveButton(int delta);
    void setTextStyle(Qt::ToolButtonStyle style);

    QList<QToolBar*> m_toolbars;
    QListWidget* m_toolbarList;
    QListWidget* m_buttonList;
    QRadioButton* m_noText;
    QRadioButton* m_textBelow;
    QRadioButton* m_textRight;
};

} // namespace widgets
