#pragma once

#include "platform/widgets/dialogs/private/recordeditoroptions.h"

#include <QDialog>
#include <QKeySequence>
#include <vector>

namespace dataset {
class WorkingCopy;
}

namespace widgets {

class DBNavigator;

// "Редактор данных": the current row of a working copy as one labelled box per field, with a
// navigator of 14 buttons (also reached by keyboard shortcuts) and date pickers for date
// fields. What is typed goes into the copy's row at once; closing counts as cancelling, and
// with edits typed it asks whether to keep them (Yes posts, No cancels, Cancel stays).
class RecordEditor : public QDialog
{
    Q_OBJECT
public:
    // Throws widgets::Error when the options name a field the copy lacks.
    RecordEditor(dataset::WorkingCopy& copy, const RecordEditorOptions& options, QWidget* parent = nullptr);
    ~RecordEditor() override;

    DBNavigator* navigator() const { return m_navigator; }
    // The box of a field (a QLineEdit, DateEdit, QPlainTextEdit or QCheckBox), named by the field.
    QWidget* editorOf(const QString& field) const;
    QStringList shownFields() const;

public slots:
    void accept() override; // posts what was typed, then closes
    void reject() override; // closing: asks when edits were typed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Box
    {
        int field = -1;
        QString name;
        QWidget* editor = nullptr;
    };
    void buildBoxes(const std::vector<RecordEditorField>& fields, const RecordEditorOptions& options);
    void addShortcuts();
    void refresh();
    void write(const Box& box, const QVariant& value);
    bool mayClose(); // settles or keeps the row being edited; false to stay

    dataset::WorkingCopy& m_copy;
    std::vector<Box> m_boxes;
    std::vector<QKeySequence> m_navigatorKeys;
    DBNavigator* m_navigator = nullptr;
    bool m_typed = false;   // the row in edit holds what the user typed here or before
    bool m_writing = false; // the copy's signals echo our own write
};

} // namespace widgets
