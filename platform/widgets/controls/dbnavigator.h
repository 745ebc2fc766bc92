#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

class QToolButton;

namespace dataset {
class WorkingCopy;
}

namespace widgets {

class DataGrid;

// A row of buttons moving and editing a working copy. Each button is named
// "<navigator's object name>_<key>" with the keys first, back10, prior, next, forward10, last,
// insert, delete, edit, post, cancel, refresh, setBookmark, gotoBookmark, so tests find them
// after setObjectName(). The moving buttons repeat while held down (after 500 ms, every 100 ms).
// The buttons take no focus: an editor open in the grid keeps it while they act.
class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum class Button
    {
        First,
        Back10,
        Prior,
        Next,
        Forward10,
        Last,
        Insert,
        Delete,
        Edit,
        Post,
        Cancel,
        Refresh,
        SetBookmark,
        GotoBookmark,
    };
    static constexpr int buttonCount = 14;

    static std::vector<Button> allButtons();    // the 14 in order
    static std::vector<Button> withoutDelete(); // 13
    static std::vector<Button> movingButtons(); // first .. last, 6
    static QString key(Button button);
    static QString defaultHint(Button button);

    explicit DBNavigator(QWidget* parent = nullptr);

    void setWorkingCopy(dataset::WorkingCopy* copy);
    dataset::WorkingCopy* workingCopy() const { return m_copy; }
    // A grid on the same copy: its open editor is committed before every button acts.
    void setGrid(DataGrid* grid);

    void setVisibleButtons(const std::vector<Button>& buttons);
    bool isButtonVisible(Button button) const;
    QToolButton* button(Button button) const;
    void setHint(Button button, const QString& hint);
    QString hint(Button button) const;
    void setButtonSize(int pixels); // square buttons; 25 by default

    // What a click does, callable directly.
    void trigger(Button button);

signals:
    // An operation the copy refused (a post, a delete, a reload), with its text.
    void errorOccurred(const QString& message);
    // After a button has acted, e.g. for a window that enables commands on insert.
    void clicked(widgets::DBNavigator::Button button);

private:
    void act(Button button);
    void updateButtons();
    void renameButtons();

    dataset::WorkingCopy* m_copy = nullptr;
    DataGrid* m_grid = nullptr;
    std::array<QToolButton*, buttonCount> m_buttons{};
    std::array<bool, buttonCount> m_shown{};
    qint64 m_mark = -1;
    bool m_hasMark = false;
};

} // namespace widgets
