#pragma once

#include <QFileSystemModel>
#include <QLocale>

namespace widgets {

// The file system as QFileSystemModel shows it, with the dates and sizes written in the given
// locale's language instead of the system's.
class LocaleFileSystemModel : public QFileSystemModel
{
    Q_OBJECT
public:
    explicit LocaleFileSystemModel(const QLocale& locale, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QLocale m_locale;
};

} // namespace widgets
