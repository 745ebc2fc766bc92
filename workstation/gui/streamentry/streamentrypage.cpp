/*
 * Turns one page's settings into a working panel: build() lays out the two commands, the count box
 * and a widget per input, and fill() and duplicate() add rows to the register's working copy.
 * m_inputs runs parallel to the settings' inputs, so one index finds both a widget and its target
 * field. fill() goes from typed text through a check to appended rows, while duplicate() goes from
 * the stored row to copies and a renumbering. Both settle the grid's current row first and keep
 * the grid frozen while rows go in.
 */
#include "workstation/gui/streamentry/private/streamentrypage.h"

#include "platform/engine/error.h"
#include "platform/widgets/controls/dateedit.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/grid/lookupcelleditor.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/messages.h"
#include "workstation/gui/pagekit/guardedcommand.h"
#include "workstation/gui/pagekit/progresspump.h"
#include "workstation/gui/registers/registerpage.h"
#include "workstation/gui/streamentry/private/countbox.h"
#include "workstation/gui/streamentry/private/referencesource.h"
#include "workstation/registers/streamrows.h"
#include "workstation/session/departmentdatabase.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::streamentry {

namespace {

const QString& warningCaption = gui::messages::WarningCaption;
const QString& noConnection = gui::messages::NoDatabaseConnection;
const QString& openDatabase = gui::messages::CreateOrOpenDatabase;
const QString fromDelta = u"Нельзя дублировать записи из дельты. Передайте данные на сервер"_s;
const QString notStored = u"Выбранной записи нет в базе данных: ее удалили или изменили с другого рабочего места. "
                          u"Сохраните журнал, чтобы увидеть записи такими, как они хранятся."_s;
const QString groupCaption = u"Наименование полей"_s;
const QString countLabel = u"Количество записей"_s;
// Bounds of the count box; the upper one is also the total given to the progress bar.
constexpr int fewest = 1;
constexpr int most = 100;
constexpr int buttonLeast = 48;

void plainMessage(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent,
                         {widgets::programTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok});
}

QString countText(const char16_t* what, int count)
{
    // For 5 added rows the text reads "Добавлено  5  запись(и,ей)".
    return QString::fromUtf16(what) + u"  %1  запись(и,ей)"_s.arg(count);
}

// What the field takes, in the user's words, for a value it refused.
QString expected(const dataset::FieldDef& field, const QString& engineReason)
{
    // Dates get an example of their form, Char and Boolean pass on the engine's own reason, and
    // the types not listed are described as whole numbers.
    switch (field.type) {
    case engine::FieldType::Date:
    case engine::FieldType::DateTime:
        return u"нужна дата в виде 11.04.2008"_s;
    case engine::FieldType::Char:
        return engineReason;
    case engine::FieldType::Boolean:
        return engineReason;
    default:
        return u"нужно целое число"_s;
    }
}

// The selected row is not in the file (deleted or renumbered from another workstation).
struct RowNotStored
{
};

} // namespace

StreamEntryPage::StreamEntryPage(const PageSettings& settings, registers::RegisterPage& registerPage,
                                 session::DepartmentDatabase& department, QProgressBar* progress, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_registerPage(registerPage), m_department(department),
      m_progress(progress)
{
    // On a page without inputs build() is skipped and the buttons and count box stay null, so
    // fill() and duplicate() may be called only on a page that has inputs.
    setObjectName(settings.sheet);
    if (!settings.isEmpty())
        build();
}

// Defined here because the header only declares LookupSource, and destroying the unique_ptrs in
// m_sources needs the complete type.
StreamEntryPage::~StreamEntryPage() = default;

void StreamEntryPage::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(groupCaption, this);
    // Object names are built from the sheet: TabSheet1 gives TabSheet1Group and TabSheet1Count,
    // and an input adds an underscore and its target field.
    group->setObjectName(m_settings.sheet + u"Group"_s);
    column->addWidget(group);
    column->addStretch(1);
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(1, 3, 1, 3);
    rows->setSpacing(2);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(1);
    const auto button = [this, group](const ButtonSettings& b, QStyle::StandardPixmap glyph) {
        auto* made = new QToolButton(group);
        made->setObjectName(b.name);
        made->setIcon(style()->standardIcon(glyph));
        // Two buttons share a row of a narrow panel: a caption of two words takes two lines.
        made->setText(QString(b.caption).replace(u' ', u'\n'));
        made->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        made->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Below its caption's width only when the panel has no more room, never crushing the page.
        made->setMinimumWidth(buttonLeast);
        // The accessible name takes the caption unbroken, without the line break put into the
        // visible text.
        made->setAccessibleName(b.caption);
        made->setToolTip(b.hint);
        made->setAccessibleDescription(b.hint);
        return made;
    };
    m_duplicate = button(m_settings.duplicate, QStyle::SP_FileDialogNewFolder);
    m_fill = button(m_settings.fill, QStyle::SP_FileDialogDetailedView);
    bar->addWidget(m_duplicate);
    bar->addWidget(m_fill);
    rows->addLayout(bar);
    connect(m_fill, &QAbstractButton::clicked, this, &StreamEntryPage::fill);
    connect(m_duplicate, &QAbstractButton::clicked, this, &StreamEntryPage::duplicate);

    m_count = new CountBox(fewest, most, group);
    m_count->setObjectName(m_settings.sheet + u"Count"_s);
    auto* countCaption = new QLabel(countLabel, group);
    countCaption->setWordWrap(true);
    countCaption->setBuddy(m_count);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(countCaption, 1);
    countRow->addWidget(m_count);
    rows->addLayout(countRow);

    // Widgets are pushed in the order of the settings, one for each input. fill() pairs them by
    // index, so skipping or reordering one here would send values to the wrong fields.
    for (std::size_t i = 0; i < m_settings.inputs.size(); ++i) {
        const Input& input = m_settings.inputs[i];
        auto* label = new QLabel(input.label, group);
        label->setWordWrap(true);
        label->setObjectName(m_settings.sheet + u'_' + input.target + u"Label"_s);
        QWidget* made = makeInput(input, int(i));
        // makeInput() returns a widget without a parent; the group takes ownership here.
        made->setParent(group);
        made->setObjectName(m_settings.sheet + u'_' + input.target);
        made->setAccessibleName(input.label);
        label->setBuddy(made);
        rows->addSpacing(2);
        rows->addWidget(label);
        rows->addWidget(made);
        m_inputs.push_back(made);
    }
}

QWidget* StreamEntryPage::makeInput(const Input& input, int)
{
    switch (input.kind) {
    case Input::Kind::Lookup: {
        widgets::CellEditor editor;
        editor.kind = widgets::CellEditor::Kind::Lookup;
        editor.table = input.table;
        editor.columns = input.columns;
        // Settings without columns still need a list to show, so the value field becomes its
        // single column under the input's label.
        if (editor.columns.empty())
            editor.columns.push_back({input.field, 50, input.label});
        editor.valueField = input.field;
        // With several columns the search goes by the second: for columns A and B it is B, even
        // when the value taken comes from A. With one column it is the value field.
        editor.searchField = editor.columns.size() > 1 ? editor.columns[1].field : input.field;
        auto source = std::make_unique<ReferenceSource>(m_department, m_settings.table, input.target);
        auto* box = new widgets::LookupCellEditor(editor, source.get(), 0);
        // The box holds only a raw pointer to the source, so the page keeps the source. Moving the
        // unique_ptr does not move the object, and the pointer given to the box stays valid.
        m_sources.push_back(std::move(source));
        box->lineEdit()->setFrame(true);
        box->setAutoFillBackground(false);
        connect(box, &widgets::CellEditorWidget::failed, this,
                [this](const QString& message) { widgets::warn(this, message, warningCaption); });
        if (input.checksConnection) {
            // A mouse press goes to the child under the cursor, not to the box around it, so the
            // edit and each button are watched separately.
            box->lineEdit()->installEventFilter(this);
            for (QToolButton* b : box->findChildren<QToolButton*>())
                b->installEventFilter(this);
        }
        return box;
    }
    case Input::Kind::Date:
        return new widgets::DateEdit;
    case Input::Kind::DateText:
    case Input::Kind::Text: {
        auto* edit = new QLineEdit;
        if (!input.hint.isEmpty()) {
            edit->setToolTip(input.hint);
            edit->setAccessibleDescription(input.hint);
        }
        return edit;
    }
    }
    // Each listed kind has returned by now; a new kind needs its own case, since build() uses the
    // result without a null check.
    return nullptr;
}

bool StreamEntryPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only the boxes that check the connection are watched.
    if (event->type() == QEvent::MouseButtonPress && !databaseOpen()) {
        widgets::warn(this, noConnection, warningCaption);
        widgets::warn(this, openDatabase, warningCaption);
        // Swallows the press, so the edit or button never gets it while there is no database.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString StreamEntryPage::inputText(std::size_t index) const
{
    QWidget* input = m_inputs[index];
    // The kinds are tried in turn, the plain edit last. A widget that fits none gives an empty
    // string, which fill() treats as no value.
    if (auto* date = qobject_cast<widgets::DateEdit*>(input))
        return date->text();
    if (QLineEdit* edit = widgets::lineEditOf(input))
        return edit->text();
    if (auto* edit = qobject_cast<QLineEdit*>(input))
        return edit->text();
    return {};
}

bool StreamEntryPage::databaseOpen() const
{
    // Both are needed: an open department whose register copy is closed still counts as no
    // database.
    return m_department.isOpen() && m_registerPage.chain().workingCopy()->isOpen();
}

void StreamEntryPage::fill()
{
    dataset::WorkingCopy& copy = *m_registerPage.chain().workingCopy();
    // The checks and the appending run inside the guard, so an exception from any step, Abandoned
    // included, goes to it and not to the button's signal.
    pagekit::guarded(this, [&] {
        if (!databaseOpen())
            throw pagekit::Abandoned{};
        const int count = m_count->count();
        // Shows the number that will be used: a typed 250 is read as 100, and the box then says
        // 100 too.
        m_count->setValue(count);
        std::vector<registers::FieldValue> values;
        for (std::size_t i = 0; i < m_settings.inputs.size(); ++i) {
            const QString text = inputText(i);
            // An empty input is passed as a null value, not as an empty string.
            values.push_back({m_settings.inputs[i].target, text.isEmpty() ? QVariant() : QVariant(text)});
        }
        // Every value is checked before the first row is added, so a bad one leaves the register as it was.
        if (const auto unfit = registers::firstUnfitValue(copy, values)) {
            // values got one entry per input in the same order, so the index of the unfit value
            // also finds its input.
            const Input& input = m_settings.inputs[unfit->index];
            const dataset::FieldDef& field = copy.fields()[std::size_t(copy.requireField(input.target))];
            widgets::warn(this,
                          u"«%1»: значение «%2» не подходит (%3). Записи не добавлены."_s.arg(
                              input.label, values[unfit->index].value.toString(), expected(field, unfit->reason)),
                          warningCaption);
            return;
        }
        // What is typed in the grid goes first; a refusal there has been told by the page.
        if (!m_registerPage.grid()->settleCurrentRow())
            return;
        {
            const registers::RegisterPage::Freeze frozen(m_registerPage); // the grid catches up once
            registers::appendRows(copy, values, count);
        }
        // The freeze has ended with the block above, so the grid already shows the new rows behind
        // the message.
        plainMessage(this, countText(u"Добавлено", count));
    });
}

void StreamEntryPage::duplicate()
{
    registers::RegisterChain& chain = m_registerPage.chain();
    dataset::WorkingCopy& copy = *chain.workingCopy();
    // Checked before the grid is settled, so no edit is posted while the database is closed.
    if (!databaseOpen()) {
        widgets::warn(this, openDatabase, warningCaption);
        return;
    }
    // An edit typed in the grid is posted first; a refusal there has been told by the page.
    if (!m_registerPage.grid()->settleCurrentRow())
        return;
    // Tested after settling, because posting the current edit may itself leave a new unsaved row.
    // Copies are made from stored values, which such rows do not have yet.
    if (registers::hasUnsavedNewRows(copy)) {
        widgets::warn(this, fromDelta, warningCaption);
        return;
    }
    // A negative index means no row is selected; the button's own hint then serves as the message.
    if (copy.currentRow() < 0) {
        widgets::warn(this, m_settings.duplicate.hint, warningCaption);
        return;
    }
    int count = 0;
    QString failure; // told once the grid has caught up
    bool renumbered = false;
    {
        // One stop of the grid for the copies and the renumbering.
        const registers::RegisterPage::Freeze frozen(m_registerPage);
        try {
            // Read from the file and not from the grid; an empty result means that the selected
            // row is no longer there.
            const std::vector<QVariant> stored = registers::storedRowOfCurrent(chain);
            if (stored.empty())
                throw RowNotStored{};
            count = m_count->count();
            m_count->setValue(count);
            {
                // The bar shows the copy's number (it runs to 100 for a hundred) and is back at
                // 0 when the copying ends, however it ends.
                pagekit::ProgressPump pump(m_progress, [] { return most; });
                // std::ref lets the copying report to this very pump; passed by value, a copy
                // would be used instead.
                registers::appendCopies(chain, stored, m_settings.copied, count, std::ref(pump));
            }
            // Runs after the pump's block has closed and only if the copying did not throw, still
            // under the same freeze.
            renumbered = m_registerPage.renumberRows();
        } catch (const RowNotStored&) {
            // This handler must stand before the catch-all, so that a vanished row gets its own
            // words while other exceptions get the general message.
            failure = notStored;
        } catch (...) {
            failure = openDatabase;
        }
    }
    if (!failure.isEmpty()) {
        widgets::warn(this, failure, warningCaption);
        return;
    }
    if (!renumbered) {
        // The copies stay; a page that does not tell a failed renumbering gets the guard's words.
        if (!m_registerPage.settings().reportsRenumberFailure)
            widgets::warn(this, openDatabase, warningCaption);
        // No success message here: the copies exist, but their numbering was not completed.
        return;
    }
    plainMessage(this, countText(u"Задублировано", count));
}

} // namespace orvanta::streamentry
