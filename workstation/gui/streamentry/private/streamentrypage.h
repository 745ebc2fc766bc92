#pragma once

#include "workstation/gui/streamentry/private/streamentrysettings.h"

#include <QWidget>
#include <memory>
#include <vector>

class QAbstractButton;
class QProgressBar;

namespace orvanta::registers {
class RegisterPage;
}
namespace orvanta::session {
class DepartmentDatabase;
}
namespace widgets {
class LookupSource;
}

namespace orvanta::streamentry {

class CountBox;

// One page of the stream entry panel (TabSheet1..): the inputs of its register, the count box and
// the two commands. Every page is an instance of this class; what differs comes from its
// PageSettings. A page without inputs shows nothing.
class StreamEntryPage : public QWidget
{
    Q_OBJECT
public:
    StreamEntryPage(const PageSettings& settings, registers::RegisterPage& registerPage,
                    session::DepartmentDatabase& department, QProgressBar* progress, QWidget* parent = nullptr);
    ~StreamEntryPage() override;

    const PageSettings& settings() const { return m_settings; }
    QAbstractButton* fillButton() const { return m_fill; }
    QAbstractButton* duplicateButton() const { return m_duplicate; }
    CountBox* countBox() const { return m_count; }
    // The input widgets in the order of the settings' inputs.
    const std::vector<QWidget*>& inputs() const { return m_inputs; }

    // "Заполнить": count new rows from the inputs, each value checked before any row is added.
    void fill();
    // "Дублирование записей": count copies of the selected row's stored values, then renumbering.
    void duplicate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* makeInput(const Input& input, int index);
    QString inputText(std::size_t index) const;
    bool databaseOpen() const;

    PageSettings m_settings;
    registers::RegisterPage& m_registerPage;
    session::DepartmentDatabase& m_department;
    QProgressBar* m_progress;
    QAbstractButton* m_fill = nullptr;
    QAbstractButton* m_duplicate = nullptr;
    CountBox* m_count = nullptr;
    std::vector<QWidget*> m_inputs;
    std::vector<std::unique_ptr<widgets::LookupSource>> m_sources;
};

} // namespace orvanta::streamentry
