#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace widgets {

// A window's placement kept in an ini file: in the given section the keys "Maximized", "Left",
// "Top", "Right", "Bottom" and "Saved". An unreadable, damaged or implausible entry reads as
// none, and the window keeps its defaults.
class WindowPlacement
{
public:
    struct Placement
    {
        bool maximized = true;
        QRect normal; // the placement when not maximised
    };

    WindowPlacement(QString fileName, QString section);
    const QString& fileName() const { return m_fileName; }

    // The stored placement; false when there is none to trust.
    bool read(Placement& placement) const;
    // Throws nothing; false when the file could not be written. A damaged file (not text, far
    // larger than a placement, not parsable) is first kept aside as "NAME.damaged-<date>".
    bool write(const Placement& placement) const;

    // Shows the window as stored, or maximised when nothing is stored.
    void restore(QWidget* window) const;
    bool save(const QWidget* window) const;

private:
    QString m_fileName;
    QString m_section;
};

} // namespace widgets
