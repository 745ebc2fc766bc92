// The server's memory under the messages that once grew it without bound: one request whose
// last argument is 20 million empty maps (a 19 MB message), and 55 clients each sending 60 MB
// of a 64 MiB message and then nothing. Prints the server's resident memory before, at its
// peak and after each case.
#include "data-model/schema.h"
#include "platform/automation/endpoint.h"
#include "platform/automation/private/framing.h"
#include "platform/automation/protocol.h"
#include "platform/engine/database.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// VmRSS or VmHWM of a process, in MiB.
double memoryOf(qint64 pid, const char* field)
{
    // The field is passed with its colon. For "VmHWM:" and a line holding 2048 kB, the name and
    // the tab after it are skipped, the number is cut at the space, and 2048 / 1024 gives 2.0. The
    // result is -1 if the file or the line is not there.
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

// The tables are created but get no rows: the cases below measure how messages are received, not
// what the data holds.
void writeConfiguration(const QString& dataFolder)
{
    QDir().mkpath(dataFolder);
    engine::Database db = engine::Database::create(QDir(dataFolder).filePath(u"Start.adb"_s));
    for (const engine::TableSchema& schema : datamodel::configurationTables())
        db.createTable(schema);
    engine::Database::create(QDir(dataFolder).filePath(u"Шаблон.adb"_s));
}

bool connected(QLocalSocket& socket, const QString& address)
{
    socket.connectToServer(address);
    return socket.waitForConnected(10000);
}

// Blocks until the buffer is empty or the connection is lost, with no limit on the total time. It
// doesn't report which happened, so a caller that cares must look at the socket's state.
void writeAll(QLocalSocket& socket, const QByteArray& bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState)
        socket.waitForBytesWritten(1000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QDir dir(root.path());
    dir.mkpath(u"config"_s);
    dir.mkpath(u"run"_s);
    dir.mkpath(u"server"_s);
    QFile::setPermissions(dir.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(u"run"_s)));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString executable = dir.filePath(u"server/Kelmarin"_s);
    QFile::copy(QStringLiteral(KELMARIN_EXECUTABLE), executable);
    writeConfiguration(dir.filePath(u"server/Data"_s));

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(executable, {});
    const QString address = automation::Endpoint::address(u"SimpleServ.DDGSimple"_s);
    for (int i = 0; i < 200 && !QFile::exists(address); ++i)
        QThread::msleep(50);
    if (!server.waitForStarted() || !QFile::exists(address)) {
        std::fputs("the server did not start\n", stderr);
        return 1;
    }
    const qint64 pid = server.processId();
    QThread::msleep(500);
    std::printf("idle server: %.1f MiB resident\n", memoryOf(pid, "VmRSS:"));

    {
        namespace protocol = automation::protocol;
        QByteArray request = QCborValue(QCborMap{{protocol::Id, 1},
                                                 {protocol::Call, protocol::GetRecords},
                                                 {protocol::Args, QCborArray{protocol::DepartmentsProvider, -1, 0,
                                                                             u""_s, QCborMap{}, QCborValue()}}})
                                 .toCbor();
        request.chop(1);
        request += QByteArray::fromHex("9a01312d00") + QByteArray(20'000'000, '\xa0'); // an array of 20 000 000
        QLocalSocket socket;
        if (!connected(socket, address))
            return 1;
        writeAll(socket, automation::frame(request));
        automation::FrameReader reader;
        while (reader.read(socket) != automation::FrameReader::Status::Ready && socket.waitForReadyRead(30000)) {
        }
        const QCborMap answer = QCborValue::fromCbor(reader.take()).toMap();
        std::printf("20 000 000 empty maps (%.1f MB): answered \"%s\"; %.1f MiB resident, peak %.1f MiB\n",
                    double(request.size()) / 1e6, qPrintable(answer.value(u"error"_s).toString()),
                    memoryOf(pid, "VmRSS:"), memoryOf(pid, "VmHWM:"));
    }
    QThread::msleep(500);
    std::printf("after that client left: %.1f MiB resident\n", memoryOf(pid, "VmRSS:"));

    {
        constexpr int Clients = 55;
        QByteArray partial(4, Qt::Uninitialized);
        qToBigEndian(quint32(64 * 1024 * 1024), partial.data());
        partial += QByteArray(60 * 1000 * 1000, '\x40');
        std::vector<std::unique_ptr<QLocalSocket>> sockets;
        int refused = 0;
        for (int c = 0; c < Clients; ++c) {
            auto socket = std::make_unique<QLocalSocket>();
            if (!connected(*socket, address))
                return 1;
            writeAll(*socket, partial);
            socket->waitForReadyRead(300);
            refused += socket->bytesAvailable() > 0 || socket->state() != QLocalSocket::ConnectedState ? 1 : 0;
            sockets.push_back(std::move(socket));
        }
        std::printf("%d clients each 60 MB into a 64 MiB message, then silent: %d refused, %.1f MiB resident, "
                    "peak %.1f MiB\n",
                    Clients, refused, memoryOf(pid, "VmRSS:"), memoryOf(pid, "VmHWM:"));
    }
    QThread::msleep(1500);
    std::printf("after those clients left: %.1f MiB resident; the server %s\n", memoryOf(pid, "VmRSS:"),
                server.state() == QProcess::Running ? "runs on" : "ENDED");
    server.kill();
    server.waitForFinished();
    return 0;
}
