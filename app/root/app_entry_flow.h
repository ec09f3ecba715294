#pragma once

#include "platform/single_instance_links.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QQmlApplicationEngine;

class QNetworkAccessManager;

namespace vantorel {

class VantorelAppState;

/// What the application entry needs of the platform, handed in so the start-up order can be
/// checked without a real web environment or a second process.
struct AppEntryServices
{
    /// Becomes the running instance, or hands the links to the one that runs.
    std::function<SingleInstanceLinks::Startup(const QStringList& arguments)> startSingleInstance;
    /// Prepares the shared web-view environment; returns when it is ready.
    std::function<void()> initializeBrowserEnvironment;
    /// Starts reading the cached theme and wallpaper without waiting for them.
    std::function<void()> startThemeCacheReads;
    /// Called with the root's state before the root is loaded.
    std::function<void(VantorelAppState&)> prepareRoot;
    /// The first screen of the root, made with the root's state; empty shows the splash.
    QUrl homeUrl;
    /// The current pre-start's strip the app shell shows around the navigator; empty shows none.
    QUrl prestartStripUrl;

    /// The services of the real application over the app's network manager, which must
    /// outlive them.
    static AppEntryServices standard(QNetworkAccessManager& network);
};

/// The application entry after the hand-over: a title-bar launch runs only its small view;
/// otherwise the single-instance check, the web-view environment, the theme cache reads and
/// the root. Answers one of the engine's entry results.
int runApplicationEntry(QQmlApplicationEngine& engine, const QStringList& arguments, AppEntryServices services);

} // namespace vantorel
