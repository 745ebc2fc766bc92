/*
 * Checks that ProgramStyle paints the same pixels as Qt's Fusion style. The drawing tests make a
 * plain Fusion style and a ProgramStyle over a Fusion style of its own, set up the same widget or
 * style option for both, draw each into an image and compare the images. Because ProgramStyle
 * keeps grooves and text layouts from one drawing to the next, some tests draw twice, or change
 * the state, palette or scale after a first drawing, to show that nothing stale is used. Setting a
 * style on a widget does not hand over ownership, so the styles are declared before the widgets
 * that use them and outlive them.
 */
#include "platform/widgets/shell/programstyle.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using widgets::ProgramStyle;

namespace {

// One scroll bar to compare. The members with defaults come last, so a row of the table names only
// what differs from an enabled, left-to-right bar at value 0.
struct Bar
{
    const char* name;
    Qt::Orientation orientation;
    QSize size;
    QPoint at; // where in the window it is drawn
    int value = 0;
    bool enabled = true;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// The widget drawn at a point of a white image a little larger.
QImage render(QWidget& widget, QPoint at)
{
    // The image covers the offset, the widget and 5 pixels more. A bar of 14 by 727 drawn at
    // (1382, 2) gets an image of 1401 by 734, so paint that lands outside the widget shows up in
    // the comparison too.
    QImage image(widget.size() + QSize(at.x(), at.y()) + QSize(5, 5), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Without the fill two equal drawings could differ in the
    // pixels that nothing painted.
    image.fill(Qt::white);
    // The offset moves the painter's origin, so a kept picture must be put down at the right place
    // and not at the image's corner.
    widget.render(&image, at);
    return image;
}

// Gives both bars of a pair the same settings, so that the style is the only difference between
// them. The range goes in before the value, because a value outside the current range would be cut
// down to it.
void setUp(QScrollBar& bar, const Bar& wanted, QStyle* style)
{
    bar.setStyle(style);
    bar.setOrientation(wanted.orientation);
    bar.setRange(0, 50000);
    // A page of 30 in a range of 50000 is less than one pixel of a bar 727 pixels long, so the
    // slider is drawn at the style's minimum length.
    bar.setPageStep(30);
    bar.setValue(wanted.value);
    bar.setEnabled(wanted.enabled);
    bar.setLayoutDirection(wanted.direction);
    bar.resize(wanted.size);
}

} // namespace

class ProgramStyleTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. Widgets without a style of their own, and the application
    // palette the tests start from, then come from Fusion on whatever platform they run.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // A scroll bar looks as the style draws it, to the pixel, with its groove drawn anew and kept.
    void scrollBarsLookAsTheStyleDrawsThem()
    {
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle program(500, QStyleFactory::create(QStringLiteral("Fusion")));
        // The offsets differ from row to row and the values take in both ends and the middle of
        // the range, so the slider covers different parts of the groove. The same ProgramStyle
        // serves all rows, so what it kept for one size or orientation must not turn up in
        // another.
        const std::vector<Bar> bars{
            {"vertical, at the top", Qt::Vertical, {14, 727}, {1382, 2}},
            {"vertical, midway", Qt::Vertical, {14, 727}, {1382, 2}, 25000},
            {"vertical, at the end", Qt::Vertical, {14, 727}, {1382, 2}, 50000},
            {"vertical, short", Qt::Vertical, {16, 60}, {3, 7}, 100},
            {"horizontal", Qt::Horizontal, {1380, 14}, {2, 729}, 900},
            {"horizontal, right to left", Qt::Horizontal, {600, 14}, {11, 3}, 20000, true, Qt::RightToLeft},
            {"disabled", Qt::Vertical, {14, 300}, {5, 5}, 0, false},
        };
        for (const Bar& wanted : bars) {
            QScrollBar expected;
            setUp(expected, wanted, plain.get());
            QScrollBar bar;
            setUp(bar, wanted, &program);
            // The first drawing with this bar is held, to be compared with the plain style and
            // then with a second drawing of the same bar.
            const QImage first = render(bar, wanted.at);
            QCOMPARE_EQ(first, render(expected, wanted.at));
            QVERIFY2(render(bar, wanted.at) == first, wanted.name); // from the kept groove
        }
    }

    // The groove follows the state it is drawn in: hovered, pressed and inactive look as the style's.
    void keptGrooveFollowsTheState()
    {
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle program(500, QStyleFactory::create(QStringLiteral("Fusion")));
        QScrollBar expected(Qt::Vertical);
        QScrollBar bar(Qt::Vertical);
        for (QScrollBar* each : {&expected, &bar}) {
            // The pointer tells which of the two bars is in hand; all other settings are the same.
            // The cast is there because both branches of the conditional need one common type.
            each->setStyle(each == &bar ? static_cast<QStyle*>(&program) : plain.get());
            each->setRange(0, 100);
            each->resize(16, 400);
            each->setValue(50);
            each->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // This drawing also gives ProgramStyle an idle groove to keep, which the later states must
        // not be given.
        const QImage idle = render(bar, {});
        QCOMPARE_EQ(idle, render(expected, {}));
        // Over the slider and pressed on it.
        for (QScrollBar* each : {&expected, &bar}) {
            // With value 50 in a range of 0 to 100 the slider sits in the middle of the bar, so
            // (8, 200) in a bar of 16 by 400 lies on it.
            const QPoint slider(8, 200);
            // The move is sent straight to each bar, so both get the same hover whatever the real
            // cursor does.
            QMouseEvent move(QEvent::MouseMove, slider, each->mapToGlobal(slider), Qt::NoButton, {}, {});
            QApplication::sendEvent(each, &move);
            QTest::mousePress(each, Qt::LeftButton, {}, slider);
        }
        QCOMPARE_EQ(render(bar, {}), render(expected, {}));
        // Guards the comparison above: had the mouse events changed nothing, two idle bars would
        // have matched and proved nothing.
        QVERIFY(render(bar, {}) != idle);
        // Lets go of the slider on both bars before the palette changes, so the next comparison
        // does not start from a pressed bar.
        for (QScrollBar* each : {&expected, &bar})
            QTest::mouseRelease(each, Qt::LeftButton, {}, {8, 200});
        // Another palette is another groove.
        QPalette dark = bar.palette();
        // Size and state can stay as they were while the colours change. A groove looked up
        // without regard to the palette would come back in the old colours.
        dark.setColor(QPalette::Button, QColor(40, 40, 60));
        for (QScrollBar* each : {&expected, &bar})
            each->setPalette(dark);
        QCOMPARE_EQ(render(bar, {}), render(expected, {}));
    }

    // A tab widget's frame looks as the style draws it, in each position of its tabs, joined to
    // the selected one.
    void tabWidgetFramesLookAsTheStyleDrawsThem()
    {
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle program(500, QStyleFactory::create(QStringLiteral("Fusion")));
        for (const QTabWidget::TabPosition position :
             {QTabWidget::North, QTabWidget::South, QTabWidget::West, QTabWidget::East}) {
            // Builds a new tab widget for each style, so nothing is carried over from one drawing
            // to the other. The pages and the corner button become children of the tab widget and
            // go with it.
            const auto drawn = [position](QStyle* style) {
                QTabWidget tabs;
                tabs.setStyle(style);
                tabs.setTabPosition(position);
                tabs.addTab(new QWidget, QStringLiteral("Приборы"));
                tabs.addTab(new QWidget, QStringLiteral("Регуляторы"));
                // Selecting the second tab puts the place where the frame joins it away from the
                // start of the tab bar.
                tabs.setCurrentIndex(1);
                tabs.setCornerWidget(new QToolButton);
                tabs.resize(700, 400);
                // Drawn away from the corner, so that a frame placed without the painter's offset
                // would be seen.
                return render(tabs, {3, 4});
            };
            QCOMPARE_EQ(drawn(&program), drawn(plain.get()));
        }
    }

    // A framed view's frame looks as the style draws it: in every shadow, enabled or not, in
    // another colour, small, and with a textured palette, whose outline the style blends.
    void framesLookAsTheStyleDrawThem()
    {
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle program(500, QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette tinted = QApplication::palette();
        // The Window colour is changed because the frame's outline is derived from it; an outline
        // kept from the default palette would not match here.
        tinted.setColor(QPalette::Window, QColor(40, 90, 160));
        QPalette textured = QApplication::palette();
        QImage texture(4, 4, QImage::Format_ARGB32_Premultiplied);
        texture.fill(QColor(200, 180, 120));
        // A brush made from an image has a texture and not one solid colour, so the outline cannot
        // be told from a colour alone.
        textured.setBrush(QPalette::Window, QBrush(texture));
        for (const QPalette& palette : {QApplication::palette(), tinted, textured}) {
            // The second size is only 3 pixels wide, which leaves almost nothing between the left
            // and right edges. With three palettes, two sizes, two enabled states and three
            // shadows this makes 36 comparisons.
            for (const QSize size : {QSize(600, 300), QSize(3, 40)}) {
                for (const bool enabled : {true, false}) {
                    for (const QFrame::Shadow shadow : {QFrame::Sunken, QFrame::Plain, QFrame::Raised}) {
                        const auto drawn = [&](QStyle* style) {
                            QFrame frame;
                            frame.setStyle(style);
                            frame.setPalette(palette);
                            frame.setEnabled(enabled);
                            // StyledPanel is the shape whose look QFrame leaves to the style, so
                            // it brings ProgramStyle into play.
                            frame.setFrameStyle(QFrame::StyledPanel | shadow);
                            frame.resize(size);
                            return render(frame, {2, 5});
                        };
                        QCOMPARE_EQ(drawn(&program), drawn(plain.get()));
                    }
                }
            }
        }
    }

    // The cells and rows of an item view are filled as the style fills them: selected or not,
    // alternate, with a background of their own, in an active, inactive or disabled view.
    void itemViewPanelsLookAsTheStyleDrawsThem()
    {
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle program(500, QStyleFactory::create(QStringLiteral("Fusion")));
        // The view is never shown. It supplies the palette and the enabled state, and is passed to
        // the style as the widget being painted.
        QTableView view;
        QColor tint = view.palette().color(QPalette::Highlight);
        // An alpha of 60 out of 255 lets what lies beneath show through, so the fills must be made
        // in the same order and number as Fusion's to give the same colour.
        tint.setAlpha(60);
        // One way of filling a cell: the state flags, the alternate mark and the background go
        // into the style option, while enabled is applied to the view itself.
        struct Panel
        {
            QStyle::State state;
            bool alternate;
            QBrush background;
            bool enabled = true;
        };
        // The two disabled rows leave out State_Enabled and disable the view as well, so that
        // flags and palette agree.
        const std::vector<Panel> panels{
            {QStyle::State_Enabled | QStyle::State_Active, false, {}},
            {QStyle::State_Enabled | QStyle::State_Active, true, {}},
            {QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected, true, {}},
            {QStyle::State_Enabled | QStyle::State_Selected, false, {}},
            {QStyle::State_Enabled | QStyle::State_Active, true, tint},
            {QStyle::State_Enabled | QStyle::State_Active, false, QColor(0, 0, 128)},
            {QStyle::State_Active, true, {}, false},
            {QStyle::State_Selected, false, {}, false},
        };
        for (const Panel& panel : panels) {
            // Must come before initFrom() below, which copies the view's palette with the colour
            // group that goes with its enabled state.
            view.setEnabled(panel.enabled);
            for (const QStyle::PrimitiveElement element : {QStyle::PE_PanelItemViewRow, QStyle::PE_PanelItemViewItem}) {
                const auto drawn = [&](QStyle* style) {
                    QStyleOptionViewItem option;
                    option.initFrom(&view);
                    // Set after initFrom(), which fills in state and rectangle from the view and
                    // would otherwise overwrite the values of the case.
                    option.state = panel.state;
                    // The rectangle ends well inside the image of 110 by 30, so a fill that runs
                    // over its edge is seen.
                    option.rect = QRect(7, 3, 90, 21);
                    option.text = QStringLiteral("Давление пара");
                    option.features = QStyleOptionViewItem::HasDisplay;
                    if (panel.alternate)
                        option.features |= QStyleOptionViewItem::Alternate;
                    option.backgroundBrush = panel.background;
                    QImage image(QSize(110, 30), QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    style->drawPrimitive(element, &option, &painter, &view);
                    return image;
                };
                QCOMPARE_EQ(drawn(&program), drawn(plain.get()));
            }
        }
    }

    // Item texts look as the style draws them, to the pixel: aligned, with a mnemonic or wrapped,
    // in the role's colour or the pen's, enabled or not, drawn again from the kept layout; and so
    // do the widgets drawn with them, row numbers bold on a selected row included.
    void itemTextsLookAsTheStyleDrawsThem()
    {
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle program(500, QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette palette = QApplication::palette();
        // The "&" in the text is taken as a mnemonic mark only with TextShowMnemonic and is drawn
        // as it stands otherwise. The last entry wraps the text, which must fit a width of 100.
        const QList<int> flags{Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap};
        for (const int flag : flags) {
            for (const QPalette::ColorRole role : {QPalette::NoRole, QPalette::ButtonText, QPalette::WindowText}) {
                for (const bool enabled : {true, false}) {
                    // Captured by reference and gathered over both styles, then checked after the
                    // two drawings.
                    bool penKept = true;
                    const auto drawn = [&](QStyle* style) {
                        QImage image(QSize(120, 40), QImage::Format_ARGB32_Premultiplied);
                        image.fill(Qt::white);
                        QPainter painter(&image);
                        // NoRole draws with this pen, while the other roles take their colour from
                        // the palette. The width of 2 lets the check below notice if only the
                        // colour was put back and not the whole pen.
                        painter.setPen(QPen(Qt::darkRed, 2));
                        // The second pass draws the same text over the first. Half-covered edge
                        // pixels grow darker with each pass, so both styles must draw exactly
                        // twice to match.
                        for (int pass = 0; pass < 2; ++pass)
                            style->drawItemText(&painter, QRect(4, 3, 100, 30), flag, palette, enabled,
                                                QStringLiteral("&Сохранить все изменения"), role);
                        penKept = penKept && painter.pen() == QPen(Qt::darkRed, 2);
                        return image;
                    };
                    QCOMPARE_EQ(drawn(&program), drawn(plain.get()));
                    QVERIFY(penKept);
                }
            }
        }
        // With 120 rows the header has to allow for three-digit numbers, and the selected row
        // brings its bold number into the picture.
        QStandardItemModel model(120, 2);
        QTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.selectRow(1);
        QPushButton button(QStringLiteral("&Сохранить"));
        // The same widget is drawn under one style and then the other, so its contents and
        // selection are bound to be the same in both images.
        for (QWidget* widget : std::initializer_list<QWidget*>{view.verticalHeader(), &button}) {
            widget->setStyle(plain.get());
            widget->resize(60, 180);
            const QImage expected = render(*widget, {});
            widget->setStyle(&program);
            // Set again after the change of style, so that both pictures have the same size.
            widget->resize(60, 180);
            QCOMPARE_EQ(render(*widget, {}), expected);
            // Gives the widget back to the application's style, so that it no longer refers to the
            // local one.
            widget->setStyle(nullptr);
        }
    }

    // A scaled painter gets the style's own drawing, not a kept groove stretched.
    void scaledPainterDrawsAnew()
    {
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        ProgramStyle program(500, QStyleFactory::create(QStringLiteral("Fusion")));
        QScrollBar expected(Qt::Vertical);
        QScrollBar bar(Qt::Vertical);
        // Scaling by 1.5 and 1.25 turns a bar of 16 by 300 into 24 by 375, which fits the image of
        // 60 by 500. The uneven factors would make a stretched picture differ from a fresh
        // drawing.
        const auto scaled = [](QScrollBar& each) {
            QImage image(60, 500, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(1.5, 1.25);
            each.render(&painter);
            return image;
        };
        setUp(expected, {"", Qt::Vertical, {16, 300}, {}}, plain.get());
        setUp(bar, {"", Qt::Vertical, {16, 300}, {}}, &program);
        // Without this drawing there would be no kept groove, and the comparison below could not
        // tell whether one had been stretched.
        render(bar, {}); // keeps the groove at its own size
        QCOMPARE_EQ(scaled(bar), scaled(expected));
    }
};

QTEST_MAIN(ProgramStyleTest)
#include "tst_programstyle.moc"
