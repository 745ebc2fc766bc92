/*
 * Sets up a fixed-size dialog from its form, passes activated links to the desktop and centres
 * itself whenever it is shown.
 */
#include "workstation/gui/about/aboutwindow.h"

#include "ui_aboutwindow.h"

#include <QDesktopServices>
#include <QScreen>
#include <QUrl>

namespace orvanta::gui {

namespace {
constexpr QSize clientSize(420, 223);
}

AboutWindow::AboutWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_ui(std::make_unique<Ui::AboutWindow>())
{
    m_ui->setupUi(this);
    setFixedSize(clientSize);
    for (QLabel* link : {m_ui->lblMail, m_ui->lblSite}) {
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        link->setFocusPolicy(Qt::StrongFocus);
        // QLabel emits linkActivated only while it does not open links itself; with true here the
        // connection below would never fire.
        link->setOpenExternalLinks(false);
        connect(link, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    }
    connect(m_ui->btnExit, &QPushButton::clicked, this, &QDialog::close);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::showEvent(QShowEvent* event)
{
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Centres within the area left free by taskbars: an area of 1920 by 1040 at 0,0 gives x =
        // (1920 - 420) / 2 = 750 and y = (1040 - 223) / 2 = 408.
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

} // namespace orvanta::gui
