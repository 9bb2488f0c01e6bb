/*
 * Keeps identities, boards and one best entry per player and board in SQLite, and works out ranks
 * by counting rows instead of storing them. AddIdentity and Upload pass a closure to Impl::Write,
 * which queues a job, wakes WriterLoop and blocks until CommitBatch has settled it; Upload then
 * counts its rank through Impl::Read. Reads borrow a pooled connection, or open one when none is
 * idle. The statements in Queries and WriteConnection are compiled once per connection, so each
 * use has to bind, step and reset them. Backup needs no open store and works from two paths.
 */
#include "server/SqliteStore.h"

// Design note: SQLite allows one writer at a time, so every write is funnelled through one thread
// that owns the only writing connection. It drains whatever is queued into one transaction and
// fulfils the waiting callers only after COMMIT returned, which gives group commit (one flush for
// many uploads) without acknowledging anything that is not durable. Readers never wait for the
// writer: WAL lets each read connection see the last commit.

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "server/SqliteConnection.h"

namespace dino::server {
namespace {

// "DGLB": marks a file as a leaderboard store, so a foreign database is refused instead of changed.
constexpr std::int64_t kApplicationId = 0x44474C42;
// Upper bound on the jobs in one transaction. With 300 jobs queued, the first pass commits 256 and
// the next pass takes the other 44.
constexpr std::size_t kMaxBatch = 256;

// The primary key on entries allows one row per player and board, which is why Upload updates an
// existing row. The index entries_by_rank has the same column order as the ORDER BY in kRows, so a
// page is read in index order without a sort. A change to the ranking order has to reach the
// index, kRows and kRankOf together.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS identities (
    id INTEGER PRIMARY KEY,
    token_hash TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS boards (
    id INTEGER PRIMARY KEY,
    key TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS entries (
    board_id INTEGER NOT NULL REFERENCES boards (id),
    identity_id INTEGER NOT NULL REFERENCES identities (id),
    name TEXT NOT NULL,
    score INTEGER NOT NULL,
    reached_at INTEGER NOT NULL,
    PRIMARY KEY (board_id, identity_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS entries_by_rank ON entries (board_id, score DESC, reached_at, identity_id);
)sql";

constexpr std::string_view kIdentityByHash = "SELECT id FROM identities WHERE token_hash = ?1";
constexpr std::string_view kBoardByKey = "SELECT id FROM boards WHERE key = ?1";
// Queries::Entry reads these columns by position: 0 is the score, 1 the time it was reached, 2 the
// name.
constexpr std::string_view kEntryOf =
    "SELECT score, reached_at, name FROM entries WHERE board_id = ?1 AND identity_id = ?2";
// Rank is one plus the entries ahead: higher scores, then equal scores reached earlier, then equal
// scores and times with a lower identity id. With entries of 90, 80 at time 5 and 80 at time 7,
// the last one gets 1 + 1 + 1 + 0 = 3. The tie-breaks must agree with the ORDER BY in kRows, or a
// player's rank would differ from their place in the list.
constexpr std::string_view kRankOf =
    "SELECT 1 + (SELECT COUNT(*) FROM entries WHERE board_id = ?1 AND score > ?2)"
    " + (SELECT COUNT(*) FROM entries WHERE board_id = ?1 AND score = ?2 AND reached_at < ?3)"
    " + (SELECT COUNT(*) FROM entries WHERE board_id = ?1 AND score = ?2 AND reached_at = ?3"
    " AND identity_id < ?4)";
constexpr std::string_view kCount = "SELECT COUNT(*) FROM entries WHERE board_id = ?1";
constexpr std::string_view kRows = "SELECT name, score FROM entries WHERE board_id = ?1"
                                   " ORDER BY score DESC, reached_at, identity_id LIMIT ?2 OFFSET ?3";

std::int64_t MicrosecondsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns the first column of the first row, or nothing when the query has no row.
std::optional<std::int64_t> SingleInt(SqliteStatement& statement) {
    std::optional<std::int64_t> value;
    if (statement.Step()) {
        value = statement.ColumnInt(0);
    }
    // Without the rewind the SELECT would stay open and keep its connection on an old snapshot; it
    // also clears the bindings for the next caller.
    statement.Reset();
    return value;
}

// The statements both kinds of connection use to read.
struct Queries {
    // Compiling the statements needs the tables to exist, so a Queries can only be built on a
    // database whose schema is in place.
    explicit Queries(sqlite3* db)
        : identityByHash(db, kIdentityByHash), boardByKey(db, kBoardByKey), entryOf(db, kEntryOf), rankOf(db, kRankOf),
          count(db, kCount), rows(db, kRows) {}

    std::optional<std::int64_t> IdentityId(const TokenHash& hash) { return SingleInt(identityByHash.Bind(1, hash)); }
    std::optional<std::int64_t> BoardId(const std::string& board) { return SingleInt(boardByKey.Bind(1, board)); }

    struct Stored {
        std::int64_t score = 0;
        std::int64_t reachedAt = 0;
        std::string name;
    };
    // Gives nothing when the player has no entry on this board; Upload uses that to choose between
    // insert and update.
    std::optional<Stored> Entry(std::int64_t boardId, std::int64_t identityId) {
        entryOf.Bind(1, boardId).Bind(2, identityId);
        std::optional<Stored> stored;
        if (entryOf.Step()) {
            stored = Stored{entryOf.ColumnInt(0), entryOf.ColumnInt(1), entryOf.ColumnText(2)};
        }
        entryOf.Reset();
        return stored;
    }
    // Takes the score and time from the caller instead of looking them up, so the result is the
    // place those values hold among the rows now stored. The comparisons are strict, so the entry
    // does not count itself.
    std::int64_t Rank(std::int64_t boardId, std::int64_t identityId, const Stored& stored) {
        rankOf.Bind(1, boardId).Bind(2, stored.score).Bind(3, stored.reachedAt).Bind(4, identityId);
        return SingleInt(rankOf).value_or(0);
    }
    std::int64_t Count(std::int64_t boardId) { return SingleInt(count.Bind(1, boardId)).value_or(0); }
    // Ranks start at 1 while OFFSET starts at 0, hence the minus one. For firstRank 4 and howMany
    // 3 the query skips 3 rows and the loop numbers the results 4, 5 and 6. Fewer rows come back
    // when the board ends sooner.
    std::vector<BoardEntry> Rows(std::int64_t boardId, std::int64_t firstRank, std::int64_t howMany) {
        rows.Bind(1, boardId).Bind(2, howMany).Bind(3, firstRank - 1);
        std::vector<BoardEntry> entries;
        for (std::int64_t rank = firstRank; rows.Step(); ++rank) {
            entries.push_back(BoardEntry{rank, rows.ColumnText(0), rows.ColumnInt(1)});
        }
        rows.Reset();
        return entries;
    }

    SqliteStatement identityByHash;
    SqliteStatement boardByKey;
    SqliteStatement entryOf;
    SqliteStatement rankOf;
    SqliteStatement count;
    SqliteStatement rows;
};

struct ReadConnection {
    explicit ReadConnection(const std::filesystem::path& file) : connection(file, false), queries(connection.Handle()) {
        // Makes SQLite reject writes on this connection, so a statement added to Queries by
        // mistake cannot bypass the writer thread.
        connection.Execute("PRAGMA query_only = ON");
    }
    SqliteConnection connection;
    Queries queries;
};

// The writer's own statements, on the one connection allowed to write.
struct WriteConnection {
    // The comma expression runs Prepare once the connection is open and before the first statement
    // is compiled. This relies on the members being declared in the order connection, queries,
    // then the other statements, because that is the order they are initialised in.
    explicit WriteConnection(const std::filesystem::path& file)
        : connection(file, true), queries((Prepare(), connection.Handle())),
          insertIdentity(connection.Handle(), "INSERT OR IGNORE INTO identities (token_hash, created_at)"
                                              " VALUES (?1, ?2)"),
          insertBoard(connection.Handle(), "INSERT OR IGNORE INTO boards (key) VALUES (?1)"),
          insertEntry(connection.Handle(), "INSERT INTO entries (board_id, identity_id, name, score, reached_at)"
                                           " VALUES (?1, ?2, ?3, ?4, ?5)"),
          updateBest(connection.Handle(), "UPDATE entries SET name = ?3, score = ?4, reached_at = ?5"
                                          " WHERE board_id = ?1 AND identity_id = ?2"),
          updateName(connection.Handle(), "UPDATE entries SET name = ?3 WHERE board_id = ?1 AND identity_id = ?2") {}

    // Runs before any statement is prepared: the schema must exist for them.
    int Prepare() {
        connection.Execute("PRAGMA journal_mode = WAL");
        connection.Execute("PRAGMA synchronous = FULL");
        SqliteStatement applicationId(connection.Handle(), "PRAGMA application_id");
        const std::int64_t id = SingleInt(applicationId).value_or(0);
        SqliteStatement tables(connection.Handle(), "SELECT COUNT(*) FROM sqlite_master");
        const std::int64_t tableCount = SingleInt(tables).value_or(0);
        // Accepts a file that carries our id, or one with id 0 and nothing in sqlite_master, which
        // is a new database. Id 0 with tables present belongs to something else and is rejected
        // before the schema is applied.
        if (id != kApplicationId && (id != 0 || tableCount != 0)) {
            throw StoreUnavailable("the file holds another kind of database");
        }
        // The tables and the application id commit together. If the tables could be stored without
        // the id, the next start would see id 0 with tables present and refuse the store.
        connection.Execute("BEGIN IMMEDIATE");
        connection.Execute(kSchema);
        connection.Execute("PRAGMA application_id = " + std::to_string(kApplicationId));
        connection.Execute("COMMIT");
        return 0;
    }

    // Strictly increasing for the life of this connection, even when two writes share a
    // microsecond or the clock steps back: after 1000, a clock reading of 998 gives 1001. Equal
    // scores are therefore ordered by which was written first.
    std::int64_t NextTime() {
        lastTime = std::max(lastTime + 1, MicrosecondsNow());
        return lastTime;
    }

    // The insert is ignored when the key already exists, and the lookup afterwards finds the id in
    // both cases. SQLite's last insert id would not do here, since an ignored insert leaves it
    // unchanged.
    std::int64_t BoardIdCreating(const std::string& board) {
        insertBoard.Bind(1, board);
        insertBoard.Step();
        insertBoard.Reset();
        return queries.BoardId(board).value_or(0);
    }

    // For statements that return no rows: one step carries out the whole change.
    void Run(SqliteStatement& statement) {
        statement.Step();
        statement.Reset();
    }

    // Declared first so that it is destroyed last: the statements below are finalised while their
    // connection is still open.
    SqliteConnection connection;
    Queries queries;
    SqliteStatement insertIdentity;
    SqliteStatement insertBoard;
    SqliteStatement insertEntry;
    SqliteStatement updateBest;
    SqliteStatement updateName;
    std::int64_t lastTime = 0;
};

// Lives on the stack of the thread waiting in Impl::Write, and the queue holds only a pointer to
// it. Once the promise is fulfilled that thread may return, so the writer must not touch the job
// afterwards.
struct WriteJob {
    std::function<void(WriteConnection&)> run;
    std::promise<void> done;
};

} // namespace

struct SqliteStore::Impl {
    explicit Impl(const std::filesystem::path& file) : file(file), writer(file) {
        // Started in the body, when the queue, mutex and condition variable that WriterLoop uses
        // have all been constructed. If opening the writer throws, no thread exists yet.
        writerThread = std::thread([this] { WriterLoop(); });
    }

    ~Impl() {
        {
            // The flag changes under the mutex so that the writer cannot check its wait condition,
            // miss the change and then sleep through the notification.
            const std::lock_guard lock(queueMutex);
            stopping = true;
        }
        queueReady.notify_all();
        // WriterLoop leaves only when the queue is empty, so the join also waits for the jobs
        // queued before closing.
        writerThread.join();
    }

    // Runs the closure on the writer thread and returns after its commit. Because the caller
    // blocks here, closures may capture its locals by reference.
    void Write(std::function<void(WriteConnection&)> run) {
        WriteJob job{std::move(run), {}};
        std::future<void> done = job.done.get_future();
        {
            const std::lock_guard lock(queueMutex);
            // A job queued after the writer thread has left would never be settled, and its caller
            // would wait forever.
            if (stopping) {
                throw StoreUnavailable("the store is closing");
            }
            queue.push_back(&job);
        }
        queueReady.notify_one();
        // Rethrows on the calling thread whatever made the batch fail.
        done.get();
    }

    void WriterLoop() {
        for (;;) {
            std::vector<WriteJob*> batch;
            {
                std::unique_lock lock(queueMutex);
                queueReady.wait(lock, [this] { return stopping || !queue.empty(); });
                // The wait ends on an empty queue only when the store is stopping, so this is the
                // exit. While jobs remain, stopping does not end the loop.
                if (queue.empty()) {
                    return;
                }
                while (!queue.empty() && batch.size() < kMaxBatch) {
                    batch.push_back(queue.front());
                    queue.pop_front();
                }
            }
            // Runs with the mutex released, so callers can queue more jobs during the commit;
            // those form the next batch.
            CommitBatch(batch);
        }
    }

    // The batch succeeds or fails as a whole: an exception from one job rolls back the others too,
    // and every waiting caller receives that same exception.
    void CommitBatch(const std::vector<WriteJob*>& batch) {
        try {
            writer.connection.Execute("BEGIN IMMEDIATE");
            for (WriteJob* job : batch) {
                job->run(writer);
            }
            writer.connection.Execute("COMMIT");
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // Calls SQLite directly and ignores the result. ROLLBACK fails when BEGIN itself
            // failed, and an exception thrown here would leave the promises unsettled and escape
            // the writer thread.
            sqlite3_exec(writer.connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            for (WriteJob* job : batch) {
                job->done.set_exception(failure);
            }
            return;
        }
        for (WriteJob* job : batch) {
            job->done.set_value();
        }
    }

    // The lock covers only taking and returning a connection, not the query, so reads run side by
    // side. The pool grows to the highest number of simultaneous reads. If the work throws, the
    // connection is closed instead of going back to the pool.
    template <typename Work>
    auto Read(Work&& work) {
        std::unique_ptr<ReadConnection> reader;
        {
            const std::lock_guard lock(readersMutex);
            if (!idleReaders.empty()) {
                reader = std::move(idleReaders.back());
                idleReaders.pop_back();
            }
        }
        if (!reader) {
            reader = std::make_unique<ReadConnection>(file);
        }
        auto result = work(reader->queries);
        const std::lock_guard lock(readersMutex);
        idleReaders.push_back(std::move(reader));
        return result;
    }

    std::filesystem::path file;
    // After construction only the writer thread uses this, through CommitBatch and the closures it
    // runs, so it has no lock.
    WriteConnection writer;
    std::mutex queueMutex;
    std::condition_variable queueReady;
    // Guarded by queueMutex, as is stopping.
    std::deque<WriteJob*> queue;
    bool stopping = false;
    std::thread writerThread;
    std::mutex readersMutex;
    std::vector<std::unique_ptr<ReadConnection>> idleReaders;
};

SqliteStore::SqliteStore(const std::filesystem::path& file) {
    try {
        // A bare file name has no parent folder to create.
        if (file.has_parent_path()) {
            std::filesystem::create_directories(file.parent_path());
        }
        impl = std::make_unique<Impl>(file);
    } catch (const std::exception& error) {
        throw std::runtime_error("leaderboard store " + file.string() + ": " + error.what());
    }
}

// Defined here because unique_ptr needs the complete Impl type to delete it.
SqliteStore::~SqliteStore() = default;

bool SqliteStore::AddIdentity(const TokenHash& hash) {
    bool added = false;
    impl->Write([&](WriteConnection& writer) {
        writer.insertIdentity.Bind(1, hash).Bind(2, writer.NextTime());
        writer.Run(writer.insertIdentity);
        // SQLite reports 1 change for a new row and 0 when the hash was already there. It has to
        // be read inside the job, before the next write on this connection replaces the count.
        added = sqlite3_changes(writer.connection.Handle()) == 1;
    });
    return added;
}

bool SqliteStore::HasIdentity(const TokenHash& hash) {
    return impl->Read([&](Queries& queries) { return queries.IdentityId(hash).has_value(); });
}

// Returns nothing, and stores nothing, when the token hash is unknown. Otherwise the row is
// inserted or updated and the outcome holds the player's best score, which may be higher than the
// one uploaded.
std::optional<UploadOutcome> SqliteStore::Upload(const std::string& board, const TokenHash& hash,
                                                 const std::string& name, std::int64_t score) {
    std::optional<UploadOutcome> outcome;
    std::int64_t boardId = 0;
    std::int64_t identityId = 0;
    Queries::Stored after;
    impl->Write([&](WriteConnection& writer) {
        const std::optional<std::int64_t> identity = writer.queries.IdentityId(hash);
        if (!identity) {
            return;
        }
        identityId = *identity;
        boardId = writer.BoardIdCreating(board);
        const std::optional<Queries::Stored> before = writer.queries.Entry(boardId, identityId);
        after = Queries::Stored{score, 0, name};
        if (!before) {
            after.reachedAt = writer.NextTime();
            writer.insertEntry.Bind(1, boardId)
                .Bind(2, identityId)
                .Bind(3, name)
                .Bind(4, score)
                .Bind(5, after.reachedAt);
            writer.Run(writer.insertEntry);
        } else if (score > before->score) {
            after.reachedAt = writer.NextTime();
            writer.updateBest.Bind(1, boardId)
                .Bind(2, identityId)
                .Bind(3, name)
                .Bind(4, score)
                .Bind(5, after.reachedAt);
            writer.Run(writer.updateBest);
        } else {
            after = Queries::Stored{before->score, before->reachedAt, name};
            writer.updateName.Bind(1, boardId).Bind(2, identityId).Bind(3, name);
            writer.Run(writer.updateName);
        }
        // The rank of 0 is a placeholder until the count after the commit.
        outcome = UploadOutcome{0, after.score, name};
    });
    if (outcome) {
        // Counting the rows above an entry walks a good part of the rank index on a large board;
        // done in the single writer it would cap every upload behind it. After COMMIT any reader
        // sees the entry, so the rank is counted there, alongside the other requests.
        outcome->rank = impl->Read([&](Queries& queries) { return queries.Rank(boardId, identityId, after); });
    }
    return outcome;
}

// A board nobody has uploaded to yet has no row and gives an empty list.
std::vector<BoardEntry> SqliteStore::Top(const std::string& board, int limit) {
    return impl->Read([&](Queries& queries) {
        const std::optional<std::int64_t> boardId = queries.BoardId(board);
        return boardId ? queries.Rows(*boardId, 1, limit) : std::vector<BoardEntry>{};
    });
}

// An unknown board, an unknown player and a player without an entry on the board all give the
// default page.
AroundPage SqliteStore::Around(const std::string& board, const TokenHash& hash, int limit) {
    return impl->Read([&](Queries& queries) {
        AroundPage page;
        const std::optional<std::int64_t> boardId = queries.BoardId(board);
        const std::optional<std::int64_t> identityId = queries.IdentityId(hash);
        if (!boardId || !identityId) {
            return page;
        }
        const std::optional<Queries::Stored> stored = queries.Entry(*boardId, *identityId);
        if (!stored) {
            return page;
        }
        page.rank = queries.Rank(*boardId, *identityId, *stored);
        const RankWindow window = AroundWindow(page.rank, queries.Count(*boardId), limit);
        // Both ends of the window are included, so ranks 8 to 12 ask for 12 - 8 + 1 = 5 rows.
        page.entries = queries.Rows(*boardId, window.first, window.last - window.first + 1);
        return page;
    });
}

bool SqliteStore::Healthy() {
    try {
        return impl->Read([](Queries& queries) {
            // The result is dropped; what counts is whether a real query gets through a read
            // connection without throwing.
            queries.BoardId("");
            return true;
        });
    } catch (const StoreUnavailable&) {
        return false;
    }
}

void SqliteStore::Backup(const std::filesystem::path& source, const std::filesystem::path& target) {
    const std::string context = "backup of " + source.string() + " to " + target.string();
    if (!std::filesystem::exists(source)) {
        throw std::runtime_error(context + ": no such store");
    }
    std::filesystem::path partial = target;
    partial += ".partial";
    try {
        SqliteConnection from(source, false);
        SqliteStatement applicationId(from.Handle(), "PRAGMA application_id");
        if (SingleInt(applicationId).value_or(0) != kApplicationId) {
            throw StoreUnavailable("the source is not a leaderboard store");
        }
        // Clears what an interrupted earlier backup may have left under this name.
        std::filesystem::remove(partial);
        {
            // The inner scope closes the copy before it is renamed.
            SqliteConnection to(partial, true);
            sqlite3_backup* backup = sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main");
            if (backup == nullptr) {
                throw StoreUnavailable(sqlite3_errmsg(to.Handle()));
            }
            int step = SQLITE_OK;
            // The argument -1 asks for all remaining pages in one call. Busy and locked are
            // temporary, so the step is repeated after 20 ms; SQLITE_DONE or another error ends
            // the loop.
            while ((step = sqlite3_backup_step(backup, -1)) == SQLITE_OK || step == SQLITE_BUSY ||
                   step == SQLITE_LOCKED) {
                if (step != SQLITE_OK) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            // Comes before the check so that the backup object is released on failure too. The
            // loop's own result in step is what gets reported.
            sqlite3_backup_finish(backup);
            if (step != SQLITE_DONE) {
                throw StoreUnavailable(sqlite3_errstr(step));
            }
        }
        std::filesystem::rename(partial, target);
    } catch (const std::exception& error) {
        std::error_code ignored;
        // The error_code overload does not throw, so a failed clean-up cannot replace the error
        // being reported.
        std::filesystem::remove(partial, ignored);
        throw std::runtime_error(context + ": " + error.what());
    }
}

} // namespace dino::server
