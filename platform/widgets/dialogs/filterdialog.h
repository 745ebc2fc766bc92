#pragma once

#include "platform/widgets/dialogs/filteroptions.h"

#include <QDialog>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace dataset {
class WorkingCopy;
}

namespace widgets {

// Builds a filter of a working copy from a value or a range per field. The fields are listed
// in the options' order or alphabetically, all of them or only those with a criterion; each
// criterion has its own match type, case sensitivity and negation. OK sets the copy's filter
// (and clears it when no criterion is left); the choices are kept in the caller's memory for
// the next opening. Every message goes through the message service.
class FilterDialog : public QDialog
{
    Q_OBJECT
public:
    // Throws widgets::Error when the options name a field the copy lacks.
    FilterDialog(dataset::WorkingCopy& copy, const FilterOptions& options, FilterChoices& memory,
                 QWidget* parent = nullptr);
    ~FilterDialog() override;

    QString currentField() const; // empty when none is chosen
    void chooseField(const QString& field);
    // The criteria as they stand in the dialog, set ones only.
    std::vector<dataset::FilterCriterion> criteria() const;
    void showCriteria(); // the summary window, or "Введите критерии для поиска"
    void newSearch();    // forgets every criterion typed

public slots:
    void accept() override;
    void done(int result) override;

private:
    void buildControls();
    void fillFieldList();
    void showCriterion();
    void takeCriterion();
    dataset::FilterCriterion& current();
    bool applyFilter();

    dataset::WorkingCopy& m_copy;
    FilterOptions m_options;
    FilterChoices& m_memory;
    QStringList m_fields;                           // in the options' order
    std::vector<dataset::FilterCriterion> m_edited; // one per field
    int m_current = -1;
    bool m_showing = false;

    QTabBar* m_tabs = nullptr;
    QListWidget* m_list = nullptr;
    QRadioButton* m_alphabetical = nullptr;
    QRadioButton* m_logical = nullptr;
    QRadioButton* m_byValue = nullptr;
    QRadioButton* m_byRange = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    std::vector<QPushButton*> m_clearButtons;
    QButtonGroup* m_match = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QCheckBox* m_negated = nullptr;
    std::vector<QWidget*> m_criterionControls;
};

// The text a summary shows for a match type: "Точное соответствие", ...
QString matchTypeText(dataset::MatchType match);

} // namespace widgets
