#pragma once

#include "core/generation.h"
#include "kiosk/kiosk_operator.h"
#include "kiosk/pin_identifier.h"
#include "prestart/api/kiosk_sync_stores.h"
#include "prestart/cache/cache_rows.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class Timer;

/// What a PIN keypad works on: the asset, the check, the one operator whose PIN it verifies
/// (none: it finds who the PIN belongs to), what an accepted PIN does, and the optional lead
/// text, lock screen and signal test.
struct PinSignInConfig
{
    CachedAsset asset;
    std::shared_ptr<PinIdentifier> identifier;
    std::optional<PinEntry> entry;
    std::function<void(KioskOperator)> onSignIn;
    std::optional<QString> leadText;
    /// Opens the screen's own web lock screen.
    std::function<void()> onLockScreen;
    /// Whether the platform can be reached now.
    std::function<QCoro::Task<bool>()> signalTest;
};

/// The state of the numeric keypad on which an operator signs in on a kiosk screen: what it
/// shows by stage, the digits typed, the check in flight and the cool-down of the keys. The
/// view reads it and hands it the key presses.
class PinSignInPanel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString stageName READ stageName NOTIFY changed)
    Q_PROPERTY(QString leadText READ leadText NOTIFY changed)
    Q_PROPERTY(QString operatorName READ operatorName NOTIFY changed)
    Q_PROPERTY(QString instruction READ instruction NOTIFY changed)
    Q_PROPERTY(int circleCount READ circleCount NOTIFY changed)
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    Q_PROPERTY(QString digitsDescription READ digitsDescription NOTIFY changed)
    Q_PROPERTY(bool variableLength READ variableLength NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString busyText READ busyText CONSTANT)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool keypadOpen READ keypadOpen NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString signalName READ signalName NOTIFY changed)
    Q_PROPERTY(QString nobodyTitle READ nobodyTitle CONSTANT)
    Q_PROPERTY(QString nobodyAdvice READ nobodyAdvice CONSTANT)
    Q_PROPERTY(QString signalText READ signalText NOTIFY changed)
    Q_PROPERTY(bool lockScreenOffered READ lockScreenOffered NOTIFY changed)
    Q_PROPERTY(QString stoppedTitle READ stoppedTitle CONSTANT)
    Q_PROPERTY(QString stoppedAdvice READ stoppedAdvice CONSTANT)
    Q_PROPERTY(bool pageActive READ pageActive WRITE setPageActive NOTIFY changed)

public:
    enum class Stage {
        loading,
        pin,
        nobody,
        stopped
    };
    Q_ENUM(Stage)

    enum class Signal {
        testing,
        yes,
        no
    };

    static const QString coolDownSentence;
    static const QString connectionSentence;
    static const QString listChangedSentence;
    static const QString lockedSentence;
    static const QString notRecognisedSentence;

    /// `clock` makes the cool-down timer and must outlive the panel.
    PinSignInPanel(Clock& clock, PinSignInConfig config, QObject* parent = nullptr);
    /// Drops whatever is still in flight.
    ~PinSignInPanel() override;

    /// The asset's reference and name, the non-empty ones joined by " · ".
    static QString assetLine(const CachedAsset& asset);

    /// Loads when first shown after being made or removed.
    Q_INVOKABLE void show();
    /// The view went: late answers are dropped, the cool-down stops and the digits go.
    Q_INVOKABLE void remove();
    /// A new configuration; another asset id, check or entry loads again from any stage.
    void setConfiguration(PinSignInConfig config);

    Q_INVOKABLE void press(int digit);
    Q_INVOKABLE void deleteDigit();
    Q_INVOKABLE void clear();
    /// The Sign in button of a PIN whose length varies.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void openLockScreen();

    Stage stage() const { return m_stage; }
    QString stageName() const;
    QString leadText() const { return m_config.leadText.value_or(QString()); }
    /// The verified operator's name; empty while identifying.
    QString operatorName() const;
    QString instruction() const;
    /// The PIN length, or none when it varies.
    std::optional<int> pinLength() const { return m_pinLength; }
    int maximumLength() const { return m_maximumLength; }
    int circleCount() const { return m_pinLength.value_or(m_maximumLength); }
    int digitCount() const { return static_cast<int>(m_digits.size()); }
    QString digits() const;
    QString digitsDescription() const;
    bool variableLength() const { return !m_pinLength.has_value(); }
    bool busy() const { return m_busy; }
    QString busyText() const;
    QString statusMessage() const { return m_status.value_or(QString()); }
    bool hasStatusMessage() const { return m_status.has_value(); }
    std::optional<QDateTime> coolDownEnd() const { return m_coolUntil; }
    bool lockedOut() const { return m_lockedOut; }
    bool keypadOpen() const { return !m_busy && !m_coolUntil && !m_lockedOut; }
    bool canSubmit() const { return variableLength() && keypadOpen() && !m_digits.isEmpty(); }
    std::optional<Signal> signal() const { return m_signal; }
    QString signalName() const;
    QString nobodyTitle() const;
    QString nobodyAdvice() const;
    QString signalText() const;
    bool lockScreenOffered() const;
    QString stoppedTitle() const;
    QString stoppedAdvice() const;
    /// Whether the panel's page is the one its navigator shows; an answer that arrives while
    /// another page is over it is dropped.
    bool pageActive() const { return m_pageActive; }
    void setPageActive(bool active);
    quint64 loadGeneration() const { return m_generation.value(); }

signals:
    void changed();

private:
    QCoro::Task<> load(std::optional<QString> message = std::nullopt);
    QCoro::Task<> testSignal(Generation::Token token);
    QCoro::Task<> check();
    void coolUntil(const QDateTime& until);
    void coolDownEnded();

    Clock& m_clock;
    PinSignInConfig m_config;
    bool m_shown = false;
    bool m_pageActive = true;
    Stage m_stage = Stage::loading;
    std::optional<PinEntry> m_entry;
    QList<int> m_digits;
    std::optional<int> m_pinLength = 6;
    int m_maximumLength = 6;
    Generation m_generation;
    bool m_busy = false;
    std::optional<QString> m_status;
    std::optional<QDateTime> m_coolUntil;
    QPointer<Timer> m_coolTimer;
    bool m_lockedOut = false;
    std::optional<Signal> m_signal;
};

} // namespace vantorel
