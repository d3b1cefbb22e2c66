/*
 * Checkpoints a WAL database's log on its own thread, through a second connection to the same
 * file. The constructor opens that connection and gives up, starting nothing, when the file is not
 * in WAL mode or cannot be read. Otherwise it replaces the main connection's WAL hook with
 * onCommit and starts the thread. onCommit runs on the committing thread and only raises wanted_
 * under m_. run waits for that flag, checkpoints with the lock released, and counts passes in
 * done_.
 */
#include "library/walcheckpointer.h"

#include <sqlite3.h>

#include "library/librarylog.h"
#include "library/sqliteexception.h"
#include "library/tsqlitedatabase.h"
#include "platform/sys/threadrules.h"

WalCheckpointer::WalCheckpointer(sqlite3* db, const QString& path) : db_(db)
{
    try {
        own_ = std::make_unique<TSQLiteDatabase>(path);
        // a connection learns the file's journal mode from its first read
        if (own_->GetTableString(QStringLiteral("PRAGMA journal_mode")).compare(QLatin1String("wal"),
                                                                                  Qt::CaseInsensitive) != 0) {
            // Not WAL: no hook and no thread are set up, so the destructor finds no joinable
            // thread and does nothing.
            own_.reset();
            return;
        }
    } catch (const ESQLiteException& e) {
        logError("checkpoints", e.message());
        own_.reset();
        return;
    }
    sqlite3_wal_hook(db_, &WalCheckpointer::onCommit, this);
    thread_ = std::thread([this] {
        threads::setName("db-checkpoint");
        run();
    });
}

WalCheckpointer::~WalCheckpointer()
{
    if (!thread_.joinable()) return;
    // The hook is replaced first, so no commit after this point calls onCommit on an object being
    // destroyed.
    sqlite3_wal_autocheckpoint(db_, kPages);  // the default hook again
    {
        std::lock_guard<std::mutex> g(m_);
        stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
}

int WalCheckpointer::checkpoints() const
{
    std::lock_guard<std::mutex> g(m_);
    return done_;
}

int WalCheckpointer::onCommit(void* self, sqlite3*, const char*, int pages)
{
    if (pages < kPages) return SQLITE_OK;
    auto* w = static_cast<WalCheckpointer*>(self);
    {
        std::lock_guard<std::mutex> g(w->m_);
        w->wanted_ = true;
    }
    w->cv_.notify_one();
    return SQLITE_OK;
}

bool WalCheckpointer::busy() const
{
    std::lock_guard<std::mutex> g(m_);
    return wanted_ || running_;
}

void WalCheckpointer::run()
{
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
        cv_.wait(g, [this] { return wanted_ || stop_; });
        if (stop_) return;
        wanted_ = false;
        // running_ is set before the lock is dropped, so busy() stays true from the request until
        // the pass ends.
        running_ = true;
        g.unlock();
        const int rc = sqlite3_wal_checkpoint_v2(own_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // A PASSIVE checkpoint copies what it can without waiting on other connections, so
        // SQLITE_BUSY is an expected result and is not logged.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            logError("checkpoint", QString::fromUtf8(sqlite3_errmsg(own_->handle())));
        g.lock();
        running_ = false;
        ++done_;
    }
}
