#include "app/LabLink.h"

#include "lab/LabSettings.h"
#include "lab/Shipper.h"
#include "store/InventoryChanges.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>

namespace lablink {

namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}
// Shared with the sinks, so a row journalled while the link closes never reaches a dead shipper.
std::shared_ptr<lab::Shipper>& current() {
    static std::shared_ptr<lab::Shipper> s;
    return s;
}
std::shared_ptr<lab::Shipper> shipper() {
    std::lock_guard l(mutex());
    return current();
}
QPointer<QLabel>& label() {
    static QPointer<QLabel> l;
    return l;
}

} // namespace

std::optional<QString> start(QWidget* startPage) {
    stop();
    const QString path = lab::settingsPath();
    const lab::SettingsResult read = lab::readSettings(path);
    if (!read.settings) {
        if (read.error.isEmpty())
            return std::nullopt; // no file: the station works alone
        std::printf("Lab database off: %s\n", qPrintable(read.error));
        std::fflush(stdout);
        return QStringLiteral("Lab database off: %1. The station counts on without it.").arg(read.error);
    }
    lab::Settings settings = *read.settings;
    // A password file named without a folder sits beside the settings file.
    if (!settings.passwordFile.isEmpty() && QFileInfo(settings.passwordFile).isRelative())
        settings.passwordFile = QFileInfo(path).dir().filePath(settings.passwordFile);
    std::optional<QString> warning;
    if (const lab::Password p = lab::readPassword(settings.passwordFile); !p.error.isEmpty())
        warning = QStringLiteral("Lab database: %1. The station counts on without the database until it is "
                                 "corrected.")
                      .arg(p.error);

    auto s = std::make_shared<lab::Shipper>(settings, SettingsStore::Path_Data());
    s->start();
    {
        std::lock_guard l(mutex());
        current() = s;
    }
    inventorychanges::setListener([](const QString& source, const InventoryEntry& entry, bool removed) {
        if (const auto s = shipper())
            s->add(lab::InventoryChange{source, entry.strRemainder, entry.dtTime, removed});
    });

    if (startPage) {
        auto* line = new QLabel(startPage);
        line->setObjectName("lblLabDatabase");
        line->setAlignment(Qt::AlignCenter);
        line->setText(statusText());
        if (auto* grid = qobject_cast<QGridLayout*>(startPage->layout()))
            grid->addWidget(line, grid->rowCount(), 0, 1, grid->columnCount());
        label() = line;
        // Read from the shipper's status, which it keeps without the database: never waits for it.
        auto* timer = new QTimer(line);
        QObject::connect(timer, &QTimer::timeout, line, [line] { line->setText(statusText()); });
        timer->start(1000);
    }
    return warning;
}

void journalled(const journal::Entry& entry) {
    if (const auto s = shipper())
        s->add(entry);
}

void stop() {
    inventorychanges::setListener({});
    std::shared_ptr<lab::Shipper> s;
    {
        std::lock_guard l(mutex());
        s = std::exchange(current(), nullptr);
    }
    if (!s)
        return;
    // A connection attempt under way is not waited for: the closing goes on, the process ends it.
    if (!s->stop(std::chrono::milliseconds(1000)))
        new std::shared_ptr<lab::Shipper>(std::move(s)); // kept alive for its thread
    if (label())
        label()->setText(QString());
}

QString statusText() {
    const auto s = shipper();
    return s ? lab::statusLine(s->status()) : QString();
}

} // namespace lablink
