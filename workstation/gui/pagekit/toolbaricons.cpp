#include "workstation/gui/pagekit/toolbaricons.h"

#include "platform/widgets/shell/standardicon.h"

#include <QStyle>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::pagekit {

QIcon toolbarIcon(const QStyle* style, const QString& key)
{
    static const std::map<QString, QStyle::StandardPixmap> pictures = {
        {u"import"_s, QStyle::SP_ArrowDown},
        {u"export"_s, QStyle::SP_ArrowUp},
        {u"editor"_s, QStyle::SP_FileDialogDetailedView},
        {u"filter"_s, QStyle::SP_FileDialogContentsView},
        {u"search"_s, QStyle::SP_FileDialogInfoView},
        {u"save"_s, QStyle::SP_DialogSaveButton},
        {u"cancelAll"_s, QStyle::SP_DialogDiscardButton},
        {u"undo"_s, QStyle::SP_ArrowBack},
        {u"refresh"_s, QStyle::SP_BrowserReload},
        {u"selectAll"_s, QStyle::SP_DialogApplyButton},
        {u"unselect"_s, QStyle::SP_DialogResetButton},
        {u"deleteSelected"_s, QStyle::SP_TrashIcon},
        {u"count"_s, QStyle::SP_BrowserReload},
        {u"schedule"_s, QStyle::SP_FileDialogContentsView},
        {u"markVerified"_s, QStyle::SP_DialogYesButton},
        {u"history"_s, QStyle::SP_FileDialogListView},
    };
    const auto found = pictures.find(key);
    return found == pictures.end() ? QIcon() : widgets::standardIcon(style, found->second);
}

} // namespace orvanta::pagekit
