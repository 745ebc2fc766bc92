#pragma once

#include <QSpinBox>

namespace orvanta::streamentry {

// "Количество записей": a whole number from low to high. Anything may be typed; on leaving the
// box a number outside the range is brought into it and text that is not a number counts as low.
class CountBox : public QSpinBox
{
    Q_OBJECT
public:
    CountBox(int low, int high, QWidget* parent = nullptr);

    // What is typed now, brought into range as leaving the box would.
    int count() const;
    int countOf(const QString& text) const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
};

} // namespace orvanta::streamentry
