// The server's databases behind one small interface: SQLite (a file, the default) or
// PostgreSQL (a connection string), statements written once with ? placeholders.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A statement's parameter: text, a whole number, bytes, or NULL.
struct srv_param {
    enum kind_t { TEXT, INT, BLOB, NUL } kind = NUL;
    std::string text;  // TEXT and BLOB bytes
    long long num = 0;
    static srv_param t(std::string s) { return {TEXT, std::move(s), 0}; }
    static srv_param i(long long v) { return {INT, {}, v}; }
    static srv_param b(std::string bytes) { return {BLOB, std::move(bytes), 0}; }
};

// A result row: each column as bytes (text, a number written out, or a blob), or none.
using srv_row = std::vector<std::optional<std::string>>;

// One connection. Not shared between threads: each thread opens its own.
class srv_db {
public:
    virtual ~srv_db() = default;
    // Runs one statement; rows gets what it returns. false with why on an error, and
    // lost() then says whether the connection itself is gone (the server answers 503).
    virtual bool exec(const std::string& sql, const std::vector<srv_param>& params,
                      std::vector<srv_row>* rows, std::string& why) = 0;
    virtual bool lost() const = 0;
    // "sqlite" or "postgresql": the few statements that differ look at it.
    virtual const char* kind() const = 0;

    bool exec(const std::string& sql, std::string& why) { return exec(sql, {}, nullptr, why); }
};

// Opens a connection to URL ("sqlite:FILE" or "postgresql://..."); nullptr with why.
std::unique_ptr<srv_db> srv_db_open(const std::string& url, std::string& why);
// The URL with any password replaced by ***, for logs and messages.
std::string srv_db_safe_url(const std::string& url);
