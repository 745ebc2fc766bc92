#pragma once

#include "platform/dataset/workingcopy.h"
#include "platform/engine/error.h"
#include "platform/widgets/shell/messageservice.h"
#include "tests/widgets/memoryprovider.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QWidget>
#include <memory>

// A small register for the dialogs: N, Имя char(30), P char(10) with real numbers as text,
// Кол integer, Дата date.
inline dataset::DataPacket registerPacket()
{
    dataset::DataPacket packet;
    packet.fields = {{QStringLiteral("N"), engine::FieldType::AutoInc},
                     {QStringLiteral("Имя"), engine::FieldType::Char, 30},
                     {QStringLiteral("P"), engine::FieldType::Char, 10},
                     {QStringLiteral("Кол"), engine::FieldType::Integer},
                     {QStringLiteral("Дата"), engine::FieldType::Date}};
    const auto row = [](qint64 n, const char* name, const char* p, const QVariant& count, const QDate& day) {
        return std::vector<QVariant>{n, QString::fromUtf8(name), QString::fromUtf8(p), count,
                                     day.isValid() ? QVariant(day) : QVariant()};
    };
    packet.rows = {row(1, "Насос масляный", "0,5", 5, QDate(2015, 3, 1)), row(2, "Котел", "1.5", 12, {}),
                   row(3, "насос сетевой", "0.25", 50, QDate(2016, 7, 9)),
                   row(4, "Задвижка", "", QVariant(), QDate(2016, 1, 2))};
    return packet;
}

// An open copy of registerPacket() over its own provider, and the recorded messages.
struct DialogFixture
{
    MemoryProvider provider;
    dataset::WorkingCopy copy;
    widgets::RecordingMessageService* messages = nullptr;

    DialogFixture()
    {
        provider.packet = registerPacket();
        copy.setProvider(&provider);
        copy.open();
        auto service = std::make_unique<widgets::RecordingMessageService>();
        messages = service.get();
        widgets::MessageService::install(std::move(service));
    }
    ~DialogFixture() { widgets::MessageService::install(nullptr); }

    QStringList texts() const
    {
        QStringList result;
        for (const widgets::Message& message : messages->messages)
            result << message.text;
        return result;
    }
};

// QTest::keyClicks goes through Latin-1: every character is sent as a key event with its text.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}
