// SQLite and PostgreSQL connections for the server (srv_db.h).
#include "srv_db.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>

namespace {

class sqlite_db : public srv_db {
public:
    explicit sqlite_db(sqlite3* h) : db(h) {}
    using srv_db::exec;
    ~sqlite_db() override { sqlite3_close(db); }

    bool exec(const std::string& sql, const std::vector<srv_param>& params,
              std::vector<srv_row>* rows, std::string& why) override {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            why = sqlite3_errmsg(db);
            return false;
        }
        for (size_t i = 0; i < params.size(); i++) {
            const srv_param& p = params[i];
            int n = int(i + 1);
            switch (p.kind) {
            case srv_param::TEXT:
                sqlite3_bind_text(st, n, p.text.data(), int(p.text.size()), SQLITE_TRANSIENT);
                break;
            case srv_param::INT: sqlite3_bind_int64(st, n, p.num); break;
            case srv_param::BLOB:
                sqlite3_bind_blob(st, n, p.text.data(), int(p.text.size()), SQLITE_TRANSIENT);
                break;
            case srv_param::NUL: sqlite3_bind_null(st, n); break;
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!rows) continue;
            srv_row row;
            int cols = sqlite3_column_count(st);
            for (int c = 0; c < cols; c++) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                const void* b = sqlite3_column_blob(st, c);
                int len = sqlite3_column_bytes(st, c);
                row.emplace_back(std::string(static_cast<const char*>(b ? b : ""), size_t(len)));
            }
            rows->push_back(std::move(row));
        }
        bool ok = rc == SQLITE_DONE;
        if (!ok) why = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return ok;
    }
    bool lost() const override { return false; }
    const char* kind() const override { return "sqlite"; }

private:
    sqlite3* db;
};

class pg_db : public srv_db {
public:
    explicit pg_db(PGconn* c) : conn(c) {}
    using srv_db::exec;
    ~pg_db() override { PQfinish(conn); }

    bool exec(const std::string& sql, const std::vector<srv_param>& params,
              std::vector<srv_row>* rows, std::string& why) override {
        // ? placeholders become $1, $2, ... (no statement of ours has a ? inside a string).
        std::string q;
        int n = 0;
        for (char ch : sql) {
            if (ch == '?')
                q += "$" + std::to_string(++n);
            else
                q += ch;
        }
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        for (size_t i = 0; i < params.size(); i++) {
            const srv_param& p = params[i];
            switch (p.kind) {
            case srv_param::TEXT: texts[i] = p.text; break;
            case srv_param::INT: texts[i] = std::to_string(p.num); break;
            case srv_param::BLOB: texts[i] = p.text; formats[i] = 1; break;
            case srv_param::NUL: break;
            }
            values[i] = p.kind == srv_param::NUL ? nullptr : texts[i].data();
            lengths[i] = int(texts[i].size());
        }
        PGresult* res = PQexecParams(conn, q.c_str(), int(params.size()), nullptr, values.data(),
                                     lengths.data(), formats.data(), 0);
        ExecStatusType s = PQresultStatus(res);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            why = PQresultErrorMessage(res);
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            if (why.empty()) why = PQerrorMessage(conn);
            PQclear(res);
            return false;
        }
        if (rows && s == PGRES_TUPLES_OK) {
            int nr = PQntuples(res), nc = PQnfields(res);
            for (int r = 0; r < nr; r++) {
                srv_row row;
                for (int c = 0; c < nc; c++) {
                    if (PQgetisnull(res, r, c)) {
                        row.emplace_back();
                        continue;
                    }
                    const char* v = PQgetvalue(res, r, c);
                    if (PQftype(res, c) == 17) {  // bytea comes as text: \x and hex digits
                        size_t len = 0;
                        unsigned char* raw =
                            PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &len);
                        row.emplace_back(std::string(reinterpret_cast<char*>(raw), len));
                        PQfreemem(raw);
                    } else {
                        row.emplace_back(std::string(v, size_t(PQgetlength(res, r, c))));
                    }
                }
                rows->push_back(std::move(row));
            }
        }
        PQclear(res);
        return true;
    }
    bool lost() const override { return PQstatus(conn) != CONNECTION_OK; }
    const char* kind() const override { return "postgresql"; }

private:
    PGconn* conn;
};

}  // namespace

std::unique_ptr<srv_db> srv_db_open(const std::string& url, std::string& why) {
    if (url.rfind("sqlite:", 0) == 0) {
        std::string path = url.substr(7);
        if (path.empty()) {
            why = "sqlite: needs a file name (sqlite:FILE)";
            return nullptr;
        }
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(path.c_str(), &h,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            why = path + ": " + (h ? sqlite3_errmsg(h) : "cannot open");
            sqlite3_close(h);
            return nullptr;
        }
        sqlite3_busy_timeout(h, 10000);
        auto db = std::make_unique<sqlite_db>(h);
        // WAL: readers do not wait for the writer; NORMAL sync is durable at each checkpoint
        // and never corrupts; FULL keeps each commit itself through a power cut.
        if (!db->exec("PRAGMA journal_mode=WAL", {}, nullptr, why) ||
            !db->exec("PRAGMA synchronous=FULL", why) || !db->exec("PRAGMA foreign_keys=ON", why))
            return nullptr;
        return db;
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        PGconn* c = PQconnectdb(url.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            why = PQerrorMessage(c);
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            PQfinish(c);
            return nullptr;
        }
        auto db = std::make_unique<pg_db>(c);
        if (!db->exec("SET client_min_messages TO WARNING", why)) return nullptr;
        return db;
    }
    why = "a database is sqlite:FILE or postgresql://...";
    return nullptr;
}

std::string srv_db_safe_url(const std::string& url) {
    // postgresql://user:password@host/... -> postgresql://user:***@host/...
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    size_t at = url.find('@', scheme + 3);
    if (at == std::string::npos) return url;
    size_t colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}
