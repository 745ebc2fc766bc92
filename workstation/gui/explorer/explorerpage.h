#pragma once

#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/explorer/private/foldercontentsview.h"

#include <QWidget>

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QModelIndex;
class QTreeView;
class QVBoxLayout;

namespace widgets {
class HotSpotSplitter;
}

namespace orvanta::gui {

// The "Обозреватель" page: the folders of the computer as a tree with the current folder's
// path above it, the selected folder's contents beside it, and its path below. The tree's
// selection decides what the path box, the contents and the status bar show.
class ExplorerPage : public QWidget
{
    Q_OBJECT
public:
    explicit ExplorerPage(QWidget* parent = nullptr);

    // The file-system path of the folder selected in the tree; empty when none is.
    QString selectedFolder() const;
    // Selects the folder at path in the tree; false when it is not a folder.
    bool selectFolder(const QString& path);
    void upOneLevel();
    void chooseFolder();
    void setViewStyle(FolderContentsView::ViewStyle style);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar(QWidget* parent, QVBoxLayout* layout);
    void folderChanged(const QModelIndex& current);
    void fillPathBox(const QString& folder);
    void pathBoxChosen(int index);
    void showFileDialog(widgets::FileDialogRequest::Kind kind);

    QFileSystemModel* m_folders;
    widgets::HotSpotSplitter* m_splitter;
    QComboBox* m_pathBox;
    QTreeView* m_tree;
    FolderContentsView* m_contents;
    QLabel* m_statusPath;
    QList<QAction*> m_viewActions;
    bool m_splitSet = false;
};

} // namespace orvanta::gui
