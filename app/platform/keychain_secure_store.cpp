/*
 * Reads, writes and removes entries in the system keyring, with one QKeychain job for each call.
 * makeJob prepares the job, run starts it and waits for its finished signal, and the caller then
 * takes the outcome from the job. m_service is read before the wait, and no member is touched
 * after it.
 */
#include "platform/keychain_secure_store.h"

#include "platform/platform_exception.h"

#include <QPointer>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace vantorel {

namespace {

const QString probeKey = QStringLiteral("keyring-probe");

// Uses deleteLater because the coroutine may resume inside the job's own finished signal, where
// deleting the job at once would pull it from under the sender.
struct JobDeleter
{
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType>
using JobPtr = std::unique_ptr<JobType, JobDeleter>;

template <typename JobType>
JobPtr<JobType> makeJob(const QString& service, const QString& key)
{
    JobPtr<JobType> job(new JobType(service));
    // Otherwise the job would delete itself after finishing, while the callers still read its
    // error and text and JobPtr still has to release it.
    job->setAutoDelete(false);
    // Never a plain-text file when the keyring is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<> run(QKeychain::Job* job)
{
    // start() only schedules the work, so connecting after it loses no answer.
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{ }

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw PlatformException(QStringLiteral("Could not read from the secure store."));
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw PlatformException(QStringLiteral("Could not write to the secure store."));
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    // Removing an absent key succeeds, so a removal can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw PlatformException(QStringLiteral("Could not write to the secure store."));
}

QCoro::Task<bool> KeychainSecureStore::probe(QString service)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, probeKey);
    co_await run(job.get());
    // A keyring error becomes false here, not an exception as in read.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

} // namespace vantorel
