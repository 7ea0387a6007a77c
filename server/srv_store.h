// The world hall of fame's records in the database: migrations, submissions, the
// verification queue and the verified table. Every function takes the thread's own
// connection; several server processes may share one PostgreSQL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "srv_db.h"

// An entry as the API shows it.
struct srv_entry {
    long long id = 0;
    std::string state;   // "pending", "verified" or "refused"
    std::string reason;  // why it was refused
    std::string build;   // "V1.11" or "V1.10"
    std::string levels;  // the level data's digest, 16 hex digits
    std::string name;    // the hall-of-fame name as UTF-8
    long long score = 0, level = 0, steps = 0;
    long long submitted = 0;  // seconds since 1970
    long long verify_ms = -1;
};

// What a checked submission brings.
struct srv_submission {
    std::string digest;  // of the record's and the script's bytes: the same game is one entry
    std::string record, script;
    srv_entry entry;     // build, levels, name, score, level, steps as the record claims
};

// Runs the migrations not yet applied (each once, in order, in a transaction; PostgreSQL
// servers starting together take turns). false with why.
bool srv_migrate(srv_db& db, std::string& why);
// The schema version the migrations lead to.
int srv_schema_version();

// Stores a submission as pending, or finds the entry of the same game. false with why on a
// database error.
bool srv_submit(srv_db& db, const srv_submission& s, long long& id, bool& fresh, std::string& why);
// An entry by id: 1 found, 0 none, -1 database error.
int srv_entry_get(srv_db& db, long long id, srv_entry& e, std::string& why);
// The record and script bytes of a verified entry: 1, 0 none (or not verified), -1 error.
int srv_record_get(srv_db& db, long long id, std::string& record, std::string& script,
                   std::string& why);
// Takes the oldest pending entry that no live worker holds, for lease seconds: 1 one was
// taken, 0 none waits, -1 error.
int srv_claim(srv_db& db, const std::string& worker, int lease, long long& id, std::string& record,
              std::string& script, srv_entry& claimed, std::string& why);
// The verdict: verified (listed), or refused with its reason (the bytes are dropped).
bool srv_finish(srv_db& db, long long id, bool verified, const std::string& reason,
                long long verify_ms, std::string& why);
// The verified entries of a build and level set, best first.
bool srv_hall(srv_db& db, const std::string& build, const std::string& levels, int limit,
              int offset, std::vector<srv_entry>& out, std::string& why);
// A verified entry's place in its table (1 best), or 0.
long long srv_rank(srv_db& db, const srv_entry& e, std::string& why);
// Counts by state, for /api/stats.
bool srv_counts(srv_db& db, long long& pending, long long& verified, long long& refused,
                std::string& why);
// Gives back every claim (a single SQLite server starting again holds none).
bool srv_release_claims(srv_db& db, std::string& why);
// Seconds since 1970.
long long srv_now();
