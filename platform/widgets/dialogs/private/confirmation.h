#pragma once

class QWidget;

namespace widgets {

// "Удалить запись?" with OK and Cancel, asked before a grid or a navigator deletes a row.
bool confirmRecordDeletion(QWidget* parent);

} // namespace widgets
