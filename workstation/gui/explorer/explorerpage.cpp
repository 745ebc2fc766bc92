/*
 * Shows a folder browser: a path box over a folder tree on the left, a toolbar over the folder's
 * contents on the right, and the path below. The tree's current item is the page's record of where
 * it is. The path box, the up button, the folder dialog and folders opened on the right move that
 * item, and the tree's change signal then runs folderChanged(), which refills the contents, the
 * status line and the box. Code that changes folder should therefore move the tree and leave the
 * rest to that signal.
 */
#include "workstation/gui/explorer/explorerpage.h"

#include "platform/widgets/controls/hotspotsplitter.h"
#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {

// The left part's share of the width. It sets the split at the first showing and, as 28 to 72, the
// stretch factors that divide later changes of width.
constexpr double leftShare = 0.28;
using ViewStyle = FolderContentsView::ViewStyle;

struct ViewButton
{
    const char* name;
    const char16_t* caption;
    QStyle::StandardPixmap icon;
    ViewStyle style;
    QKeyCombination key;
};

// Row order matters: buildToolBar() appends one action per row to m_viewActions, and
// setViewStyle() pairs the two by position.
const ViewButton viewButtons[] = {
    {"BtnViewIcons", u"Значки", QStyle::SP_FileDialogContentsView, ViewStyle::Icons, Qt::CTRL | Qt::Key_1},
    {"BtnViewList", u"Список", QStyle::SP_FileDialogListView, ViewStyle::List, Qt::CTRL | Qt::Key_2},
    {"BtnViewDetails", u"Таблица", QStyle::SP_FileDialogDetailedView, ViewStyle::Details, Qt::CTRL | Qt::Key_3},
};

// A toolbar button whose hint is its caption; its key works wherever the focus is on the page,
// as toolbar buttons take no focus of their own.
QAction* addButton(QWidget* page, QToolBar* bar, const char* name, const QString& caption, QStyle::StandardPixmap icon,
                   QKeyCombination key)
{
    QAction* action = bar->addAction(bar->style()->standardIcon(icon), caption);
    action->setToolTip(caption);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut's context is the widgets that hold the action. The toolbar already does, but
    // that alone would cover only focus inside the bar; adding it to the page as well extends the
    // key to the tree, the box and the contents.
    page->addAction(action);
    QWidget* button = bar->widgetForAction(action);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(caption);
    button->setAccessibleDescription(QKeySequence(key).toString(QKeySequence::NativeText));
    return action;
}

} // namespace

// The child widgets start without a parent and get one when they are put into a layout, the
// splitter or the status bar; from then on Qt deletes them with the page.
ExplorerPage::ExplorerPage(QWidget* parent)
    : QWidget(parent), m_folders(new QFileSystemModel(this)), m_splitter(new widgets::HotSpotSplitter(Qt::Horizontal)),
      m_pathBox(new QComboBox), m_tree(new QTreeView), m_contents(new FolderContentsView), m_statusPath(new QLabel)
{
    setObjectName(u"TFmeShell"_s);
    setMinimumSize(500, 300);

    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setReadOnly(true);
    m_folders->setIconProvider(FolderContentsView::iconProvider());
    m_folders->setRootPath(QString());

    // Left: the path box over the folder tree.
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    m_pathBox->setObjectName(u"RzShellCombo1"_s);
    m_pathBox->setAccessibleName(u"Текущая папка"_s);
    m_pathBox->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list as a new entry.
    m_pathBox->setInsertPolicy(QComboBox::NoInsert);
    m_pathBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pathBox->setMinimumContentsLength(8);
    connect(m_pathBox, &QComboBox::activated, this, &ExplorerPage::pathBoxChosen);
    // Handles typed paths, while pathBoxChosen() handles picked entries. When selectFolder()
    // refuses the text, refilling puts the selected folder's path back in place of it.
    connect(m_pathBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!selectFolder(m_pathBox->currentText()))
            fillPathBox(selectedFolder());
    });
    m_tree->setObjectName(u"RzShellTree1"_s);
    m_tree->setAccessibleName(u"Папки"_s);
    m_tree->setModel(m_folders);
    m_tree->setHeaderHidden(true);
    // Column 0 holds the name; the model's other columns, such as size and date, are hidden in the
    // tree.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Must come after setModel(), which gives the tree a new selection model; a connection made
    // earlier would stay on the old one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &ExplorerPage::folderChanged);
    leftLayout->addWidget(m_pathBox);
    leftLayout->addWidget(m_tree, 1);

    // Right: the toolbar over the folder's contents.
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    buildToolBar(right, rightLayout);
    m_contents->setObjectName(u"RzShellList1"_s);
    // Opening a folder on the right moves the tree, and folderChanged() then loads that folder
    // back into this view.
    connect(m_contents, &FolderContentsView::folderActivated, this, &ExplorerPage::selectFolder);
    connect(m_contents, &FolderContentsView::fileActivated, this,
            [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    rightLayout->addWidget(m_contents, 1);

    m_splitter->setObjectName(u"RzSplitter1"_s);
    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    // The left part keeps its share as the page grows or shrinks.
    m_splitter->setStretchFactor(0, int(leftShare * 100));
    m_splitter->setStretchFactor(1, 100 - int(leftShare * 100));

    auto* statusBar = new QStatusBar;
    statusBar->setObjectName(u"RzStatusBar1"_s);
    statusBar->setSizeGripEnabled(false);
    m_statusPath->setObjectName(u"RzStatusPane1"_s);
    m_statusPath->setAccessibleName(u"Путь выбранной папки"_s);
    m_statusPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar->addWidget(m_statusPath, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(statusBar);

    // Kept last because it runs folderChanged() at once, which needs the connection, the status
    // label and the contents view in place. This gives the page its first fill.
    selectFolder(QDir::homePath());
}

// Needs m_contents to exist already, as the view button checked at the start is the one that
// matches its current style.
void ExplorerPage::buildToolBar(QWidget* parent, QVBoxLayout* layout)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(u"RzToolbar1"_s);
    bar->setAccessibleName(u"Панель обозревателя"_s);
    bar->setIconSize(QSize(20, 20));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    connect(addButton(this, bar, "BtnOpen", u"Открыть"_s, QStyle::SP_DialogOpenButton, Qt::CTRL | Qt::Key_O),
            &QAction::triggered, this, [this] { showFileDialog(widgets::FileDialogRequest::Kind::Open); });
    connect(addButton(this, bar, "BtnSave", u"Сохранить"_s, QStyle::SP_DialogSaveButton, Qt::CTRL | Qt::Key_S),
            &QAction::triggered, this, [this] { showFileDialog(widgets::FileDialogRequest::Kind::Save); });
    bar->addSeparator();
    connect(addButton(this, bar, "BtnUpOneLevel", u"На один уровень вверх"_s, QStyle::SP_FileDialogToParent,
                      Qt::ALT | Qt::Key_Up),
            &QAction::triggered, this, &ExplorerPage::upOneLevel);
    connect(addButton(this, bar, "BtnSelectFolder", u"Выбор папки"_s, QStyle::SP_DirOpenIcon,
                      Qt::CTRL | Qt::SHIFT | Qt::Key_O),
            &QAction::triggered, this, &ExplorerPage::chooseFolder);
    bar->addSeparator();

    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const ViewButton& button : viewButtons) {
        QAction* action =
            addButton(this, bar, button.name, QString::fromUtf16(button.caption), button.icon, button.key);
        action->setCheckable(true);
        action->setChecked(button.style == m_contents->viewStyle());
        group->addAction(action);
        m_viewActions << action;
        const ViewStyle style = button.style;
        // triggered comes from the user's click or key and not from setChecked(), so
        // setViewStyle() can set the check marks without calling itself again.
        connect(action, &QAction::triggered, this, [this, style] { setViewStyle(style); });
    }
    layout->addWidget(bar);
}

void ExplorerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The split waits for the first showing, when the page has been given its size. The flag keeps
    // later showings from undoing a width the user has dragged.
    if (!m_splitSet) {
        m_splitSet = true;
        m_splitter->setFirstShare(leftShare);
    }
}

QString ExplorerPage::selectedFolder() const
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid())
        return {};
    const QString path = m_folders->filePath(current);
    // Asks the disk again, as the model may still list a folder that has gone; the result is then
    // empty, as it is with no current item.
    return QFileInfo(path).isDir() ? path : QString();
}

// Takes a path with native or forward slashes and surrounding spaces; a relative one is resolved
// against the working directory. On false the tree has not moved, so a caller that shows the path
// must restore it itself.
bool ExplorerPage::selectFolder(const QString& path)
{
    const QFileInfo info(QDir::fromNativeSeparators(path.trimmed()));
    if (path.trimmed().isEmpty() || !info.isDir())
        return false;
    const QModelIndex index = m_folders->index(info.absoluteFilePath());
    if (!index.isValid())
        return false;
    // Opens the ancestors from the nearest upwards so that the item can be seen: for
    // /srv/data/logs these are /srv/data, /srv and /.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

void ExplorerPage::upOneLevel()
{
    // A top-level item has an invalid parent, so the command does nothing there.
    const QModelIndex parent = m_tree->currentIndex().parent();
    if (parent.isValid())
        m_tree->setCurrentIndex(parent);
}

void ExplorerPage::chooseFolder()
{
    widgets::FileDialogRequest request;
    request.kind = widgets::FileDialogRequest::Kind::Directory;
    request.caption = u"Выбор папки"_s;
    request.directory = selectedFolder();
    request.showHidden = true;
    const QString chosen = widgets::FileDialogService::instance().choose(this, request);
    // An empty answer means nothing was chosen, and the page stays where it is.
    if (!chosen.isEmpty())
        selectFolder(chosen);
}

void ExplorerPage::setViewStyle(FolderContentsView::ViewStyle style)
{
    m_contents->setViewStyle(style);
    // Marks follow the style rather than the click, so a call that does not come from a button
    // also leaves the right one checked. buildToolBar() must have run, as the loop indexes
    // m_viewActions by row.
    for (std::size_t i = 0; i < std::size(viewButtons); ++i)
        m_viewActions[qsizetype(i)]->setChecked(viewButtons[i].style == style);
}

// The selection model has already stored the new item when it signals, so selectedFolder() sees
// the new folder. The status line and the box get that checked path, empty if the folder has gone,
// while the contents view gets the model's path as it stands.
void ExplorerPage::folderChanged(const QModelIndex& current)
{
    const QString folder = selectedFolder();
    m_statusPath->setText(QDir::toNativeSeparators(folder));
    m_contents->setFolder(current.isValid() ? m_folders->filePath(current) : QString());
    fillPathBox(folder);
}

// The box lists the way down to the folder, then the home folder and the mounted volumes.
void ExplorerPage::fillPathBox(const QString& folder)
{
    // Keeps the box from announcing index and text changes while its entries are cleared and added
    // again.
    QSignalBlocker blocker(m_pathBox);
    m_pathBox->clear();
    QAbstractFileIconProvider& icons = *FolderContentsView::iconProvider();
    QStringList chain;
    // The condition only skips an empty folder; the loop ends when cdUp() fails, as it does at the
    // root. Prepending puts the root first: /srv/data gives /, /srv, /srv/data.
    for (QDir dir(folder); !folder.isEmpty();) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    for (const QString& path : std::as_const(chain))
        m_pathBox->addItem(icons.icon(QFileInfo(path)), QDir::toNativeSeparators(path), path);
    QStringList places{QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        static const QStringList systemFolders{u"/proc"_s, u"/sys"_s, u"/run"_s, u"/dev"_s};
        const QString root = volume.rootPath();
        const bool system = std::any_of(systemFolders.begin(), systemFolders.end(),
                                        [&root](const QString& prefix) { return root.startsWith(prefix); });
        // Skips volumes that are not ready and those mounted under the system folders above, such
        // as /sys/fs/cgroup.
        if (volume.isValid() && volume.isReady() && !system)
            places << root;
    }
    // The home folder may itself be a mounted volume. The first copy is kept, so it stays ahead of
    // the volumes.
    places.removeDuplicates();
    m_pathBox->insertSeparator(m_pathBox->count());
    for (const QString& path : std::as_const(places))
        m_pathBox->addItem(icons.icon(QFileInfo(path)), QDir::toNativeSeparators(path), path);
    // Selects the folder itself, the last entry of the chain: three entries give index 2. An empty
    // chain gives -1, which leaves the box with no current entry.
    m_pathBox->setCurrentIndex(int(chain.size()) - 1);
    m_pathBox->setToolTip(QDir::toNativeSeparators(folder));
}

void ExplorerPage::pathBoxChosen(int index)
{
    // The item data holds the path with forward slashes, whereas the visible text uses native
    // ones. If the entry has no path or its folder can no longer be selected, the box returns to
    // the current folder.
    const QString path = m_pathBox->itemData(index).toString();
    if (path.isEmpty() || !selectFolder(path))
        fillPathBox(selectedFolder());
}

void ExplorerPage::showFileDialog(widgets::FileDialogRequest::Kind kind)
{
    widgets::FileDialogRequest request;
    request.kind = kind;
    // One request serves both toolbar buttons; kind decides the dialog's mode and, through this
    // flag, its caption.
    const bool open = request.kind == widgets::FileDialogRequest::Kind::Open;
    request.caption = open ? u"Открыть"_s : u"Сохранить"_s;
    request.directory = selectedFolder();
    request.nameFilters = {u"Все файлы (*)"_s};
    // The name picked is not used: the dialogs are there to look through and manage files.
    widgets::FileDialogService::instance().choose(this, request);
}

} // namespace orvanta::gui
