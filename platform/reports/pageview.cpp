/*
 * Scrolls, zooms and paints the laid-out pages of a report, rendering a page to an image when a
 * paint event first needs it. A new report, a zoom or fit change, a resize and each timer slice go
 * through relayout(), which refits the zoom and resets the scroll bar ranges. Page positions are
 * computed from one page size and the gap. The images depend on report, scale, highlight and final
 * page count, so a change to one of these clears the cache.
 */
#include "platform/reports/private/pageview.h"

#include "platform/reports/report.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace reports {

namespace {

constexpr int Gap = 16;         // pixels around and between pages
constexpr std::size_t Kept = 8; // rendered pages kept for scrolling back and forth
// Laid out before the view shows: a short report whole, a long one its first pages.
constexpr int FirstPages = 50;
// The layout's share of the event loop at a time: short enough that the window still answers.
constexpr std::chrono::milliseconds LayoutSlice{30};

} // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent), m_layout(new QTimer(this))
{
    // The timer keeps its default interval of 0, so once started it fires whenever the event loop
    // has handled its waiting events.
    connect(m_layout, &QTimer::timeout, this, &PageView::layOutSlice);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void PageView::setReport(const Report* report)
{
    m_report = report;
    m_cache.clear();
    // -1 matches no page, so the next scroll announces its page even if that is the page last
    // shown.
    m_lastPage = -1;
    // layOutSlice() uses m_report without a null check, so the timer must not run on once the
    // report is taken away.
    m_layout->stop();
    if (m_report) {
        m_report->layOutPages(FirstPages);
        if (!m_report->isLaidOut())
            m_layout->start();
    }
    relayout();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

double PageView::zoom() const
{
    return m_zoom;
}

void PageView::setZoom(double zoom)
{
    // Fitting ends even if the zoom turns out unchanged; otherwise the next resize would refit
    // over the chosen zoom.
    m_fit = Fit::None;
    const double bounded = std::clamp(zoom, 0.1, 8.0);
    if (bounded == m_zoom)
        return;
    // Read at the old scale, because currentPage() derives the page from the scroll value and the
    // page height, and both are about to change.
    const int page = currentPage();
    m_zoom = bounded;
    m_cache.clear();
    relayout();
    showPage(page);
    emit zoomChanged(m_zoom);
}

void PageView::setFit(Fit fit)
{
    m_fit = fit;
    relayout();
}

double PageView::dotsToPixels() const
{
    return m_zoom * logicalDpiX() / Report::Dpi;
}

QSize PageView::pagePixels() const
{
    if (!m_report)
        return {};
    const QSizeF size = m_report->pageSize() * dotsToPixels();
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

int PageView::pageTop(int page) const
{
    // With pages 1000 pixels high, page 0 starts at 16 and page 2 at 16 + 2 * 1016 = 2048.
    return Gap + page * (pagePixels().height() + Gap);
}

int PageView::pages() const
{
    return m_report ? m_report->laidOutPages() : 0;
}

void PageView::layOutSlice()
{
    const bool done = m_report->layOutFor(LayoutSlice);
    if (done) {
        m_layout->stop();
        // Drawn before the count was known: {pages} is filled in now.
        m_cache.clear();
    }
    relayout();
    emit pagesLaidOut(pages());
}

void PageView::relayout()
{
    if (m_report && m_fit != Fit::None) {
        const QSizeF page = m_report->pageSize() * (logicalDpiX() / Report::Dpi);
        const QSize room = viewport()->size() - QSize(2 * Gap + verticalScrollBar()->sizeHint().width(), 2 * Gap);
        double fitted = room.width() / page.width();
        if (m_fit == Fit::Page)
            fitted = std::min(fitted, (room.height() + verticalScrollBar()->sizeHint().width()) / page.height());
        fitted = std::clamp(fitted, 0.1, 8.0);
        // Tiny differences are ignored, since a new zoom throws away the rendered pages and is
        // announced.
        if (std::abs(fitted - m_zoom) > 1e-3) {
            m_zoom = fitted;
            m_cache.clear();
            emit zoomChanged(m_zoom);
        }
    }
    const int count = pages();
    const QSize page = pagePixels();
    // The top of the page after the last one is also the content's height, closing gap included.
    const int height = count > 0 ? pageTop(count) : 0;
    const int width = page.width() + 2 * Gap;
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
}

int PageView::currentPage() const
{
    if (pages() == 0)
        return 0;
    const int step = pagePixels().height() + Gap;
    // The page holding the middle of the view's upper half.
    const int y = verticalScrollBar()->value() + viewport()->height() / 4;
    // Half a gap is taken off so that the page changes in the middle of the gap: with pages 1000
    // pixels high, page 1 takes over at y = 1024, between 1016 and 1032.
    return std::clamp((y - Gap / 2) / std::max(step, 1), 0, pages() - 1);
}

void PageView::showPage(int page)
{
    if (!m_report)
        return;
    // A page that is not laid out yet becomes the last one that is.
    page = std::clamp(page, 0, std::max(0, pages() - 1));
    verticalScrollBar()->setValue(pageTop(page) - Gap);
    // Setting the scroll bar may already have announced another page through scrollContentsBy(),
    // for a page near the end cannot always be scrolled to the top. The page asked for is then
    // announced after it.
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

void PageView::setHighlight(const QString& text)
{
    if (text == m_highlight)
        return;
    m_highlight = text;
    m_cache.clear();
    viewport()->update();
}

// The reference points into the cache and holds until the entry is dropped, so it is to be drawn
// at once and not kept.
const QImage& PageView::pageImage(int page)
{
    const auto found = m_cache.find(page);
    if (found != m_cache.end())
        return found->second;
    if (m_cache.size() >= Kept) {
        // Drop the page farthest from this one.
        auto farthest = m_cache.begin();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (std::abs(it->first - page) > std::abs(farthest->first - page))
                farthest = it;
        }
        m_cache.erase(farthest);
    }
    const qreal ratio = devicePixelRatioF();
    QImage image(pagePixels() * ratio, QImage::Format_RGB32);
    // Set before painting starts: the image has device pixels, but the painter then works in view
    // pixels and needs just the scale of dotsToPixels().
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(dotsToPixels(), dotsToPixels());
    m_report->paintPage(painter, page, m_highlight);
    painter.end();
    return m_cache.emplace(page, std::move(image)).first->second;
}

void PageView::paintEvent(QPaintEvent* event)
{
    if (!m_report)
        return;
    QPainter painter(viewport());
    const QSize size = pagePixels();
    const int x0 = std::max(Gap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    const int step = size.height() + Gap;
    // In the gap below a page that page is still taken, since its shadow falls there: at 1020 with
    // a step of 1016, (1020 - 16) / 1016 gives page 0.
    const int first = std::max(0, (top + event->rect().top() - Gap) / std::max(step, 1));
    for (int page = first; page < pages(); ++page) {
        const int y = pageTop(page) - top;
        if (y > event->rect().bottom())
            break;
        const QRect rect(QPoint(x0, y), size);
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 90));
        painter.drawImage(rect.topLeft(), pageImage(page));
    }
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PageView::scrollContentsBy(int, int)
{
    // The scroll bars hold their new values by now, so the painting and currentPage() read those
    // and the deltas are not needed.
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

} // namespace reports
