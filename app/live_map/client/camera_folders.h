#pragma once

#include <QDir>
#include <QFuture>
#include <QString>

namespace vantorel::camera_folders {

/// Camera files are downloaded into temporary folders whose names begin with this.
inline constexpr QLatin1StringView prefix{"vantorel-camera-"};

/// Marks a new camera folder as this process's and narrows it to its owner (0700). False when
/// either failed; the caller then drops the folder.
bool claim(const QString& folder);

/// Removes this user's camera folders under `root` that no running process holds: their
/// owner has ended, or they carry no owner mark and were last changed over `unmarkedAgeS`
/// seconds ago. Folders of other users and links are left alone. Returns how many went.
int sweepStale(const QString& root = QDir::tempPath(), qint64 unmarkedAgeS = 600);

/// sweepStale() on the thread pool, so a start with much old footage does not hold up the
/// first frame. The future gives how many went.
QFuture<int> sweepStaleInBackground(const QString& root = QDir::tempPath());

/// Removes a camera folder with everything in it on the thread pool: letting go of a large
/// file takes the file system milliseconds, which the UI thread must not wait for.
QFuture<bool> removeInBackground(const QString& folder);

} // namespace vantorel::camera_folders
