#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

namespace vantorel {

/// The range a date-range picker closed with; none when it was dismissed.
using AssetDateRange = std::optional<std::pair<QDate, QDate>>;

/// The date-range picker of the activity and insights tabs and the pre-start history: one month at a time between a first
/// and a last selectable day, days read and typed the Australian way (day before month). The
/// first tap picks the start, the next the end; a tap before the start starts again. Closing
/// answers once: the range, or none when dismissed or replaced by another opening.
class AssetDateRangePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by its tab.")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    /// The month shown: its year and month (1 to 12).
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)
    /// "March 2024".
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(bool earlierMonth READ earlierMonth NOTIFY changed)
    Q_PROPERTY(bool laterMonth READ laterMonth NOTIFY changed)
    /// "5 Mar 2024 – 9 Mar 2024", "Start date – End date" before a choice.
    Q_PROPERTY(QString rangeTitle READ rangeTitle NOTIFY changed)
    /// The typed or tapped days as "05/03/2024"; empty when not chosen.
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(QString startError READ startError NOTIFY changed)
    Q_PROPERTY(QString endError READ endError NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    /// Bumped with every change: the day cells re-read dayRole() on it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    enum DayRole {
        Selectable = 1,
        Start = 2,
        End = 4,
        Inside = 8,
        Today = 16,
    };
    Q_ENUM(DayRole)

    struct Options
    {
        QDate first;
        QDate last;
        QDate start;
        QDate end;
        QString helpText;
    };

    /// What a tab does with the range the picker closes with.
    struct Choice
    {
        /// The longest range the tab takes, in calendar days.
        int maxDays = 0;
        /// True once the choice is overtaken: a load started, the tab was hidden or went away.
        std::function<bool()> stale;
        /// A range of up to `maxDays` calendar days.
        std::function<void(QDate start, QDate end)> take;
        /// A longer range.
        std::function<void()> tooLong;
    };

    explicit AssetDateRangePicker(QObject* parent = nullptr);
    ~AssetDateRangePicker() override;

    /// Opens on the month of the end (or the last day); `done` is called once, when it closes.
    /// An opening while open dismisses the earlier one first.
    void open(const Options& options, std::function<void(AssetDateRange)> done);
    /// Opens for a tab's choice: a range it closes with goes to `take` or `tooLong` while the
    /// choice is not stale; a dismissal or an overtaken choice changes nothing.
    void open(const Options& options, Choice choice);

    bool isOpen() const { return bool(m_done); }
    QString helpText() const { return m_options.helpText; }
    int year() const { return m_shown.year(); }
    int month() const { return m_shown.month(); }
    QString monthTitle() const;
    bool earlierMonth() const;
    bool laterMonth() const;
    QString rangeTitle() const;
    QString startText() const { return m_startText; }
    QString endText() const { return m_endText; }
    QString startError() const { return m_startError; }
    QString endError() const { return m_endError; }
    bool canSave() const;
    int revision() const { return m_revision; }
    std::optional<QDate> start() const { return m_start; }
    std::optional<QDate> end() const { return m_end; }

    Q_INVOKABLE void showMonth(int delta);
    /// `month` is 1 to 12; a day that cannot be chosen is ignored.
    Q_INVOKABLE void tapDay(int year, int month, int day);
    /// DayRole flags of a day of the calendar.
    Q_INVOKABLE int dayRole(int year, int month, int day) const;
    Q_INVOKABLE void typeStart(const QString& text);
    Q_INVOKABLE void typeEnd(const QString& text);
    /// Closes with the chosen range; a start alone is a range of one day.
    Q_INVOKABLE void save();
    Q_INVOKABLE void dismiss();

    /// "5/3/2024" or "05/03/2024", the whole text; none otherwise.
    static std::optional<QDate> parseDate(const QString& text);
    /// "05/03/2024": day and month padded.
    static QString dayText(QDate date);

signals:
    void changed();

private:
    void touch();
    void close(AssetDateRange range);
    void checkTyped();
    std::optional<QDate> typed(const QString& text, QString& error) const;

    Options m_options;
    std::function<void(AssetDateRange)> m_done;
    QDate m_shown{2000, 1, 1};
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    QString m_startText;
    QString m_endText;
    QString m_startError;
    QString m_endError;
    int m_revision = 0;
};

} // namespace vantorel
