// The records' store (srv_store.h): plain SQL that SQLite and PostgreSQL both take, with the
// few differences chosen by the connection's kind.
#include "srv_store.h"

#include <chrono>

namespace {

struct migration {
    int version;
    const char* sqlite;
    const char* postgresql;
};

// The schema, one step a version. A step is never edited once released: a change is a new
// step.
const migration MIGRATIONS[] = {
    {1,
     "CREATE TABLE records ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
     " digest TEXT NOT NULL UNIQUE,"
     " state TEXT NOT NULL,"
     " reason TEXT NOT NULL DEFAULT '',"
     " build TEXT NOT NULL, levels TEXT NOT NULL, name TEXT NOT NULL,"
     " score BIGINT NOT NULL, level BIGINT NOT NULL, steps BIGINT NOT NULL,"
     " submitted BIGINT NOT NULL, verified BIGINT, verify_ms BIGINT,"
     " claimed_by TEXT, claimed_until BIGINT NOT NULL DEFAULT 0,"
     " record BLOB NOT NULL, script BLOB NOT NULL)",
     "CREATE TABLE records ("
     " id BIGSERIAL PRIMARY KEY,"
     " digest TEXT NOT NULL UNIQUE,"
     " state TEXT NOT NULL,"
     " reason TEXT NOT NULL DEFAULT '',"
     " build TEXT NOT NULL, levels TEXT NOT NULL, name TEXT NOT NULL,"
     " score BIGINT NOT NULL, level BIGINT NOT NULL, steps BIGINT NOT NULL,"
     " submitted BIGINT NOT NULL, verified BIGINT, verify_ms BIGINT,"
     " claimed_by TEXT, claimed_until BIGINT NOT NULL DEFAULT 0,"
     " record BYTEA NOT NULL, script BYTEA NOT NULL)"},
    {2,
     "CREATE INDEX records_hall ON records (build, levels, state, score DESC, level DESC, id)",
     "CREATE INDEX records_hall ON records (build, levels, state, score DESC, level DESC, id)"},
    {3, "CREATE INDEX records_pending ON records (state, id)",
     "CREATE INDEX records_pending ON records (state, id)"},
};

bool is_pg(srv_db& db) { return std::string(db.kind()) == "postgresql"; }

long long num(const std::optional<std::string>& v) {
    return v ? std::stoll(*v) : 0;
}

const char* ENTRY_COLUMNS =
    "id, state, reason, build, levels, name, score, level, steps, submitted, verify_ms";

srv_entry entry_of(const srv_row& r) {
    srv_entry e;
    e.id = num(r[0]);
    e.state = r[1].value_or("");
    e.reason = r[2].value_or("");
    e.build = r[3].value_or("");
    e.levels = r[4].value_or("");
    e.name = r[5].value_or("");
    e.score = num(r[6]);
    e.level = num(r[7]);
    e.steps = num(r[8]);
    e.submitted = num(r[9]);
    e.verify_ms = r[10] ? num(r[10]) : -1;
    return e;
}

}  // namespace

long long srv_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int srv_schema_version() { return MIGRATIONS[std::size(MIGRATIONS) - 1].version; }

bool srv_migrate(srv_db& db, std::string& why) {
    bool pg = is_pg(db);
    if (pg) {
        // One server at a time: the others wait here until the schema is there.
        if (!db.exec("SELECT pg_advisory_lock(7274081)", {}, nullptr, why)) return false;
    }
    auto unlock = [&] {
        std::string ignored;
        if (pg) db.exec("SELECT pg_advisory_unlock(7274081)", {}, nullptr, ignored);
    };
    if (!db.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY,"
                 " applied BIGINT NOT NULL)",
                 why)) {
        unlock();
        return false;
    }
    for (const migration& m : MIGRATIONS) {
        std::vector<srv_row> rows;
        if (!db.exec("SELECT version FROM schema_migrations WHERE version = ?",
                     {srv_param::i(m.version)}, &rows, why)) {
            unlock();
            return false;
        }
        if (!rows.empty()) continue;
        bool ok = db.exec(pg ? "BEGIN" : "BEGIN IMMEDIATE", why) &&
                  db.exec(pg ? m.postgresql : m.sqlite, why) &&
                  db.exec("INSERT INTO schema_migrations (version, applied) VALUES (?, ?)",
                          {srv_param::i(m.version), srv_param::i(srv_now())}, nullptr, why) &&
                  db.exec("COMMIT", why);
        if (!ok) {
            std::string ignored;
            db.exec("ROLLBACK", ignored);
            why = "migration " + std::to_string(m.version) + ": " + why;
            unlock();
            return false;
        }
    }
    unlock();
    return true;
}

bool srv_submit(srv_db& db, const srv_submission& s, long long& id, bool& fresh,
                std::string& why) {
    const srv_entry& e = s.entry;
    std::vector<srv_row> rows;
    if (!db.exec("INSERT INTO records (digest, state, build, levels, name, score, level, steps,"
                 " submitted, record, script) VALUES (?, 'pending', ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                 " ON CONFLICT (digest) DO NOTHING RETURNING id",
                 {srv_param::t(s.digest), srv_param::t(e.build), srv_param::t(e.levels),
                  srv_param::t(e.name), srv_param::i(e.score), srv_param::i(e.level),
                  srv_param::i(e.steps), srv_param::i(srv_now()), srv_param::b(s.record),
                  srv_param::b(s.script)},
                 &rows, why))
        return false;
    if (!rows.empty()) {
        id = num(rows[0][0]);
        fresh = true;
        return true;
    }
    fresh = false;
    if (!db.exec("SELECT id FROM records WHERE digest = ?", {srv_param::t(s.digest)}, &rows, why))
        return false;
    if (rows.empty()) {
        why = "the entry of the same game vanished";
        return false;
    }
    id = num(rows[0][0]);
    return true;
}

int srv_entry_get(srv_db& db, long long id, srv_entry& e, std::string& why) {
    std::vector<srv_row> rows;
    if (!db.exec(std::string("SELECT ") + ENTRY_COLUMNS + " FROM records WHERE id = ?",
                 {srv_param::i(id)}, &rows, why))
        return -1;
    if (rows.empty()) return 0;
    e = entry_of(rows[0]);
    return 1;
}

int srv_record_get(srv_db& db, long long id, std::string& record, std::string& script,
                   std::string& why) {
    std::vector<srv_row> rows;
    if (!db.exec("SELECT record, script FROM records WHERE id = ? AND state = 'verified'",
                 {srv_param::i(id)}, &rows, why))
        return -1;
    if (rows.empty()) return 0;
    record = rows[0][0].value_or("");
    script = rows[0][1].value_or("");
    return 1;
}

int srv_claim(srv_db& db, const std::string& worker, int lease, long long& id, std::string& record,
              std::string& script, srv_entry& claimed, std::string& why) {
    long long now = srv_now();
    std::string sql = std::string("UPDATE records SET claimed_by = ?, claimed_until = ?"
                                  " WHERE id = (SELECT id FROM records WHERE state = 'pending'"
                                  " AND claimed_until < ? ORDER BY id LIMIT 1") +
                      (is_pg(db) ? " FOR UPDATE SKIP LOCKED" : "") +
                      ") AND state = 'pending' RETURNING record, script, " + ENTRY_COLUMNS;
    std::vector<srv_row> rows;
    if (!db.exec(sql, {srv_param::t(worker), srv_param::i(now + lease), srv_param::i(now)}, &rows,
                 why))
        return -1;
    if (rows.empty()) return 0;
    record = rows[0][0].value_or("");
    script = rows[0][1].value_or("");
    srv_row rest(rows[0].begin() + 2, rows[0].end());
    claimed = entry_of(rest);
    id = claimed.id;
    return 1;
}

bool srv_finish(srv_db& db, long long id, bool verified, const std::string& reason,
                long long verify_ms, std::string& why) {
    if (verified)
        return db.exec("UPDATE records SET state = 'verified', verified = ?, verify_ms = ?,"
                       " claimed_by = NULL WHERE id = ? AND state = 'pending'",
                       {srv_param::i(srv_now()), srv_param::i(verify_ms), srv_param::i(id)},
                       nullptr, why);
    // A refused game keeps only its verdict: its bytes are not served or kept.
    return db.exec("UPDATE records SET state = 'refused', reason = ?, verified = ?, verify_ms = ?,"
                   " claimed_by = NULL, record = ?, script = ? WHERE id = ? AND state = 'pending'",
                   {srv_param::t(reason), srv_param::i(srv_now()), srv_param::i(verify_ms),
                    srv_param::b(""), srv_param::b(""), srv_param::i(id)},
                   nullptr, why);
}

bool srv_hall(srv_db& db, const std::string& build, const std::string& levels, int limit,
              int offset, std::vector<srv_entry>& out, std::string& why) {
    std::vector<srv_row> rows;
    if (!db.exec(std::string("SELECT ") + ENTRY_COLUMNS +
                     " FROM records WHERE build = ? AND levels = ? AND state = 'verified'"
                     " ORDER BY score DESC, level DESC, id LIMIT ? OFFSET ?",
                 {srv_param::t(build), srv_param::t(levels), srv_param::i(limit),
                  srv_param::i(offset)},
                 &rows, why))
        return false;
    out.clear();
    for (const srv_row& r : rows) out.push_back(entry_of(r));
    return true;
}

long long srv_rank(srv_db& db, const srv_entry& e, std::string& why) {
    if (e.state != "verified") return 0;
    std::vector<srv_row> rows;
    if (!db.exec("SELECT COUNT(*) FROM records WHERE build = ? AND levels = ? AND"
                 " state = 'verified' AND (score > ? OR (score = ? AND level > ?) OR"
                 " (score = ? AND level = ? AND id < ?))",
                 {srv_param::t(e.build), srv_param::t(e.levels), srv_param::i(e.score),
                  srv_param::i(e.score), srv_param::i(e.level), srv_param::i(e.score),
                  srv_param::i(e.level), srv_param::i(e.id)},
                 &rows, why))
        return 0;
    return rows.empty() ? 0 : num(rows[0][0]) + 1;
}

bool srv_counts(srv_db& db, long long& pending, long long& verified, long long& refused,
                std::string& why) {
    std::vector<srv_row> rows;
    if (!db.exec("SELECT state, COUNT(*) FROM records GROUP BY state", {}, &rows, why))
        return false;
    pending = verified = refused = 0;
    for (const srv_row& r : rows) {
        std::string s = r[0].value_or("");
        long long n = num(r[1]);
        if (s == "pending") pending = n;
        if (s == "verified") verified = n;
        if (s == "refused") refused = n;
    }
    return true;
}

bool srv_release_claims(srv_db& db, std::string& why) {
    return db.exec("UPDATE records SET claimed_by = NULL, claimed_until = 0"
                   " WHERE state = 'pending'",
                   why);
}
