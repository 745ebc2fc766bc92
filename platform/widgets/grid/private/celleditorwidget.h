#pragma once

#include <QWidget>

class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QToolButton;

namespace widgets {

// A grid cell's line edit with buttons of its own at the right (a list, a calendar, arrows).
// The line edit has the focus; the buttons take none.
class CellEditorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CellEditorWidget(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    // Keys the editor acts on itself before the grid sees them; true when taken.
    virtual bool takeKey(QKeyEvent* event);

signals:
    // The user changed the text: typed it, or through the editor's buttons or lists.
    void edited();
    // What the editor needed could not be had (a list that could not be read).
    void failed(const QString& message);

protected:
    QToolButton* addButton(Qt::ArrowType arrow, const QString& name);
    void addButtonColumn(QToolButton* upper, QToolButton* lower); // two half-height buttons
    QToolButton* makeButton(Qt::ArrowType arrow, const QString& name);
    // Replaces the text as the user's own change.
    void changeText(const QString& text);
    // Where a drop-down of the editor goes: under the cell, or above it near the screen's end.
    void placePopup(QWidget* popup) const;

private:
    QLineEdit* m_edit;
    QHBoxLayout* m_layout;
};

// The line edit of a cell editor, whichever kind it is; nullptr for none.
QLineEdit* lineEditOf(QWidget* editor);

} // namespace widgets
