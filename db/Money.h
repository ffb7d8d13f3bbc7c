#pragma once
// Exact amounts: money and decimal columns are kept as whole ten-thousandths in 64 bits.
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace hv {

class Money {
public:
    static constexpr int64_t Scale = 10000;   // four decimals, like the money column type

    constexpr Money() = default;
    static constexpr Money fromRaw(int64_t tenThousandths) { Money m; m.raw_ = tenThousandths; return m; }
    static constexpr Money fromWhole(int64_t units) { return fromRaw(units * Scale); }
    // Rounds half away from zero to four decimals.
    static Money fromDouble(double value);
    // Parses "-12", "12.5", "0.0001", "1e3" (a database's text form of a number). More than four
    // decimals are rounded half away from zero. Answers nothing for text that is not a number or
    // that does not fit.
    static std::optional<Money> parse(QStringView text);

    constexpr int64_t raw() const { return raw_; }
    double toDouble() const { return static_cast<double>(raw_) / Scale; }
    // Text with exactly `decimals` decimals (0 to 4), rounded half away from zero; "." separator.
    QString toString(int decimals = 4) const;
    // The shortest exact text: "12", "12.5", "-0.0001".
    QString toPlainString() const;

    constexpr bool isZero() const { return raw_ == 0; }
    constexpr Money operator+(Money o) const { return fromRaw(raw_ + o.raw_); }
    constexpr Money operator-(Money o) const { return fromRaw(raw_ - o.raw_); }
    constexpr Money operator-() const { return fromRaw(-raw_); }
    constexpr Money operator*(int64_t factor) const { return fromRaw(raw_ * factor); }
    Money& operator+=(Money o) { raw_ += o.raw_; return *this; }
    Money& operator-=(Money o) { raw_ -= o.raw_; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    int64_t raw_ = 0;
};

} // namespace hv

Q_DECLARE_METATYPE(hv::Money)
