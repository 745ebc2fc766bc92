#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <QTimer>
#include <map>

namespace reports {

class Report;

// The pages of a prepared report one under another, drawn as they become visible (so the first
// page shows at once however long the report), at a zoom or fitted to the width or the page.
// A report still being laid out goes on in slices between the window's events, its pages
// joining the view as they are done.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class Fit
    {
        None,
        Width,
        Page
    };

    explicit PageView(QWidget* parent = nullptr);

    // The report stays the caller's; nullptr shows nothing. Its first pages are laid out at
    // once, so a short report shows whole.
    void setReport(const Report* report);
    const Report* report() const { return m_report; }

    double zoom() const; // 1.0: the page's real size on the screen
    void setZoom(double zoom);
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }

    int currentPage() const; // 0-based: the page at the top of the view
    void showPage(int page);
    // Cells holding the text are marked.
    void setHighlight(const QString& text);

signals:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);
    // More pages of the report are laid out (all of them once it isLaidOut()).
    void pagesLaidOut(int pages);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double dotsToPixels() const; // scale from the report's dots to the view's pixels
    QSize pagePixels() const;
    int pageTop(int page) const; // in the scrolled content
    int pages() const;           // laid out so far
    void relayout();
    void layOutSlice();
    const QImage& pageImage(int page);

    const Report* m_report = nullptr;
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    QString m_highlight;
    int m_lastPage = -1;
    std::map<int, QImage> m_cache; // rendered pages at the current scale
    QTimer* m_layout;
};

} // namespace reports
