#pragma once

#include "workstation/references/referencelist.h"

#include <QObject>
#include <vector>

namespace orvanta::references {

// The thirty lists of the reference page, in the order of the data model's table of them, all
// over the main window's connection to the department database.
class ReferenceLists : public QObject
{
    Q_OBJECT
public:
    explicit ReferenceLists(QObject* parent = nullptr);

    const std::vector<ReferenceList*>& lists() const { return m_lists; }
    ReferenceList* list(const QString& table) const; // nullptr when unknown

    // Opens every list that is not open yet (those open stay as they are) and switches the
    // kinds filter on. Throws engine::Error for the first table that cannot be opened; the
    // lists opened before it stay open.
    void open(const engine::Database& database);
    void close();

private:
    std::vector<ReferenceList*> m_lists;
};

} // namespace orvanta::references
