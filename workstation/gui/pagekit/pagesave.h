#pragma once

#include "workstation/registers/registerchain.h"
#include "workstation/session/rights.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace dataset {
class WorkingCopy;
}
namespace orvanta::session {
class PageStore;
}
namespace widgets {
struct ColumnLayout;
}

namespace orvanta::pagekit {

// Whether the store's user holds the edit right; told in the store's words when he does not.
bool permitsEdit(QWidget* parent, const session::PageStore& store, session::Right editRight);

// What the conflict window needs of a page: its column titles by field in lower case, and the
// store the copy is bound to, whose history tells who stored each row last (null: not shown).
struct ConflictTitles
{
    QHash<QString, QString> fieldTitles;
    const session::PageStore* store = nullptr;
};

// The titles a grid shows its columns under, by field in lower case.
QHash<QString, QString> fieldTitles(const widgets::ColumnLayout& layout);

// A save of a page's copy through its store. Where the store refused rows changed elsewhere,
// the conflict window shows them and, on "Сохранить снова", the copy is read again with the
// user's choices and saved again. nullopt: the user left the window, or the copy could not be
// read again (told), and every change stays pending.
std::optional<registers::Outcome> saveResolvingConflicts(QWidget* parent, dataset::WorkingCopy& copy,
                                                         const ConflictTitles& titles,
                                                         const std::function<registers::Outcome()>& save);
// The same for a save already refused with conflicts in the copy (a page saving two lists knows
// the copy only then): the window, then saveAgain.
std::optional<registers::Outcome> resolveConflicts(QWidget* parent, dataset::WorkingCopy& copy,
                                                   const registers::Outcome& refused, const ConflictTitles& titles,
                                                   const std::function<registers::Outcome()>& saveAgain);

} // namespace orvanta::pagekit
