#pragma once

#include <QWidget>

class QAbstractFileIconProvider;
class QAbstractItemView;
class QFileSystemModel;
class QListView;
class QModelIndex;
class QStackedLayout;
class QTreeView;

namespace orvanta::gui {

// The contents of one folder as icons, a list of names or a table of details.
class FolderContentsView : public QWidget
{
    Q_OBJECT
public:
    enum class ViewStyle
    {
        Icons,
        List,
        Details
    };

    explicit FolderContentsView(QWidget* parent = nullptr);

    void setFolder(const QString& path);
    QString folder() const { return m_folder; }
    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const { return m_style; }
    QAbstractItemView* currentView() const;
    QFileSystemModel* model() const { return m_model; }

    // Icons of files and folders from the style where the desktop offers no icon theme.
    static QAbstractFileIconProvider* iconProvider();

signals:
    // Enter or a double click on an entry.
    void folderActivated(const QString& path);
    void fileActivated(const QString& path);

private:
    void activate(const QModelIndex& index);

    QFileSystemModel* m_model;
    QListView* m_listView;
    QTreeView* m_detailsView;
    QStackedLayout* m_stack;
    QString m_folder;
    ViewStyle m_style = ViewStyle::Icons;
};

} // namespace orvanta::gui
