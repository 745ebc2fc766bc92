#pragma once

#include "platform/automation/error.h"
#include "platform/automation/remoteappserver.h"

#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <exception>
#include <optional>
#include <type_traits>

// A client on a thread of its own: its calls block that thread only, while the test's main loop
// goes on serving the endpoint. Whatever it creates is created and destroyed on its thread.
class ClientThread
{
public:
    ClientThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~ClientThread()
    {
        run([this] { remote.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs f on the client's thread and returns its result; an exception is thrown again here.
    template <typename F> std::invoke_result_t<F> run(F f)
    {
        using Result = decltype(f());
        std::atomic<bool> done = false;
        std::exception_ptr failure;
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
        QMetaObject::invokeMethod(&m_context, [&] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    f();
                    result.emplace(true);
                } else {
                    result.emplace(f());
                }
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done.load(); }, 30000))
            qFatal("client thread did not finish its work");
        if (failure)
            std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*result);
    }

    // The text of the failure f ends in, empty when it succeeds.
    template <typename F> QString failureOf(F f)
    {
        try {
            run(f);
        } catch (const automation::AppServerError& e) {
            return e.text();
        } catch (const automation::Error& e) {
            return e.message();
        }
        return {};
    }

    void connectTo(const QString& address)
    {
        remote = run([address] { return automation::RemoteAppServer::connectTo(address, 5000); });
    }

    std::unique_ptr<automation::RemoteAppServer> remote;

private:
    QThread m_thread;
    QObject m_context;
};
