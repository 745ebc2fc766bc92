#pragma once

#include <QSplitter>

namespace widgets {

// A splitter of two parts whose handle carries a hot spot: a click on it collapses the first
// part, a second click brings it back at the width it had. The parts resize live while dragged.
class HotSpotSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit HotSpotSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isFirstCollapsed() const;
    void setFirstCollapsed(bool collapsed);
    void toggleFirst() { setFirstCollapsed(!isFirstCollapsed()); }
    // Gives the first part this share of the splitter's length (0 to 1), the rest to the second.
    void setFirstShare(double share);

protected:
    QSplitterHandle* createHandle() override;

private:
    int m_restoreSize = 0;
};

} // namespace widgets
