/*
 * Only the display text of the date and size columns is written here, through the stored locale;
 * every other role and column gets the answer of QFileSystemModel.
 */
#include "platform/widgets/controls/localefilesystemmodel.h"

namespace widgets {

namespace {

// QFileSystemModel's columns.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;

} // namespace

LocaleFileSystemModel::LocaleFileSystemModel(const QLocale& locale, QObject* parent)
    : QFileSystemModel(parent), m_locale(locale)
{
}

QVariant LocaleFileSystemModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid()) {
        if (index.column() == DateColumn)
            return m_locale.toString(lastModified(index), QLocale::ShortFormat);
        // A folder's size cell is left to the base class, so formattedDataSize() is applied to
        // files only.
        if (index.column() == SizeColumn && !isDir(index))
            return m_locale.formattedDataSize(size(index));
    }
    return QFileSystemModel::data(index, role);
}

} // namespace widgets
