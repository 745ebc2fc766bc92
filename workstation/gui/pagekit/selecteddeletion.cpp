#include "workstation/gui/pagekit/selecteddeletion.h"

#include "platform/errors/usererror.h"
#include "platform/widgets/grid/datagrid.h"
#include "platform/widgets/shell/messageservice.h"

using namespace Qt::Literals::StringLiterals;

namespace orvanta::pagekit {

namespace {

const QString confirmDeletion = u"Внимание!\n\nВы действительно хотите удалить выделенные записи?"_s;
const QString nothingSelected = u"Выделите записи которые хотите удалить.(Shift + левая клавиша мышки)"_s;

void plainMessage(QWidget* parent, const QString& text)
{
    widgets::showMessage(parent,
                         {widgets::programTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok});
}

} // namespace

void deleteSelectedRows(QWidget* parent, widgets::DataGrid& grid)
{
    const auto answer = widgets::showMessage(parent, {u"СООБЩЕНИЕ"_s, confirmDeletion, QMessageBox::Information,
                                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes});
    if (answer != QMessageBox::Yes) {
        grid.clearSelection();
        return;
    }
    if (grid.selectedRows().empty()) {
        plainMessage(parent, nothingSelected);
        return;
    }
    int deleted = 0;
    try {
        deleted = grid.deleteSelectedRows();
    } catch (const UserError& error) {
        widgets::warn(parent, error.message());
        return;
    }
    plainMessage(parent, u"Удалено  %1  запись(и,ей)"_s.arg(deleted));
}

} // namespace orvanta::pagekit
