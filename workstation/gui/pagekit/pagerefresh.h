#pragma once

#include <functional>

class QWidget;

namespace dataset {
class WorkingCopy;
}

namespace orvanta::pagekit {

// "Обновить": the copy reads what others saved, this user's pending changes put back on top;
// a pending change of a row deleted elsewhere, or of fields changed elsewhere too, is told,
// and a copy that cannot be read again is left as it was, saying why.
// around runs the reading again (a page frozen meanwhile, say); without it, it runs as it is.
void refreshKeepingChanges(QWidget* parent, dataset::WorkingCopy& copy,
                           const std::function<void(const std::function<void()>& reread)>& around = {});

} // namespace orvanta::pagekit
