/*
 * Works frame components through mouse, keyboard and direct calls, with separate objects for each
 * case. Placement is checked by way of ini files in a temporary directory, both written by the
 * class and damaged on purpose. The lookup box reads a working copy fed by an in-memory provider,
 * and its modal list is answered by callbacks queued before it opens. The remaining cases look at
 * widths, visibility and order of actions right after each step.
 */
#include "tests/widgets/memoryprovider.h"

#include "platform/dataset/workingcopy.h"
#include "platform/widgets/controls/groupbar.h"
#include "platform/widgets/controls/sizepanel.h"
#include "platform/widgets/controls/statuspanes.h"
#include "platform/widgets/dialogs/lookupdialogbox.h"
#include "platform/widgets/dialogs/toolbarcustomizedialog.h"
#include "platform/widgets/shell/windowplacement.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// The components of a program's window frame: placement, side panels, lookup box with its list
// dialog, toolbar customisation, status panes.
class FrameWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void placementRoundTrip()
    {
        QTemporaryDir dir;
        const widgets::WindowPlacement placement(dir.filePath(u"p.ini"_s), u"frmMainFormState"_s);
        widgets::WindowPlacement::Placement none;
        // A false result is the normal answer on a first start, not an error.
        QVERIFY(!placement.read(none)); // no file yet
        QVERIFY(placement.write({false, QRect(10, 20, 640, 480)}));
        widgets::WindowPlacement::Placement read;
        QVERIFY(placement.read(read));
        QVERIFY(!read.maximized);
        QCOMPARE(read.normal, QRect(10, 20, 640, 480));
        QSettings ini(dir.filePath(u"p.ini"_s), QSettings::IniFormat);
        // The far edges are stored as position plus size: 10 + 640 = 650 and 20 + 480 = 500.
        // QRect::right() would give 649, so a reader using it would lose a pixel.
        QCOMPARE(ini.value(u"frmMainFormState/Right"_s).toInt(), 650);
        QCOMPARE(ini.value(u"frmMainFormState/Bottom"_s).toInt(), 500);
    }

    void damagedPlacementReadsAsNone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("keptAside"); // damaged beyond a wrong value: not written back
        // A sound entry 590 wide and 490 high. The rows below spoil one aspect of it or append
        // junk to it.
        const QByteArray good = "[frmMainFormState]\nMaximized=0\nLeft=10\nTop=10\nRight=600\nBottom=500\nSaved=1\n";
        // The explicit length of 10 takes the nine bytes written here and the terminating zero as
        // well.
        QTest::newRow("garbage bytes") << QByteArray("\x01\x02[[[=\xff\xfe\n", 10) << true;
        QByteArray junk(217 * 1024, '\0');
        // The pattern is the same on every run and repeats after 251 bytes, passing through all
        // values from 0 to 250, zero bytes included.
        for (qsizetype i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919) % 251);
        QTest::newRow("a good entry, then binary junk") << good + junk << true;
        // The junk is printable and follows a complete entry, so finding valid keys is not enough
        // for read; the 250000 extra bytes have to count against the file.
        QTest::newRow("pages of text junk") << good + QByteArray("Junk=").repeated(50000) << true;
        // From here on the text is still well-formed ini and only a value is wrong or absent, so
        // no copy is put aside.
        QTest::newRow("never saved") << QByteArray(good).replace("Saved=1", "Saved=0") << false;
        QTest::newRow("not a number") << QByteArray(good).replace("Left=10", "Left=abc") << false;
        QTest::newRow("key missing") << QByteArray(good).replace("Top=10\n", "") << false;
        // Right lies left of Left, 5 against 10, which would make the width negative.
        QTest::newRow("inside out") << QByteArray(good).replace("Right=600", "Right=5") << false;
        // Both edges move, so the rectangle stays valid at 600 wide and its position alone is the
        // reason for refusal.
        QTest::newRow("off every screen")
            << QByteArray(good).replace("Left=10", "Left=90000").replace("Right=600", "Right=90600") << false;
        QTest::newRow("odd maximised flag") << QByteArray(good).replace("Maximized=0", "Maximized=2") << false;
    }
    void damagedPlacementReadsAsNone()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, keptAside);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"p.ini"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const widgets::WindowPlacement placement(file.fileName(), u"frmMainFormState"_s);
        widgets::WindowPlacement::Placement read;
        QVERIFY(!placement.read(read));
        QWidget window;
        // Without a usable entry the window falls back to maximised. It is never shown here, so
        // the state flag is what gets checked.
        placement.restore(&window);
        QVERIFY(window.isMaximized() || window.windowState().testFlag(Qt::WindowMaximized));
        // Saving writes a sound entry over it; a damaged file is kept aside, not written back.
        QVERIFY(placement.save(&window));
        QVERIFY(placement.read(read));
        const QStringList aside = QDir(dir.path()).entryList({u"p.ini.damaged-*"_s}, QDir::Files);
        QCOMPARE(aside.size(), keptAside ? 1 : 0);
        if (keptAside) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            // One entry takes well under 200 bytes, so this limit shows that none of the appended
            // junk was carried over into the new file.
            QVERIFY2(file.size() < 200, file.readAll().constData());
            QFile kept(dir.filePath(aside.value(0)));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The copy put aside has to match the damaged file byte for byte.
            QCOMPARE(kept.readAll(), content);
        }
    }

    void sizePanelOpensFromItsHotSpot()
    {
        widgets::SizePanel panel(widgets::SizePanel::Side::Left, 154);
        auto* content = new QWidget;
        panel.setContent(content);
        panel.show();
        QVERIFY(!panel.isOpen());
        QVERIFY(!content->isVisible());
        // A closed panel keeps a narrow strip, since its hot spot must stay reachable for opening
        // it again.
        QVERIFY(panel.width() < 20);
        QVERIFY(!panel.hotSpot()->accessibleName().isEmpty());
        QTest::mouseClick(panel.hotSpot(), Qt::LeftButton);
        QVERIFY(panel.isOpen());
        QCOMPARE(panel.width(), 154);
        QVERIFY(content->isVisible());
        QTest::keyClick(panel.hotSpot(), Qt::Key_Space); // from the keyboard too
        QVERIFY(!panel.isOpen());
    }

    // A group bar's entries are read whole: the panel opens wider than asked when its captions
    // need it, and no narrower than asked when they do not.
    void groupBarCaptionsReadWhole()
    {
        widgets::SizePanel panel(widgets::SizePanel::Side::Left, 154);
        auto* bar = new widgets::GroupBar;
        bar->addGroup(u"grpMenu"_s, u"МЕНЮ"_s);
        // The actions live on the stack with the bar as parent. They are destroyed before the
        // panel, and a QObject leaves its parent's child list on destruction, so a bar deleted
        // later does not delete them a second time.
        QAction short_(u"Отчеты"_s, bar);
        QAction long_(u"Параметры приборов"_s, bar);
        bar->addEntry(&short_);
        bar->addEntry(&long_);
        bar->addGroup(u"grpTools"_s, u"ИНСТРУМЕНТЫ"_s);
        QAction tools(u"Панели инструментов"_s, bar);
        bar->addEntry(&tools);
        bar->finish();
        panel.setContent(bar);
        panel.show();
        panel.setOpen(true);
        // Entry widths are settled once the panel is on screen and laid out; measured earlier they
        // could be meaningless.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto entries = bar->findChildren<QToolButton*>();
        QCOMPARE(entries.size(), 3);
        for (const QToolButton* entry : entries)
            QVERIFY2(entry->width() >= entry->sizeHint().width(), qPrintable(entry->text()));
        QVERIFY(panel.width() >= 154);

        bar->setFont(QFont(bar->font().family(), 6)); // captions that fit
        // Closing and opening again lets the panel fit itself to the smaller captions: it comes
        // back to 154, the width asked for, and no lower.
        panel.setOpen(false);
        panel.setOpen(true);
        QCOMPARE(panel.width(), 154);
    }

    void lookupBoxChoosesTheCurrentRow()
    {
        // Declaration order matters: the box goes first on destruction, then the copy, then the
        // provider, so neither pointer outlives its target.
        MemoryProvider provider;
        provider.packet = samplePacket(3);
        dataset::WorkingCopy copy;
        copy.setProvider(&provider);
        copy.open();
        widgets::LookupDialogBox box;
        box.setSource(&copy, u"Имя"_s);
        box.setListDialog({u"Выбор"_s, u"Имя"_s, 50, 209});
        QSignalSpy changed(&box, &widgets::LookupDialogBox::changed);
        QVERIFY(box.isEmpty()); // empty although the copy has a current row

        // Cancel leaves everything as it was; OK takes the row chosen in the list.
        QTimer::singleShot(0, this, [] {
            // openList blocks while its dialog is up, so the answer has to be queued beforehand;
            // the zero timer fires inside the dialog's event loop. Without it the test would hang.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), u"Выбор"_s);
            dialog->reject();
        });
        QVERIFY(!box.openList());
        QVERIFY(box.isEmpty());
        QTimer::singleShot(0, this, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Rows of the list stand for rows of the copy, counted from 0: selecting row 2 takes
            // the third record, Запись 2.
            dialog->findChild<QTableWidget*>()->selectRow(2);
            dialog->accept();
        });
        QVERIFY(box.openList());
        QCOMPARE(box.text(), u"Запись 2"_s);
        QCOMPARE(copy.currentRow(), 2);
        // The spy has been listening since before the cancelled list, so a count of 1 also proves
        // that cancelling emitted nothing.
        QCOMPARE(changed.count(), 1);
        box.choose(2); // the same entry again is no change
        QCOMPARE(changed.count(), 1);
        box.clear();
        QCOMPARE(changed.count(), 2);
        // Typing neither edits the box nor opens the list.
        QTest::keyClicks(&box, u"abc"_s);
        QVERIFY(box.isEmpty());
    }

    void toolbarCustomisation()
    {
        QMainWindow window;
        QToolBar* toolbar = window.addToolBar(u"Панель"_s);
        QAction* first = toolbar->addAction(u"Первая"_s);
        QAction* second = toolbar->addAction(u"Вторая"_s);
        window.show();
        // The texts are matched by position, so their order has to follow the members of the
        // struct they fill.
        widgets::ToolbarCustomizeDialog dialog(
            {toolbar},
            {u"Конфигурация панелей инструментов"_s, u"Вкл.\\Выкл. панель инструментов"_s, u"Закрыть"_s, u"Вверх"_s,
             u"Вниз"_s, u"Конфигурация кнопок"_s, u"Убрать текст"_s, u"Текст с низу"_s, u"Текст справа"_s},
            &window);
        QCOMPARE(dialog.windowTitle(), u"Конфигурация панелей инструментов"_s);
        auto* toolbars = dialog.findChild<QListWidget*>(u"toolbarList"_s);
        QCOMPARE(toolbars->toolTip(), u"Вкл.\\Выкл. панель инструментов"_s);
        // Ticking acts on the toolbar at once; the dialog is neither shown nor accepted in this
        // case.
        toolbars->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(!toolbar->isVisibleTo(&window));
        toolbars->item(0)->setCheckState(Qt::Checked);
        QVERIFY(toolbar->isVisibleTo(&window));

        auto* buttons = dialog.findChild<QListWidget*>(u"buttonList"_s);
        buttons->setCurrentRow(1);
        QTest::mouseClick(dialog.findChild<QPushButton*>(u"upButton"_s), Qt::LeftButton);
        QCOMPARE(toolbar->actions(), (QList<QAction*>{second, first}));
        // The list has followed the move, so row 1 now stands for the first action. Before the
        // move it was the second.
        buttons->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(!first->isVisible());
        dialog.findChild<QRadioButton*>(u"noText"_s)->click();
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        dialog.findChild<QRadioButton*>(u"textRight"_s)->click();
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }

    void clockShowsTheLongDateForSixDs()
    {
        // Six d's are no QLocale date pattern, so displayText has to treat them as the long date
        // itself. The expected text is taken from QLocale because its wording belongs to the
        // locale data, while an ordinary pattern such as hh:mm gives a fixed 10:00.
        const QDateTime moment(QDate(2026, 12, 21), QTime(10, 0));
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        QCOMPARE(widgets::ClockPane::displayText(moment, u"dddddd"_s, russian),
                 russian.toString(moment.date(), QLocale::LongFormat));
        QCOMPARE(widgets::ClockPane::displayText(moment, u"hh:mm"_s, russian), u"10:00"_s);
    }
};

QTEST_MAIN(FrameWidgetsTest)
#include "tst_framewidgets.moc"
