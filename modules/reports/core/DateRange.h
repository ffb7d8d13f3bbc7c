#pragma once
// The date range of the reports window: the two calendars, the speed buttons and their captions
// and hints, without windows. "Today" comes from the injected clock once, at activation.
#include <QDate>
#include <QString>

#include <functional>

namespace hv::reports {

enum class DateRangeButton {
    SBDRDM1, SBDRDC, SBDRDP1,   // daily: yesterday, today, tomorrow
    SBDRMM1, SBDRMC, SBDRMP1,   // monthly: last month, this month, next month
    SBDRYM1, SBDRYC, SBDRYP1,   // yearly: last year, this year, next year
    SBDRDB, SBDRDF,             // special: back / forward one day
    SBDRMB, SBDRMF,             //          back / forward one full month
    SBDRYB, SBDRYF,             //          back / forward one full year
    SBDRBeginning,              // 01/01/2000 through today
};

class DateRange {
public:
    using Clock = std::function<QDate()>;
    explicit DateRange(Clock today);

    // Fixes today from the clock and opens the calendars on the stored dates; a date that is
    // invalid (NULL) or not after 12/30/1899 (zero) opens on today. Nothing is changed afterwards.
    void activate(const QDate& storedStart, const QDate& storedEnd);

    QDate today() const { return today_; }
    QDate start() const { return start_; }
    QDate end() const { return end_; }
    // A calendar was set by hand; the calendars are not tied, a start after the end stays.
    void setStart(const QDate& date);
    void setEnd(const QDate& date);
    void click(DateRangeButton button);

    // Whether the range changed since activation or the last save (SBSave enabled).
    bool changed() const { return changed_; }
    void markSaved() { changed_ = false; }

    QString caption(DateRangeButton button) const;
    QString hint(DateRangeButton button) const;
    // LblRptDates: start and end "mm/dd/yyyy" joined by " - ".
    QString rangeLabel() const;

    // "mm/dd/yyyy" and "mmm yyyy" (English month name).
    static QString dayText(const QDate& date);
    static QString monthText(const QDate& date);

private:
    void setRange(const QDate& start, const QDate& end);
    void setMonth(int year, int month);

    Clock clock_;
    QDate today_;
    QDate start_;
    QDate end_;
    bool changed_ = false;
};

} // namespace hv::reports
