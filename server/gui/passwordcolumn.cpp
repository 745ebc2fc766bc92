#include "server/gui/private/passwordcolumn.h"

#include "server/gui/messages.h"

#include "data-model/password.h"
#include "platform/dataset/workingcopy.h"
#include "platform/errors/usererror.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

namespace kelmarin {

using State = dataset::WorkingCopy::State;

PasswordColumn::PasswordColumn(dataset::WorkingCopy& copy, QString field, QWidget* window)
    : m_copy(copy), m_field(std::move(field)), m_window(window)
{
    connect(&copy, &dataset::WorkingCopy::rowChanged, this, &PasswordColumn::rowEdited);
    connect(&copy, &dataset::WorkingCopy::stateChanged, this, &PasswordColumn::stateChanged);
}

void PasswordColumn::rowEdited()
{
    const State state = m_copy.state();
    if (state == State::Edit || state == State::Insert)
        storeHashed();
}

void PasswordColumn::stateChanged()
{
    // A new row is left alone until something is typed into it, so that an untouched new row
    // can still be dropped instead of saved.
    if (m_copy.state() == State::Edit)
        storeHashed();
    else if (m_copy.state() != State::Insert)
        m_produced = QVariant();
}

void PasswordColumn::storeHashed()
{
    const int field = m_copy.fieldIndex(m_field);
    if (m_busy || field < 0)
        return;
    const QVariant current = m_copy.value(field);
    if (m_produced.isValid() && current == m_produced)
        return;
    const bool editing = m_copy.state() == State::Edit;
    const QVariant saved = editing ? m_copy.value(m_copy.currentRow(), field) : QVariant();
    const QString text = current.toString();
    if (current == saved && datamodel::isHashedForm(text))
        return;
    try {
        m_produced = datamodel::hashPassword(text);
    } catch (const UserError& error) {
        // The password must never be saved as typed: the edit is abandoned once the caller
        // that is changing the row has returned.
        QTimer::singleShot(0, this, [this] { m_copy.cancel(); });
        reportError(m_window, error.message());
        return;
    }
    QScopedValueRollback<bool> busy(m_busy, true);
    m_copy.setValue(field, m_produced);
}

} // namespace kelmarin
