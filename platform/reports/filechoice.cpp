/*
 * Asks the user for a template or PDF path by filling a request and handing it to the shared
 * file-dialog service, whose answer goes back to the caller unchanged. Both save dialogs go
 * through one helper and differ just in caption, filter and suffix, while the open dialog builds
 * its own request. The chosen file itself is neither read nor written here.
 */
#include "platform/reports/private/filechoice.h"

#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"

using namespace Qt::Literals::StringLiterals;

namespace reports {

namespace {

QString chooseToSave(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix,
                     const QString& near)
{
    widgets::FileDialogRequest request;
    request.kind = widgets::FileDialogRequest::Kind::Save;
    request.caption = caption;
    request.directory = near;
    request.nameFilters = {filter};
    request.defaultSuffix = suffix;
    request.pathMustExist = true;
    request.refuseReadOnly = true;
    return widgets::FileDialogService::instance().choose(parent, request);
}

const QString TemplateFilter = u"Шаблон отчета (*.frf)"_s;

} // namespace

QString chooseTemplateToOpen(QWidget* parent, const QString& near)
{
    widgets::FileDialogRequest request;
    request.kind = widgets::FileDialogRequest::Kind::Open;
    request.caption = u"Открыть шаблон отчета"_s;
    request.directory = near;
    // The template filter comes first and the catch-all second, so a template kept under another
    // extension can still be picked.
    request.nameFilters = {TemplateFilter, u"Все файлы (*)"_s};
    return widgets::FileDialogService::instance().choose(parent, request);
}

QString chooseTemplateToSave(QWidget* parent, const QString& near)
{
    return chooseToSave(parent, u"Сохранить шаблон отчета"_s, TemplateFilter, u"frf"_s, near);
}

QString choosePdfToSave(QWidget* parent, const QString& near)
{
    return chooseToSave(parent, u"Сохранить отчет как PDF"_s, u"Документ PDF (*.pdf)"_s, u"pdf"_s, near);
}

} // namespace reports
