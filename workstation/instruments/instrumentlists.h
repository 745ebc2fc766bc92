#pragma once

#include "platform/dataset/outcome.h"
#include "platform/engine/database.h"

#include <QObject>
#include <QString>
#include <memory>

namespace dataset {
class TableProvider;
class WorkingCopy;
} // namespace dataset
namespace engine {
class Table;
}

namespace orvanta::instruments {

// A save of the instrument page that was refused: which list, and the list's refusal. Every
// pending change stays where it was.
struct SaveRefusal
{
    enum class List
    {
        None,
        Instruments,
        Models
    };
    List list = List::None;
    dataset::Outcome outcome;
    bool wholeList = false; // refused before any of its changes was tried
    bool refused() const { return list != List::None; }
};

// The two lists of the instrument page. The instrument register is read through the page's own
// connection to the department file; the models list through the main window's connection.
// Both are working copies: nothing reaches the file until save().
class InstrumentLists : public QObject
{
    Q_OBJECT
public:
    explicit InstrumentLists(QObject* parent = nullptr);
    ~InstrumentLists() override;

    dataset::WorkingCopy* instruments() const { return m_instruments; }
    dataset::WorkingCopy* models() const { return m_models; }

    // Closes the page's own connection and opens it again on the file, with Instrument by its
    // number. The instrument list is read afresh when it holds no pending change; with pending
    // changes of the same file it keeps its rows and changes, which a save then stores through
    // the new connection. Returns whether the list was read. Throws engine::Error; the
    // connection is then closed.
    bool reconnect(const QString& path);
    void disconnect();
    bool isConnected() const { return m_connection.isOpen(); }
    QString fileName() const { return m_fileName; }

    // Opens Marki on the main window's connection in its stored order and reads it the first
    // time; afterwards the models list is kept as it is, pending changes included. Throws
    // engine::Error.
    void openModels(const engine::Database& main);
    // The main window's connection closes: the models list lets go of its table and is read
    // anew the next time it is opened.
    void closeModels();
    bool modelsOpen() const;

    // Stores the instrument list's pending changes, then the models list's, each in one
    // transaction; stops at the first list the file refuses.
    SaveRefusal save();

private:
    engine::Database m_connection;
    QString m_fileName;
    std::unique_ptr<engine::Table> m_instrumentTable;
    std::unique_ptr<dataset::TableProvider> m_instrumentProvider;
    std::unique_ptr<engine::Table> m_modelTable;
    std::unique_ptr<dataset::TableProvider> m_modelProvider;
    dataset::WorkingCopy* m_instruments;
    dataset::WorkingCopy* m_models;
};

} // namespace orvanta::instruments
