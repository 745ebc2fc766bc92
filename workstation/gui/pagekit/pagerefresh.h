#pragma once

class QWidget;

namespace dataset {
class WorkingCopy;
}

namespace pagekit {

// "Обновить": the copy reads what others saved, this user's pending changes put back on top;
// a pending change of a row deleted elsewhere, or of fields changed elsewhere too, is told,
// and a copy that cannot be read again is left as it was, saying why.
void refreshKeepingChanges(QWidget* parent, dataset::WorkingCopy& copy);

} // namespace pagekit
