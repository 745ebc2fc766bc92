/*
 * Drives an ExplorerPage through its own widgets, found by object name, and checks that the folder
 * selected in the tree decides the contents view, the path box and the status text. A small folder
 * tree is made once, before the first test, and no test changes it, so its entry count and file
 * size can be compared exactly. Each test builds its own page. A recording dialog service is
 * installed around each test, so the dialog buttons get prepared answers and leave their requests
 * to be checked.
 */
#include "platform/widgets/controls/hotspotsplitter.h"
#include "platform/widgets/shell/filedialogservice.h"
#include "platform/widgets/shell/messageservice.h"
#include "workstation/gui/explorer/explorerpage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace orvanta;

using namespace Qt::Literals::StringLiterals;
using gui::ExplorerPage;
using Kind = widgets::FileDialogRequest::Kind;

class TestExplorerPage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // folderB lies directly inside folderA, and folderA directly inside dir: the tests step one
    // level up or down between the three.
    QString folderA, folderB;
    // Borrowed: init() hands the owning pointer to FileDialogService, so this one is good only
    // until cleanup() replaces the service.
    widgets::RecordingFileDialogService* recorder = nullptr;

    static QToolButton* button(ExplorerPage& page, const QString& name)
    {
        auto* found = page.findChild<QToolButton*>(name);
        if (!found)
            qWarning("no button %s", qPrintable(name));
        return found;
    }
    static QString status(ExplorerPage& page) { return page.findChild<QLabel*>(u"RzStatusPane1"_s)->text(); }
    static QTreeView* tree(ExplorerPage& page) { return page.findChild<QTreeView*>(u"RzShellTree1"_s); }
    static gui::FolderContentsView* contents(ExplorerPage& page)
    {
        return page.findChild<gui::FolderContentsView*>(u"RzShellList1"_s);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        folderA = dir.filePath(u"Отчеты"_s);
        folderB = folderA + u"/Архив"_s;
        QVERIFY(QDir().mkpath(folderB));
        // Opened for writing and closed again by the destructor, the file stays empty.
        // treeDecidesWhatTheOthersShow() counts on that size of 0 and on folderA holding exactly
        // two entries, this file and folderB.
        QFile file(folderA + u"/реестр.xlsx"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void init()
    {
        // The local hides the member of the same name, hence this-> below. The raw pointer has to
        // be taken before the move, which leaves the local empty.
        auto recorder = std::make_unique<widgets::RecordingFileDialogService>();
        this->recorder = recorder.get();
        widgets::FileDialogService::install(std::move(recorder));
    }

    void cleanup() { widgets::FileDialogService::install(nullptr); }

    void toolbarAndViewGroup()
    {
        ExplorerPage page;
        QCOMPARE(page.objectName(), u"TFmeShell"_s);
        QCOMPARE(page.minimumSize(), QSize(500, 300));

        const QStringList names{u"BtnOpen"_s,      u"BtnSave"_s,     u"BtnUpOneLevel"_s, u"BtnSelectFolder"_s,
                                u"BtnViewIcons"_s, u"BtnViewList"_s, u"BtnViewDetails"_s};
        const QStringList captions{u"Открыть"_s,     u"Сохранить"_s, u"На один уровень вверх"_s,
                                   u"Выбор папки"_s, u"Значки"_s,    u"Список"_s,
                                   u"Таблица"_s};
        auto* bar = page.findChild<QToolBar*>();
        QStringList inOrder;
        for (QAction* action : bar->actions())
            inOrder << (action->isSeparator() ? u"|"_s : bar->widgetForAction(action)->objectName());
        // Separators stand in the string as "|", so one comparison covers both the order of the
        // buttons and their grouping.
        QCOMPARE(inOrder.join(u' '),
                 u"BtnOpen BtnSave | BtnUpOneLevel BtnSelectFolder | BtnViewIcons BtnViewList BtnViewDetails"_s);
        for (qsizetype i = 0; i < names.size(); ++i) {
            QToolButton* b = button(page, names[i]);
            QCOMPARE(b->toolTip(), captions[i]);
            QCOMPARE(b->accessibleName(), captions[i]);
        }

        // Exactly one view button is down, and it decides how the contents are shown.
        auto down = [&page] {
            // Lists every checked button instead of the first one found, so two buttons down at
            // once, or none, fail the comparison as well.
            QStringList result;
            for (const auto& name : {u"BtnViewIcons"_s, u"BtnViewList"_s, u"BtnViewDetails"_s})
                if (button(page, name)->isChecked())
                    result << name;
            return result;
        };
        QCOMPARE(down(), QStringList{u"BtnViewIcons"_s});
        auto* list = page.findChild<QListView*>(u"folderItems"_s);
        QCOMPARE(list->viewMode(), QListView::IconMode);
        QCOMPARE(list->resizeMode(), QListView::Adjust);
        button(page, u"BtnViewDetails"_s)->click();
        QCOMPARE(down(), QStringList{u"BtnViewDetails"_s});
        QCOMPARE(contents(page)->currentView()->objectName(), u"folderDetails"_s);
        button(page, u"BtnViewList"_s)->click();
        // The second click lands on a button that is already down and must leave it down.
        button(page, u"BtnViewList"_s)->click();
        QCOMPARE(down(), QStringList{u"BtnViewList"_s});
        QCOMPARE(contents(page)->currentView(), list);
        QCOMPARE(list->viewMode(), QListView::ListMode);
    }

    void splitterAtItsShareAndHotSpot()
    {
        ExplorerPage page;
        page.resize(1000, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* splitter = page.findChild<widgets::HotSpotSplitter*>(u"RzSplitter1"_s);
        const QList<int> sizes = splitter->sizes();
        // sizes() leaves the handle out, so the share is taken of the two parts together. With 990
        // pixels to divide, 990 * 28 / 100 gives 277 in integers, and a left part of 276 to 278
        // passes.
        QVERIFY2(qAbs(sizes[0] - (sizes[0] + sizes[1]) * 28 / 100) <= 1, qPrintable(QString::number(sizes[0])));
        page.resize(1500, 600);
        QTRY_VERIFY(qAbs(splitter->sizes()[0] - (splitter->sizes()[0] + splitter->sizes()[1]) * 28 / 100) <= 2);
        page.resize(1000, 600);
        QTRY_COMPARE(splitter->sizes(), sizes);
        // The path box always spans the left part.
        auto* box = page.findChild<QComboBox*>(u"RzShellCombo1"_s);
        QCOMPARE(box->width(), tree(page)->width());

        // A click on the handle's hot spot folds the left part away, a second brings it back.
        QSplitterHandle* handle = splitter->handle(1);
        QTest::mouseClick(handle, Qt::LeftButton, {}, handle->rect().center());
        QVERIFY(splitter->isFirstCollapsed());
        QCOMPARE(splitter->sizes()[0], 0);
        QTest::mouseClick(handle, Qt::LeftButton, {}, handle->rect().center());
        // Unfolding has to give back the exact sizes from before the fold.
        QCOMPARE(splitter->sizes(), sizes);
        // Away from the hot spot the handle only drags.
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(handle->width() / 2, 2));
        QCOMPARE(splitter->sizes(), sizes);
    }

    void treeDecidesWhatTheOthersShow()
    {
        ExplorerPage page;
        auto* box = page.findChild<QComboBox*>(u"RzShellCombo1"_s);
        QCOMPARE(page.selectedFolder(), QDir::homePath());

        QVERIFY(page.selectFolder(folderA));
        QCOMPARE(page.selectedFolder(), folderA);
        QCOMPARE(status(page), QDir::toNativeSeparators(folderA));
        QCOMPARE(contents(page)->folder(), folderA);
        QCOMPARE(box->currentText(), QDir::toNativeSeparators(folderA));
        QCOMPARE(box->itemData(box->currentIndex() - 1).toString(), dir.path()); // the way down to it

        // The contents list what is in the folder; opening a folder there moves the tree.
        QFileSystemModel* model = contents(page)->model();
        const QModelIndex root = model->index(folderA);
        // QFileSystemModel reads folders in a thread of its own, so the count is waited for.
        QTRY_COMPARE(model->rowCount(root), 2);
        // Dates and sizes in Russian, whatever the system's language.
        const QLocale russian(QLocale::Russian);
        const QModelIndex file = model->index(folderA + u"/реестр.xlsx"_s);
        // In QFileSystemModel column 3 is the modification date and column 1 the size.
        QCOMPARE(model->index(file.row(), 3, root).data().toString(),
                 russian.toString(model->lastModified(file), QLocale::ShortFormat));
        QCOMPARE(model->index(file.row(), 1, root).data().toString(), russian.formattedDataSize(0));
        // Emitting the signal by hand stands in for a double click or Enter on the folder, whose
        // exact trigger differs between platforms.
        emit contents(page)->currentView()->activated(model->index(folderB));
        QCOMPARE(page.selectedFolder(), folderB);

        // Choosing a folder in the path box moves the tree too.
        const int parentItem = box->findData(dir.path());
        QVERIFY(parentItem >= 0);
        box->setCurrentIndex(parentItem);
        // setCurrentIndex() from code does not emit activated(), which QComboBox sends only for a
        // user's choice, so it is sent here.
        emit box->activated(parentItem);
        QCOMPARE(page.selectedFolder(), dir.path());
        QCOMPARE(status(page), QDir::toNativeSeparators(dir.path()));

        // Nothing in the file system selected: no path.
        tree(page)->setCurrentIndex(QModelIndex());
        QCOMPARE(status(page), QString());
        // A path that exists but is a file is refused with false.
        QVERIFY(!page.selectFolder(folderA + u"/реестр.xlsx"_s));
    }

    void upOneLevelStopsAtTheTop()
    {
        ExplorerPage page;
        page.selectFolder(folderB);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        tree(page)->setFocus();
        QTest::keyClick(tree(page), Qt::Key_Up, Qt::AltModifier); // the button's key, from anywhere on the page
        QCOMPARE(page.selectedFolder(), folderA);
        QVERIFY(page.selectFolder(QDir::rootPath()));
        button(page, u"BtnUpOneLevel"_s)->click();
        // rootPath() has no parent to move to, so the click must leave selection and status as
        // they were, not empty them.
        QCOMPARE(page.selectedFolder(), QDir::rootPath());
        QCOMPARE(status(page), QDir::toNativeSeparators(QDir::rootPath()));
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("kind");
        // The last two columns hold keys that dialogs() looks up in its table of paths, not paths
        // themselves.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("folder chosen") << u"BtnSelectFolder"_s << int(Kind::Directory) << u"B"_s << u"B"_s;
        QTest::newRow("folder dialog cancelled") << u"BtnSelectFolder"_s << int(Kind::Directory) << QString() << u"A"_s;
        QTest::newRow("open: name not used") << u"BtnOpen"_s << int(Kind::Open) << u"file"_s << u"A"_s;
        QTest::newRow("save: name not used") << u"BtnSave"_s << int(Kind::Save) << u"file"_s << u"A"_s;
    }

    void dialogs()
    {
        QFETCH(QString, buttonName);
        QFETCH(int, kind);
        QFETCH(QString, answer);
        QFETCH(QString, selectedAfter);
        const QHash<QString, QString> paths{
            {u"A"_s, folderA}, {u"B"_s, folderB}, {u"file"_s, folderA + u"/реестр.xlsx"_s}};
        ExplorerPage page;
        page.selectFolder(folderA);
        // The empty answer of the cancelled row is not in the table, and value() then returns an
        // empty string, which the page has to take as a cancelled dialog.
        recorder->answers = {paths.value(answer)};
        button(page, buttonName)->click();
        QCOMPARE(recorder->requests.size(), std::size_t(1));
        const widgets::FileDialogRequest& request = recorder->requests[0];
        QCOMPARE(int(request.kind), kind);
        QCOMPARE(request.directory, folderA);
        // Only the folder dialog is asked to show hidden entries.
        QCOMPARE(request.showHidden, request.kind == Kind::Directory);
        // For open and save the answer names a file in folderA, yet the selection must stay where
        // it was.
        QCOMPARE(page.selectedFolder(), paths.value(selectedAfter));
    }
};

QTEST_MAIN(TestExplorerPage)
#include "tst_explorerpage.moc"
