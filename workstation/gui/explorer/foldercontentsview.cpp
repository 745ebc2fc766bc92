#include "workstation/gui/explorer/private/foldercontentsview.h"

#include "platform/widgets/controls/localefilesystemmodel.h"

#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QStackedLayout>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

FolderContentsView::FolderContentsView(QWidget* parent)
    : QWidget(parent)
      // The program speaks Russian on any system.
      ,
      m_model(new widgets::LocaleFileSystemModel(QLocale(QLocale::Russian), this)), m_listView(new QListView),
      m_detailsView(new QTreeView), m_stack(new QStackedLayout(this))
{
    m_model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
    m_model->setReadOnly(true);
    m_model->setIconProvider(iconProvider());

    m_listView->setObjectName(u"folderItems"_s);
    m_detailsView->setObjectName(u"folderDetails"_s);
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{m_listView, m_detailsView}) {
        view->setModel(m_model);
        view->setAccessibleName(u"Содержимое папки"_s);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(view, &QAbstractItemView::activated, this, &FolderContentsView::activate);
        m_stack->addWidget(view);
    }
    m_listView->setUniformItemSizes(true);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setMovement(QListView::Static);
    m_listView->setWrapping(true);
    m_detailsView->setRootIsDecorated(false);
    m_detailsView->setItemsExpandable(false);
    m_detailsView->setSortingEnabled(true);
    m_detailsView->sortByColumn(0, Qt::AscendingOrder);
    m_detailsView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_detailsView->header()->setStretchLastSection(false);

    setViewStyle(ViewStyle::Icons);
}

void FolderContentsView::setFolder(const QString& path)
{
    m_folder = path;
    // Both views use this model, so the one index it returns serves as the root of each.
    const QModelIndex root = m_model->setRootPath(path);
    m_listView->setRootIndex(root);
    m_detailsView->setRootIndex(root);
}

void FolderContentsView::setViewStyle(ViewStyle style)
{
    m_style = style;
    if (style == ViewStyle::Details) {
        m_stack->setCurrentWidget(m_detailsView);
        return;
    }
    const bool icons = style == ViewStyle::Icons;
    m_listView->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    // Arranged by themselves: icons in rows across, names in columns down.
    m_listView->setFlow(icons ? QListView::LeftToRight : QListView::TopToBottom);
    m_listView->setWrapping(true);
    m_listView->setIconSize(icons ? QSize(32, 32) : QSize(16, 16));
    // Icons sit in fixed 96 by 72 cells with room for a wrapped name; an empty size turns the grid
    // off, so names take their own width with a spacing of 2.
    m_listView->setGridSize(icons ? QSize(96, 72) : QSize());
    m_listView->setSpacing(icons ? 0 : 2);
    m_listView->setWordWrap(icons);
    m_stack->setCurrentWidget(m_listView);
}

QAbstractFileIconProvider* FolderContentsView::iconProvider()
{
    // Never destroyed: it must outlive every model using it, and its icons the application.
    static QFileIconProvider* const provider = new QFileIconProvider;
    return provider;
}

QAbstractItemView* FolderContentsView::currentView() const
{
    // The stack holds just the two item views, so the cast succeeds for whichever is in front.
    return qobject_cast<QAbstractItemView*>(m_stack->currentWidget());
}

void FolderContentsView::activate(const QModelIndex& index)
{
    const QString path = m_model->filePath(index);
    if (m_model->isDir(index))
        emit folderActivated(path);
    else
        emit fileActivated(path);
}

} // namespace orvanta::gui
