/*
 * Asks whether to delete the record, offering OK and Cancel; OK alone gives true, and any other
 * answer counts as a refusal.
 */
#include "platform/widgets/dialogs/private/confirmation.h"

#include "platform/widgets/shell/messageservice.h"

namespace widgets {

bool confirmRecordDeletion(QWidget* parent)
{
    const Message question{QStringLiteral("СООБЩЕНИЕ"), QStringLiteral("Удалить запись?"), QMessageBox::Question,
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok};
    return showMessage(parent, question) == QMessageBox::Ok;
}

} // namespace widgets
