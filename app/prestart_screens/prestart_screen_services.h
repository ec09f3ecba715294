#pragma once

#include "prestart/api/api_client.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

class AppLifecycle;
class Clock;

/// The integer the start-up router raises whenever the signed-in account, the device's handset
/// credential or the kiosk's asset changes; the pre-start screens close themselves on a change.
class PrestartAccessGeneration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)

public:
    using QObject::QObject;

    int value() const { return m_value; }
    void raise()
    {
        ++m_value;
        emit changed();
    }

signals:
    void changed();

private:
    int m_value = 0;
};

/// What every pre-start screen is built with besides its own inputs: the clock, the network,
/// the two directories and the platform it works against. Tests hand in their own.
struct PrestartScreenServices
{
    using Directory = std::function<QCoro::Task<QString>()>;
    /// Answers the path of the image the person picked, or none when they cancelled.
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>()>;

    /// Clock::system() when null; must outlive every screen.
    Clock* clock = nullptr;
    /// Downloads of question images, documents and asset photos; must outlive every screen.
    QNetworkAccessManager* network = nullptr;
    /// The documents directory ("prestart_photos", the image and document caches).
    Directory documentsDirectory;
    /// The application support directory ("prestart_drafts").
    Directory supportDirectory;
    /// The configured platform origin (scheme, host and port).
    QUrl platformOrigin;
    /// The brand's display name, written into the screens' texts.
    QString brandName;
    /// The image chooser of the checklist's photos; the host's file chooser when empty.
    ImagePicker pickImage;
    /// The app's lifecycle (foreground, background); none: always in the foreground.
    AppLifecycle* lifecycle = nullptr;
    /// An asset's latest platform pre-starts through this device's handset client; none: an
    /// asset's history shows only this device's rows.
    std::function<QCoro::Task<ApiResult>(qint64 assetId)> loadAssetHistory;

    Clock& clockOrSystem() const;

    /// The app's: the system clock, the environment's directories, the configured origin and
    /// brand, the host's file chooser.
    static PrestartScreenServices standard(QNetworkAccessManager& network);
};

} // namespace vantorel
