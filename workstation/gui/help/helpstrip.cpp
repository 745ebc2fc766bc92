#include "workstation/gui/help/helpstrip.h"

#include "workstation/gui/help/programhelp.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvanta::gui {

namespace {
constexpr int stripHeight = 25;
} // namespace

QWidget* helpStrip(int topic, const QString& buttonName, QWidget* parent)
{
    auto* strip = new QFrame(parent);
    strip->setFrameShape(QFrame::StyledPanel);
    strip->setFixedHeight(stripHeight);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 0, 2, 0);
    row->addStretch(1);
    auto* help = new QToolButton(strip);
    help->setObjectName(buttonName);
    help->setText(u"Справка"_s);
    help->setToolTip(u"Справка"_s);
    help->setIcon(strip->style()->standardIcon(QStyle::SP_DialogHelpButton));
    help->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    help->setAutoRaise(true);
    // The topic is copied into the lambda, and strip is the connection's context, so the
    // connection ends with the strip and the captured pointer is not used afterwards.
    QObject::connect(help, &QToolButton::clicked, strip, [topic, strip] { openProgramHelp(topic, strip); });
    row->addWidget(help);
    return strip;
}

} // namespace orvanta::gui
