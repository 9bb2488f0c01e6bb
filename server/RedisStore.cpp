/*
 * Answers the leaderboard calls by sending Lua scripts and plain commands to Redis over a pool of
 * connections. A public method supplies keys and values, Evaluate chooses between the cached and
 * the full form of a script, and Command borrows a connection, sends, and puts it back. Replies
 * are owned hiredis objects whose type is checked before their data is used. No board data is kept
 * in the process; the pool is the state that threads share and change, under its own mutex.
 */
#include "server/RedisStore.h"

// Design note: a board's sorted set gives every member the score 0, so Redis orders the members by
// their bytes. A member is "<2147483647 - best, 10 digits><time reached in µs, 16 digits><identity
// id, 20 digits>", which sorts exactly as the ranking rule says: higher best first, then earlier
// time, then older identity. ZRANK is then the rank, with no tie handling on top. Times come from
// the Redis server's own clock, kept strictly rising, so every service process shares one clock.

#include <hiredis/hiredis.h>
#include <openssl/evp.h>

#include <array>
#include <mutex>
#include <stdexcept>

namespace dino::server {
namespace {

constexpr std::string_view kIdentities = "dinogrove:identities";
// INCR on this key numbers identities in creation order, and that number, padded to 20 digits, is
// the last tie-break inside a member.
constexpr std::string_view kIdentitySequence = "dinogrove:identity-sequence";
// Holds the last time handed out, in microseconds. An upload that reads the same or an earlier
// time uses the stored value plus one, so no two new bests share a time.
constexpr std::string_view kClock = "dinogrove:clock";

// KEYS: identities, sequence. ARGV: token hash. Returns 1 when added, 0 when known.
constexpr std::string_view kAddIdentity = R"lua(
if redis.call('HEXISTS', KEYS[1], ARGV[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], ARGV[1], redis.call('INCR', KEYS[2]))
return 1
)lua";

// KEYS: identities, ranks, entries, names, clock. ARGV: token hash, score, name.
// Returns nil for an unknown identity, else {rank, best}.
constexpr std::string_view kUpload = R"lua(
local id = redis.call('HGET', KEYS[1], ARGV[1])
if not id then return false end
local padded = string.format('%020d', tonumber(id))
local score = tonumber(ARGV[2])
local member = redis.call('HGET', KEYS[3], padded)
local best = score
if member then best = 2147483647 - tonumber(string.sub(member, 1, 10)) end
if (not member) or score > best then
  local t = redis.call('TIME')
  local now = tonumber(t[1]) * 1000000 + tonumber(t[2])
  local last = tonumber(redis.call('GET', KEYS[5]) or '0')
  if now <= last then now = last + 1 end
  redis.call('SET', KEYS[5], string.format('%d', now))
  if member then redis.call('ZREM', KEYS[2], member) end
  member = string.format('%010d%016d', 2147483647 - score, now) .. padded
  redis.call('ZADD', KEYS[2], 0, member)
  redis.call('HSET', KEYS[3], padded, member)
  best = score
end
redis.call('HSET', KEYS[4], padded, ARGV[3])
return {redis.call('ZRANK', KEYS[2], member) + 1, best}
)lua";

// KEYS: identities, ranks, entries. ARGV: token hash.
// Returns {-1} for an unknown identity, {0, total} without an entry, else {rank, total}.
constexpr std::string_view kPosition = R"lua(
local id = redis.call('HGET', KEYS[1], ARGV[1])
if not id then return {-1, 0} end
local total = redis.call('ZCARD', KEYS[2])
local member = redis.call('HGET', KEYS[3], string.format('%020d', tonumber(id)))
if not member then return {0, total} end
return {redis.call('ZRANK', KEYS[2], member) + 1, total}
)lua";

// KEYS: ranks, names. ARGV: first and last rank (1-based, inclusive). Returns score, name pairs.
constexpr std::string_view kRange = R"lua(
local members = redis.call('ZRANGE', KEYS[1], tonumber(ARGV[1]) - 1, tonumber(ARGV[2]) - 1)
local out = {}
for _, member in ipairs(members) do
  out[#out + 1] = 2147483647 - tonumber(string.sub(member, 1, 10))
  out[#out + 1] = redis.call('HGET', KEYS[2], string.sub(member, 27)) or ''
end
return out
)lua";

// Hashing the text locally gives the name EVALSHA needs without first asking Redis to load the
// script.
struct Script {
    explicit Script(std::string_view text) : text(text) {
        // Redis names a cached script by the SHA-1 of its text.
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha1(), nullptr);
        static constexpr std::string_view kHex = "0123456789abcdef";
        // Each byte gives two digits, high half first, so the 20-byte SHA-1 becomes 40 characters.
        for (unsigned int i = 0; i < length; ++i) {
            sha += kHex[digest[i] >> 4];
            sha += kHex[digest[i] & 0x0F];
        }
    }
    std::string text;
    std::string sha;
};

struct ReplyDeleter {
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

struct ContextDeleter {
    void operator()(redisContext* context) const { redisFree(context); }
};
using Context = std::unique_ptr<redisContext, ContextDeleter>;

// Board "b1" with part "ranks" gives "dinogrove:board:b1:ranks". The parts in use are ranks (the
// sorted set), entries (identity to member) and names (identity to name).
std::string BoardKey(const std::string& board, std::string_view part) {
    return "dinogrove:board:" + board + ":" + std::string(part);
}

// Turns a reply of an unexpected shape into StoreUnavailable instead of reading a field that its
// type does not fill.
std::int64_t IntegerAt(const redisReply* reply, std::size_t index) {
    if (reply->type != REDIS_REPLY_ARRAY || index >= reply->elements ||
        reply->element[index]->type != REDIS_REPLY_INTEGER) {
        throw StoreUnavailable("unexpected answer from Redis");
    }
    return reply->element[index]->integer;
}

} // namespace

struct RedisStore::Impl {
    Impl(std::string host, int port)
        : host(std::move(host)), port(port), addIdentity(kAddIdentity), upload(kUpload), position(kPosition),
          range(kRange) {}

    Context Connect() {
        const timeval timeout{2, 0};
        Context context(redisConnectWithTimeout(host.c_str(), port, timeout));
        // hiredis returns null when it cannot allocate, and otherwise a context whose err is set
        // on failure, so both need checking before use.
        if (!context || context->err != 0) {
            throw StoreUnavailable("cannot reach Redis at " + host + ":" + std::to_string(port) + ": " +
                                   (context ? context->errstr : "out of memory"));
        }
        // The timeout given above covers connecting only; this puts the same two seconds on later
        // reads and writes, so a silent server cannot hold a worker forever.
        redisSetTimeout(context.get(), timeout);
        return context;
    }

    // Runs one command on a pooled connection; a connection that failed is dropped, not reused.
    Reply Command(const std::vector<std::string>& arguments) {
        Context context;
        {
            // The lock covers only taking a connection out, not the network exchange, so commands
            // from several threads run side by side. While borrowed, the connection belongs to
            // this call alone.
            const std::lock_guard lock(poolMutex);
            if (!pool.empty()) {
                context = std::move(pool.back());
                pool.pop_back();
            }
        }
        if (!context) {
            context = Connect();
        }
        // The pointers refer into the arguments, which outlive the call. Explicit lengths let a
        // name contain spaces or zero bytes without being split or cut.
        std::vector<const char*> pointers;
        std::vector<std::size_t> lengths;
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.data());
            lengths.push_back(argument.size());
        }
        Reply reply(static_cast<redisReply*>(
            redisCommandArgv(context.get(), static_cast<int>(arguments.size()), pointers.data(), lengths.data())));
        // A null reply means the connection itself failed, and throwing destroys the context with
        // it. An error answered by Redis is a normal reply: the connection goes back to the pool
        // and the caller must check the type.
        if (!reply) {
            throw StoreUnavailable(std::string("Redis connection failed: ") + context->errstr);
        }
        const std::lock_guard lock(poolMutex);
        pool.push_back(std::move(context));
        return reply;
    }

    // Sends the short hash first and the full text only when Redis does not have the script
    // cached. NOSCRIPT means nothing ran, so sending it again cannot apply an upload twice, and
    // EVAL caches the text for later calls. The key count tells Redis where KEYS end and ARGV
    // begin.
    Reply Evaluate(const Script& script, const std::vector<std::string>& keys, const std::vector<std::string>& values) {
        std::vector<std::string> arguments{"EVALSHA", script.sha, std::to_string(keys.size())};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        arguments.insert(arguments.end(), values.begin(), values.end());
        Reply reply = Command(arguments);
        if (reply->type == REDIS_REPLY_ERROR && std::string_view(reply->str, reply->len).starts_with("NOSCRIPT")) {
            arguments[0] = "EVAL";
            arguments[1] = script.text;
            reply = Command(arguments);
        }
        if (reply->type == REDIS_REPLY_ERROR) {
            throw StoreUnavailable("Redis refused a script: " + std::string(reply->str, reply->len));
        }
        return reply;
    }

    std::vector<BoardEntry> Range(const std::string& board, std::int64_t first, std::int64_t last) {
        std::vector<BoardEntry> entries;
        // This guard is needed for an empty window: a last rank of 0 would become index -1 in the
        // script, which ZRANGE takes as the final member, and the whole board would come back.
        if (last < first) {
            return entries;
        }
        const Reply reply = Evaluate(range, {BoardKey(board, "ranks"), BoardKey(board, "names")},
                                     {std::to_string(first), std::to_string(last)});
        if (reply->type != REDIS_REPLY_ARRAY) {
            throw StoreUnavailable("unexpected answer from Redis");
        }
        // Scores and names alternate, so the pair at i = 2 is the second row; with first = 4 it
        // gets rank 5.
        for (std::size_t i = 0; i + 1 < reply->elements; i += 2) {
            const redisReply* name = reply->element[i + 1];
            entries.push_back(BoardEntry{first + static_cast<std::int64_t>(i / 2),
                                         name->type == REDIS_REPLY_STRING ? std::string(name->str, name->len) : "",
                                         IntegerAt(reply.get(), i)});
        }
        return entries;
    }

    std::string host;
    int port;
    Script addIdentity;
    Script upload;
    Script position;
    Script range;
    std::mutex poolMutex;
    // Idle connections only. One is opened when none is idle, so the pool grows no larger than the
    // highest number of commands that overlapped.
    std::vector<Context> pool;
};

// Fails at construction when Redis is unreachable or answers PING with an error, for example
// because it wants a password. On success the checked connection stays in the pool for the first
// request.
RedisStore::RedisStore(std::string host, int port) : impl(std::make_unique<Impl>(std::move(host), port)) {
    try {
        const Reply reply = impl->Command({"PING"});
        if (reply->type == REDIS_REPLY_ERROR) {
            throw StoreUnavailable(std::string(reply->str, reply->len));
        }
    } catch (const std::exception& error) {
        throw std::runtime_error("leaderboard store redis://" + impl->host + ":" + std::to_string(impl->port) + ": " +
                                 error.what());
    }
}

// Defined here because destroying the unique_ptr needs the complete Impl.
RedisStore::~RedisStore() = default;

bool RedisStore::AddIdentity(const TokenHash& hash) {
    const Reply reply =
        impl->Evaluate(impl->addIdentity, {std::string(kIdentities), std::string(kIdentitySequence)}, {hash});
    // Error replies have already been thrown by Evaluate, so false here means the script found the
    // hash already present.
    return reply->type == REDIS_REPLY_INTEGER && reply->integer == 1;
}

bool RedisStore::HasIdentity(const TokenHash& hash) {
    const Reply reply = impl->Command({"HEXISTS", std::string(kIdentities), hash});
    if (reply->type != REDIS_REPLY_INTEGER) {
        throw StoreUnavailable("unexpected answer from Redis");
    }
    return reply->integer == 1;
}

// A score of 1500 gives the prefix 2147482147 and 2000 gives 2147481647, so the higher score sorts
// first. Scores must not exceed 2147483647, or the prefix turns negative and the byte order no
// longer matches the ranking. An equal score leaves the member alone and so keeps its earlier
// time; a better one removes the old member before adding the new, since the two differ as
// strings.
std::optional<UploadOutcome> RedisStore::Upload(const std::string& board, const TokenHash& hash,
                                                const std::string& name, std::int64_t score) {
    const Reply reply = impl->Evaluate(impl->upload,
                                       {std::string(kIdentities), BoardKey(board, "ranks"), BoardKey(board, "entries"),
                                        BoardKey(board, "names"), std::string(kClock)},
                                       {hash, std::to_string(score), name});
    // The script's false for an unknown identity arrives as a nil reply.
    if (reply->type == REDIS_REPLY_NIL) {
        return std::nullopt;
    }
    return UploadOutcome{IntegerAt(reply.get(), 0), IntegerAt(reply.get(), 1), name};
}

std::vector<BoardEntry> RedisStore::Top(const std::string& board, int limit) {
    return impl->Range(board, 1, limit);
}

AroundPage RedisStore::Around(const std::string& board, const TokenHash& hash, int limit) {
    const Reply reply = impl->Evaluate(
        impl->position, {std::string(kIdentities), BoardKey(board, "ranks"), BoardKey(board, "entries")}, {hash});
    AroundPage page;
    const std::int64_t rank = IntegerAt(reply.get(), 0);
    // Covers both -1, an unknown identity, and 0, a known one without an entry on this board; the
    // caller gets the same empty page for either.
    if (rank < 1) {
        return page;
    }
    page.rank = rank;
    const RankWindow window = AroundWindow(rank, IntegerAt(reply.get(), 1), limit);
    page.entries = impl->Range(board, window.first, window.last);
    return page;
}

bool RedisStore::Healthy() {
    try {
        const Reply reply = impl->Command({"PING"});
        // PONG arrives as a status reply, so an error reply from a reachable server also counts as
        // unhealthy.
        return reply->type == REDIS_REPLY_STATUS;
    } catch (const StoreUnavailable&) {
        return false;
    }
}

} // namespace dino::server
