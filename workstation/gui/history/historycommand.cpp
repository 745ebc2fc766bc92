#include "workstation/gui/history/historycommand.h"

#include "data-model/instrument.h"
#include "data-model/referencelists.h"
#include "platform/widgets/grid/datagrid.h"
#include "workstation/gui/history/historytexts.h"
#include "workstation/gui/history/rowhistorydialog.h"

#include <QAction>
#include <QStyle>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

QAction* addRowHistoryCommand(widgets::DataGrid& grid, const session::PageStore& store, HistoryTree::FieldTitle title)
{
    auto* history = new QAction(historyTexts().command, &grid);
    history->setObjectName(u"historyAction"_s);
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    history->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(history, &QAction::triggered, &grid, [&grid, &store, title = std::move(title)] {
        if (dataset::WorkingCopy* copy = grid.workingCopy()) {
            grid.commitEditor();
            showRowHistory(store, *copy, title, &grid);
        }
    });
    grid.addAction(history);
    grid.setContextMenuPolicy(Qt::ActionsContextMenu);
    return history;
}

void addEditorHistoryCommand(QWidget& editor, const session::PageStore& store, dataset::WorkingCopy& copy,
                             HistoryTree::FieldTitle title)
{
    auto* history = new QAction(historyTexts().command, &editor);
    history->setObjectName(u"historyAction"_s);
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    QObject::connect(history, &QAction::triggered, &editor, [&editor, &store, &copy, title = std::move(title)] {
        showRowHistory(store, copy, title, &editor);
    });
    editor.addAction(history);
    editor.setContextMenuPolicy(Qt::ActionsContextMenu);
}

QToolButton* historyButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(u"btnHistory"_s);
    button->setText(historyTexts().command);
    button->setToolTip(historyTexts().command);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogListView));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QString listFieldTitle(const QString& table, const QString& field)
{
    if (const datamodel::ReferencePageList* list = datamodel::findReferencePageList(table)) {
        if (engine::sameName(field, list->sequenceColumn))
            return list->sequenceTitle;
        if (engine::sameName(field, list->valueColumn))
            return list->valueTitle;
    }
    if (engine::sameName(table, datamodel::instrumentRegister().table)) {
        for (const datamodel::InstrumentColumn& c : datamodel::instrumentColumns()) {
            if (engine::sameName(c.field.name, field) && !c.editorLabel.isEmpty())
                return c.editorLabel;
        }
    }
    return field;
}

} // namespace orvanta::gui
