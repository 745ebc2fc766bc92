#include "workstation/gui/pagekit/toolbar.h"

#include "platform/widgets/controls/recordlabel.h"
#include "platform/widgets/grid/datagrid.h"
#include "workstation/gui/pagekit/toolbaricons.h"

#include <QHBoxLayout>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::pagekit {

namespace {

widgets::DBNavigator* makeNavigator(const ToolbarSettings& settings, const ToolbarOptions& options, QWidget* bar)
{
    auto* navigator = new widgets::DBNavigator(bar);
    navigator->setWorkingCopy(options.copy);
    navigator->setGrid(options.grid);
    // Moving off an edited row posts it: a refusal is told as the grid's own.
    QObject::connect(navigator, &widgets::DBNavigator::errorOccurred, options.grid, &widgets::DataGrid::postFailed);
    const auto& buttons = options.navigatorButtons;
    navigator->setVisibleButtons(buttons);
    navigator->setButtonSize(settings.navigatorButtonSize);
    for (std::size_t i = 0; i < buttons.size() && i < std::size_t(settings.navigatorHints.size()); ++i) {
        const QString& hint = settings.navigatorHints[qsizetype(i)];
        navigator->setHint(buttons[i], hint);
        navigator->button(buttons[i])->setAccessibleName(hint);
    }
    return navigator;
}

QSpinBox* makeRowHeight(const ToolbarControl& c, const ToolbarOptions& options, QWidget* bar)
{
    auto* box = new QSpinBox(bar);
    box->setRange(c.minimum, c.maximum);
    box->setValue(c.value);
    box->setToolTip(c.tooltip);
    box->setAccessibleName(c.tooltip);
    QObject::connect(box, &QSpinBox::valueChanged, options.grid, &widgets::DataGrid::setRowHeightFactor);
    return box;
}

widgets::RecordLabel* makePosition(const ToolbarControl& c, const ToolbarOptions& options, QWidget* bar)
{
    auto* label = new widgets::RecordLabel(bar);
    label->setText(c.caption);
    label->setAccessibleName(c.caption);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, QColor(128, 0, 0));
    label->setPalette(colours);
    label->setWorkingCopy(options.copy);
    if (!c.filteredCaption.isEmpty())
        label->setFilteredText(c.filteredCaption);
    return label;
}

QToolButton* makeButton(const ToolbarControl& c, const ToolbarOptions& options, QWidget* bar)
{
    auto* button = new QToolButton(bar);
    button->setIcon(toolbarIcon(bar->style(), c.icon));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    if (!options.hiddenTooltips.contains(c.key))
        button->setToolTip(c.tooltip);
    // A button without a caption is named by its tooltip, also where the page shows none.
    button->setAccessibleName(c.caption.isEmpty() ? c.tooltip : c.caption);
    button->setAccessibleDescription(c.tooltip);
    if (c.caption.isEmpty()) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFixedWidth(c.width);
    } else {
        // A caption must be read whole: the button grows to it.
        button->setText(c.caption);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumWidth(c.width);
    }
    if (const auto command = options.commands.find(c.key); command != options.commands.end())
        QObject::connect(button, &QToolButton::clicked, bar, command->second);
    return button;
}

} // namespace

Toolbar buildToolbar(const ToolbarSettings& settings, const ToolbarOptions& options, QWidget* parent)
{
    Toolbar made;
    made.bar = new QWidget(parent);
    if (options.fixedHeight)
        made.bar->setFixedHeight(settings.height);
    auto* rows = new QVBoxLayout(made.bar);
    rows->setContentsMargins(2, 1, 2, 1);
    rows->setSpacing(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    rows->addLayout(row);
    const bool twoRows = !options.secondRowAfter.isEmpty();
    for (const ToolbarControl& c : settings.controls) {
        QWidget* control = nullptr;
        if (c.key == u"navigator"_s) {
            control = made.navigator = makeNavigator(settings, options, made.bar);
        } else if (c.key == u"rowHeight"_s) {
            control = made.rowHeight = makeRowHeight(c, options, made.bar);
        } else if (c.key == u"position"_s) {
            if (options.stretchBeforePosition)
                row->addStretch(1);
            control = made.position = makePosition(c, options, made.bar);
        } else {
            control = makeButton(c, options, made.bar);
        }
        const QString key =
            options.keyPrefix.isEmpty() ? c.key : options.keyPrefix + c.key.front().toUpper() + c.key.mid(1);
        if (options.objectName)
            control->setObjectName(options.objectName(key));
        made.controls[key] = control;
        row->addWidget(control);
        if (twoRows && c.key == options.secondRowAfter) {
            row->addStretch(1);
            row = new QHBoxLayout;
            row->setSpacing(1);
            rows->addLayout(row);
        }
    }
    if (twoRows)
        row->addStretch(1);
    return made;
}

} // namespace orvanta::pagekit
