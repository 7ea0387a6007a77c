// The map of the tree in HACKING.md against the tree itself: its table of layers says which
// folder may include which and which prefixes the names in a folder's headers carry, and
// these tests read the table and hold every source under src/ to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = TQ_SOURCE_DIR;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One row of the table of layers: the folder below src/ ("platform/common"), its prefixes.
struct layer {
    std::string folder;
    std::vector<std::string> prefixes;
};

// The backticked words of a piece of a table row.
std::vector<std::string> ticked(const std::string& cell) {
    std::vector<std::string> out;
    for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at)) {
        size_t end = cell.find('`', at + 1);
        if (end == std::string::npos) break;
        out.push_back(cell.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 1; i < row.size(); i++) {
        if (row[i] == '|') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += row[i];
        }
    }
    return out;
}

// The rows of the table under "## The layers", bottom layer first.
std::vector<layer> layer_table() {
    std::istringstream md(read_text(source_dir / "HACKING.md"));
    std::vector<layer> rows;
    std::string line;
    bool in_section = false;
    while (std::getline(md, line)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## The layers";
        if (!in_section || line.rfind("| `src/", 0) != 0) continue;
        std::vector<std::string> c = cells(line);
        if (c.size() < 2) continue;
        std::vector<std::string> dir = ticked(c[0]);
        if (dir.size() != 1) continue;
        layer l;
        l.folder = dir[0].substr(4);  // past "src/"
        if (!l.folder.empty() && l.folder.back() == '/') l.folder.pop_back();
        l.prefixes = ticked(c[1]);
        rows.push_back(l);
    }
    return rows;
}

// The names that keep no prefix, by folder ("game" -> score, lives, ...): the bullets under
// the heading "Names that keep no prefix", each "- `src/FOLDER/`: `name` `name` ...",
// continued on indented lines.
std::map<std::string, std::set<std::string>> unprefixed_names() {
    std::istringstream md(read_text(source_dir / "HACKING.md"));
    std::map<std::string, std::set<std::string>> out;
    std::string line, folder;
    bool in_list = false;
    while (std::getline(md, line)) {
        if (line.rfind("#", 0) == 0) {
            in_list = line.find("Names that keep no prefix") != std::string::npos;
            continue;
        }
        if (!in_list) continue;
        std::vector<std::string> words = ticked(line);
        if (line.rfind("- `src/", 0) == 0 && !words.empty()) {
            folder = words[0].substr(4);
            if (!folder.empty() && folder.back() == '/') folder.pop_back();
            words.erase(words.begin());
        } else if (line.rfind("  ", 0) != 0) {
            folder.clear();
            continue;
        }
        if (!folder.empty())
            for (const std::string& w : words) out[folder].insert(w);
    }
    return out;
}

bool is_source(const fs::path& p) {
    std::string e = p.extension().string();
    return e == ".h" || e == ".cpp";
}

// Every C++ source under src/, as paths relative to src/ with forward slashes.
std::vector<std::string> sources() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(source_dir / "src"))
        if (e.is_regular_file() && is_source(e.path()))
            out.push_back(fs::relative(e.path(), source_dir / "src").generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// The table row a file or folder belongs to: the deepest folder holding it (-1: none).
int layer_of(const std::vector<layer>& table, const std::string& path) {
    int best = -1;
    size_t best_len = 0;
    for (size_t i = 0; i < table.size(); i++) {
        const std::string& f = table[i].folder;
        if (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/' &&
            (best < 0 || f.size() > best_len)) {
            best = int(i);
            best_len = f.size();
        }
    }
    return best;
}

// The text of a source with comments, string and character literals blanked out (the
// quotes stay), lines kept.
std::string code_only(const std::string& s) {
    std::string o;
    o.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') i++;
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? s.size() : end + 2;
            for (; i < end; i++)
                if (s[i] == '\n') o += '\n';
        } else if (s[i] == '"' || (s[i] == '\'' && !(i && std::isxdigit(uint8_t(s[i - 1]))))) {
            char q = s[i];
            o += q;
            for (i++; i < s.size() && s[i] != q && s[i] != '\n'; i++)
                if (s[i] == '\\') i++;
            o += q;
            i++;
        } else {
            o += s[i++];
        }
    }
    return o;
}

struct include {
    int line;
    std::string path;
    bool quoted;
};

std::vector<include> includes_of(const std::string& text) {
    std::vector<include> out;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, 1, "#") != 0) continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
        size_t open = line.find_first_of("\"<", at + 7);
        if (open == std::string::npos) continue;
        size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
        if (close == std::string::npos) continue;
        out.push_back({n, line.substr(open + 1, close - open - 1), line[open] == '"'});
    }
    return out;
}

// ---- the names a header declares at namespace scope ----

struct token {
    std::string text;
    int line;
};

std::vector<token> tokens_of(const std::string& code) {
    std::vector<token> out;
    int line = 1;
    for (size_t i = 0; i < code.size();) {
        char c = code[i];
        if (c == '\n') {
            line++;
            i++;
        } else if (c == '#' && (out.empty() || out.back().line != line)) {
            // A preprocessor line, continued lines with it: a macro's name is kept as a
            // "#define" token followed by the name.
            size_t end = i;
            while (end < code.size() && code[end] != '\n') {
                if (code[end] == '\\' && end + 1 < code.size() && code[end + 1] == '\n') {
                    line++;
                    end++;
                }
                end++;
            }
            std::istringstream d(code.substr(i + 1, end - i - 1));
            std::string word, name;
            d >> word >> name;
            if (word == "define") {
                name = name.substr(0, name.find('('));
                out.push_back({"#define", line});
                out.push_back({name, line});
            }
            i = end;
        } else if (std::isalpha(uint8_t(c)) || c == '_') {
            size_t end = i;
            while (end < code.size() && (std::isalnum(uint8_t(code[end])) || code[end] == '_'))
                end++;
            out.push_back({code.substr(i, end - i), line});
            i = end;
        } else if (std::isdigit(uint8_t(c))) {
            size_t end = i;
            while (end < code.size() &&
                   (std::isalnum(uint8_t(code[end])) || code[end] == '.' || code[end] == '\''))
                end++;
            out.push_back({"0", line});
            i = end;
        } else if (c == ':' && i + 1 < code.size() && code[i + 1] == ':') {
            out.push_back({"::", line});
            i += 2;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            i++;
        } else {
            out.push_back({std::string(1, c), line});
            i++;
        }
    }
    return out;
}

bool is_ident(const std::string& t) {
    return !t.empty() && (std::isalpha(uint8_t(t[0])) || t[0] == '_');
}

struct declared {
    std::string name;
    int line;
    // For a variable: the line its declaration starts on, and whether it is mutable and
    // local to its file (static, or in an unnamed namespace).
    bool variable = false, file_local = false, is_mutable = false;
    int first_line = 0, last_line = 0;
};

// The names one header declares in its file's scope (namespaces and extern "C" blocks
// opened): functions, variables, types, unscoped enumerators, aliases and macros. Members
// and what sits inside a body are not counted.
std::vector<declared> names_declared(const std::string& text) {
    std::vector<token> t = tokens_of(code_only(text));
    std::vector<declared> out;
    static const std::set<std::string> keywords = {
        "const",    "constexpr", "consteval", "constinit", "inline",   "static", "extern",
        "volatile", "unsigned",  "signed",    "noexcept",  "override", "final",  "operator",
        "int",      "char",      "bool",      "void",      "float",    "double", "long",
        "short",    "auto",      "decltype",  "sizeof",    "return",   "true",   "false",
        "nullptr",  "typename",  "class",     "struct",    "union",    "enum",   "requires",
        "template", "alignas",   "std",       "size_t",    "uint8_t",  "int8_t", "uint16_t",
        "int16_t",  "uint32_t",  "int32_t",   "uint64_t",  "int64_t",  "char8_t"};
    size_t i = 0;
    std::vector<bool> unnamed;  // the namespaces open here: true for an unnamed one
    // A variable named at t[at], declared from t[from]: mutable unless const applies to it
    // (after its last "*", or anywhere when there is none) or it is constexpr.
    auto variable = [&](size_t from, size_t at) {
        declared d{t[at].text, t[at].line};
        d.variable = true;
        d.first_line = t[from].line;
        d.file_local = std::find(unnamed.begin(), unnamed.end(), true) != unnamed.end();
        bool fixed = false, compile_time = false;
        for (size_t k = from; k < at; k++) {
            const std::string& e = t[k].text;
            if (e == "static") d.file_local = true;
            if (e == "constexpr") compile_time = true;
            if (e == "const") fixed = true;
            if (e == "*" && !(k + 1 < at && t[k + 1].text == "const")) fixed = false;
        }
        d.is_mutable = !fixed && !compile_time;
        out.push_back(d);
    };
    auto skip_balanced = [&](size_t at, char open, char close) {
        int depth = 0;
        for (; at < t.size(); at++) {
            if (t[at].text[0] == open && t[at].text.size() == 1) depth++;
            if (t[at].text[0] == close && t[at].text.size() == 1 && --depth == 0) return at + 1;
        }
        return at;
    };
    while (i < t.size()) {
        const std::string& w = t[i].text;
        if (w == "#define") {
            out.push_back({t[i + 1].text, t[i + 1].line});
            i += 2;
            continue;
        }
        if (w == "}" || w == ";") {  // the end of a namespace, an empty statement
            if (w == "}" && !unnamed.empty()) unnamed.pop_back();
            i++;
            continue;
        }
        if (w == "namespace") {  // namespace NAME { ... }: its inside is the file's scope here
            bool anonymous = i + 1 < t.size() && t[i + 1].text == "{";
            while (i < t.size() && t[i].text != "{" && t[i].text != ";") i++;
            if (i < t.size() && t[i].text == "{") unnamed.push_back(anonymous);
            i++;
            continue;
        }
        if (w == "extern" && i + 2 < t.size() && t[i + 1].text == "\"" && t[i + 2].text == "\"") {
            i += 3;
            if (i < t.size() && t[i].text == "{") {
                unnamed.push_back(false);
                i++;
            }
            continue;
        }
        if (w == "static_assert") {
            i = skip_balanced(i + 1, '(', ')');
            continue;
        }
        if (w == "using" && i + 1 < t.size() && t[i + 1].text == "namespace") {
            while (i < t.size() && t[i].text != ";") i++;
            continue;
        }
        // One declaration, up to its ";" or the end of a function's body.
        size_t start = i;
        if (w == "template") {
            i++;
            if (i < t.size() && t[i].text == "<") {
                int depth = 0;
                for (; i < t.size(); i++) {
                    if (t[i].text == "<") depth++;
                    if (t[i].text == ">" && --depth == 0) {
                        i++;
                        break;
                    }
                }
            }
            start = i;
        }
        const std::string& head = t[start].text;
        if (head == "using") {
            if (start + 2 < t.size() && t[start + 2].text == "=")
                out.push_back({t[start + 1].text, t[start + 1].line});
            while (i < t.size() && t[i].text != ";") i++;
            continue;
        }
        if (head == "struct" || head == "class" || head == "union" || head == "enum") {
            size_t n = start + 1;
            bool scoped = false;
            if (head == "enum" && n < t.size() && (t[n].text == "class" || t[n].text == "struct")) {
                scoped = true;
                n++;
            }
            while (n < t.size() && (t[n].text == "alignas" || t[n].text == "["))
                n = t[n].text == "[" ? skip_balanced(n, '[', ']') : skip_balanced(n + 1, '(', ')');
            size_t name_at = n;
            while (n < t.size() && t[n].text != "{" && t[n].text != ";") n++;
            // "struct name;" only names a type that some other header declares.
            if (n < t.size() && t[n].text == "{" && is_ident(t[name_at].text) &&
                !keywords.count(t[name_at].text))
                out.push_back({t[name_at].text, t[name_at].line});
            if (n < t.size() && t[n].text == "{") {
                size_t end = skip_balanced(n, '{', '}');
                if (head == "enum" && !scoped) {
                    // The enumerators: the first name of each item at the body's depth.
                    int depth = 0;
                    bool want = true;
                    for (size_t k = n + 1; k + 1 < end; k++) {
                        const std::string& e = t[k].text;
                        if (e == "(" || e == "{") depth++;
                        if (e == ")" || e == "}") depth--;
                        if (depth == 0 && e == ",") {
                            want = true;
                        } else if (want && depth == 0 && is_ident(e)) {
                            out.push_back({e, t[k].line});
                            want = false;
                        }
                    }
                }
                n = end;
                // Variables declared with the type: "} name;".
                while (n < t.size() && t[n].text != ";") {
                    if (is_ident(t[n].text)) out.push_back({t[n].text, t[n].line});
                    n++;
                }
            }
            i = n + 1;
            continue;
        }
        if (head == "typedef") {
            size_t n = start;
            std::string last;
            int line = 0;
            bool pointer = false;
            for (; n < t.size() && t[n].text != ";"; n++) {
                if (t[n].text == "(" && n + 2 < t.size() && t[n + 1].text == "*") {
                    last = t[n + 2].text;
                    line = t[n + 2].line;
                    pointer = true;
                } else if (!pointer && is_ident(t[n].text)) {
                    last = t[n].text;
                    line = t[n].line;
                }
            }
            if (!last.empty()) out.push_back({last, line});
            i = n + 1;
            continue;
        }
        // A function or a variable. A function's name is the identifier before the first
        // "(" at the top (unless it opens "(*name)", a pointer to a function); a variable's
        // names are the identifiers before each top-level "=" "[" "{" "," or ";".
        size_t n = start;
        int depth = 0;
        bool function = false, operator_decl = false, named = false;
        size_t first_out = out.size();
        for (; n < t.size(); n++) {
            const std::string& e = t[n].text;
            if (e == "operator") operator_decl = true;
            if (e == "<" && n > start && is_ident(t[n - 1].text)) {
                int angle = 0;
                for (; n < t.size(); n++) {
                    if (t[n].text == "<") angle++;
                    if (t[n].text == ">" && --angle == 0) break;
                }
                continue;
            }
            if (depth == 0 && e == "(" && !named) {
                if (n + 2 < t.size() && t[n + 1].text == "*" && is_ident(t[n + 2].text)) {
                    variable(start, n + 2);
                    named = true;
                } else {
                    if (!operator_decl && n > start && is_ident(t[n - 1].text) &&
                        !keywords.count(t[n - 1].text) && (n < start + 2 || t[n - 2].text != "::"))
                        out.push_back({t[n - 1].text, t[n - 1].line});
                    function = true;
                    break;
                }
            }
            if (e == "(" || e == "[" || e == "{") {
                if (depth == 0 && !named && n > start && is_ident(t[n - 1].text) &&
                    !keywords.count(t[n - 1].text))
                    variable(start, n - 1);
                if (depth == 0) named = true;
                depth++;
                continue;
            }
            if (e == ")" || e == "]" || e == "}") {
                depth--;
                continue;
            }
            if (depth) continue;
            if (e == "=" || e == "," || e == ";") {
                if (!named && n > start && is_ident(t[n - 1].text) &&
                    !keywords.count(t[n - 1].text))
                    variable(start, n - 1);
                named = e == "=";
                if (e == ";") break;
            }
        }
        for (size_t k = first_out; k < out.size(); k++)
            out[k].last_line = t[std::min(n, t.size() - 1)].line;
        // A function's declaration ends at its ";" or the end of its body.
        if (function) {
            depth = 0;
            for (; n < t.size(); n++) {
                const std::string& e = t[n].text;
                if (e == "(" || e == "[" || e == "{") depth++;
                if (e == ")" || e == "]" || e == "}") {
                    depth--;
                    if (depth == 0 && e == "}") break;
                }
                if (depth == 0 && e == ";") break;
            }
        }
        n++;
        i = n;
    }
    return out;
}

// A name carries a prefix when it starts with it, or is its word ("hl" for "hl_").
bool has_prefix(const std::string& name, const std::vector<std::string>& prefixes) {
    for (std::string p : prefixes) {
        if (name.compare(0, p.size(), p) == 0 && name.size() > p.size()) return true;
        if (!p.empty() && p.back() == '_') p.pop_back();
        if (name == p) return true;
    }
    return false;
}

bool in_capitals(const std::string& name) {
    for (char c : name)
        if (!(std::isupper(uint8_t(c)) || std::isdigit(uint8_t(c)) || c == '_')) return false;
    return true;
}

bool under(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

}  // namespace

// The scanner finds what a header declares in its own scope, and only that.
TEST(Layout, HeaderScannerFindsTheNamesAHeaderDeclares) {
    struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"extern int a_one, a_two[4];\nextern const obj x_tpl, y_tpl;",
         {"a_one", "a_two", "x_tpl", "y_tpl"}},
        {"void f_go(int n, char* c = nullptr);\nint* f_at(const plane* p);", {"f_go", "f_at"}},
        {"extern void (*h_hook)(int);\ntypedef int (*t_fn)(void);\ntypedef unsigned t_word;",
         {"h_hook", "t_fn", "t_word"}},
        {"struct s_pos { int x; void m(); };\nstruct other;\nenum class e_kind { A, B };",
         {"s_pos", "e_kind"}},
        {"enum { E_ONE = 1 << 2, E_TWO = f(1, 2) };", {"E_ONE", "E_TWO"}},
        {"inline int i_sum(int a) { int b = a; return b + 1; }\nconstexpr int C_MAX = 3;",
         {"i_sum", "C_MAX"}},
        {"constexpr std::array<uint16_t, 4> c_tab = {1, 2, 3, 4};\nusing u_ptr = int*;",
         {"c_tab", "u_ptr"}},
        {"template <class T, int N>\nconstexpr T t_pick(const T (&a)[N]) { return a[0]; }",
         {"t_pick"}},
        {"#define M_SIZE(x) ((x) * 2)\n// void not_this();\nconst char* s_text = \"f(x);\";",
         {"M_SIZE", "s_text"}},
        {"namespace n { int n_in(); }\nextern \"C\" { int c_in(); }\n"
         "static_assert(sizeof(int) == 4);",
         {"n_in", "c_in"}},
        {"template <class T> constexpr const char* operator\"\"_sfx() { return 0; }\n"
         "bool operator==(const a&, const a&);",
         {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const declared& d : names_declared(c.text)) got.push_back(d.name);
        EXPECT_EQ(got, c.names) << c.text;
    }
}

// Every source under src/ sits in a folder of the table, every folder of the table exists,
// and no prefix belongs to two folders.
TEST(Layout, TheTableMapsEveryFolderAndEachPrefixOnce) {
    std::vector<layer> table = layer_table();
    ASSERT_GE(table.size(), 10u) << "no table of layers under \"## The layers\" in HACKING.md";
    for (const std::string& f : sources()) EXPECT_GE(layer_of(table, f), 0) << f;
    std::map<std::string, std::string> owner;
    for (const layer& l : table) {
        EXPECT_TRUE(fs::is_directory(source_dir / "src" / l.folder)) << l.folder;
        for (const std::string& p : l.prefixes) {
            // A folder inside another may share its prefix (platform/common: plat_).
            auto [it, fresh] = owner.emplace(p, l.folder);
            EXPECT_TRUE(fresh || under(l.folder, it->second) || under(it->second, l.folder))
                << p << " is the prefix of both " << it->second << " and " << l.folder;
        }
    }
}

// An include goes only down the table: a folder of the game includes its own headers, those
// of the folders above it in the table and of the folders it holds or is held by, and the
// platform's contract (the headers directly in
// src/platform/). The backends include only the contract, common/ and their own folder
// (their main.cpp, the entry, starts the game); no file outside src/platform/ includes SDL
// or Emscripten.
TEST(Layout, IncludesGoOnlyDownTheLayerTable) {
    std::vector<layer> table = layer_table();
    ASSERT_FALSE(table.empty());
    for (const std::string& f : sources()) {
        int own = layer_of(table, f);
        if (own < 0) continue;
        const std::string& own_dir = table[own].folder;
        bool in_platform = own_dir == "platform" || under(own_dir, "platform");
        bool entry = in_platform && fs::path(f).filename() == "main.cpp";
        for (const include& inc : includes_of(read_text(source_dir / "src" / f))) {
            if (!inc.quoted) {
                bool machine =
                    inc.path.rfind("SDL", 0) == 0 || inc.path.rfind("emscripten", 0) == 0;
                EXPECT_FALSE(machine && !in_platform)
                    << "src/" << f << ":" << inc.line << " includes <" << inc.path << ">";
                continue;
            }
            std::string target = inc.path;
            if (!fs::exists(source_dir / "src" / target)) {
                fs::path local = fs::path(f).parent_path() / inc.path;
                if (!fs::exists(source_dir / "src" / local)) continue;  // made by the build
                target = local.lexically_normal().generic_string();
            }
            int to = layer_of(table, target);
            bool contract = fs::path(target).parent_path() == "platform";
            bool ok;
            if (to == own || contract) {
                ok = true;
            } else if (entry) {
                ok = true;
            } else if (in_platform) {
                ok = table[to].folder == "platform/common";
            } else {
                // A folder inside another is part of its layer (shell/records and shell).
                const std::string& to_dir = to >= 0 ? table[to].folder : std::string();
                bool same_layer = to >= 0 && (under(to_dir, own_dir) || under(own_dir, to_dir));
                ok = to >= 0 && (to < own || same_layer) && to_dir != "platform" &&
                     !under(to_dir, "platform");
            }
            EXPECT_TRUE(ok) << "src/" << f << ":" << inc.line << " includes " << inc.path
                            << ", which is not below " << own_dir << " in HACKING.md's table";
        }
    }
}

// Every name a folder's headers declare carries one of the folder's prefixes, is in
// capitals (a constant, an enumerator, a macro: these start with their own group's word),
// or is listed among the names that keep no prefix; each listed name is still declared
// there, so the list stays true.
TEST(Layout, HeaderNamesCarryTheirFolderPrefix) {
    std::vector<layer> table = layer_table();
    std::map<std::string, std::set<std::string>> listed = unprefixed_names();
    ASSERT_FALSE(listed.empty()) << "no list \"Names that keep no prefix\" in HACKING.md";
    std::map<std::string, std::set<std::string>> seen;
    for (const std::string& f : sources()) {
        if (fs::path(f).extension() != ".h") continue;
        int l = layer_of(table, f);
        if (l < 0) continue;
        const std::string& folder = table[l].folder;
        for (const declared& d : names_declared(read_text(source_dir / "src" / f))) {
            if (listed[folder].count(d.name)) {
                seen[folder].insert(d.name);
                continue;
            }
            if (in_capitals(d.name) || has_prefix(d.name, table[l].prefixes)) continue;
            std::string want;
            for (const std::string& p : table[l].prefixes) want += " " + p;
            ADD_FAILURE() << "src/" << f << ":" << d.line << ": " << d.name
                          << " carries none of the prefixes of src/" << folder << "/:" << want
                          << " (HACKING.md)";
        }
    }
    for (const auto& [folder, names] : listed)
        for (const std::string& n : names)
            EXPECT_TRUE(seen[folder].count(n))
                << n << " is listed under src/" << folder
                << "/ in HACKING.md, but no header there declares it";
}

// Every mutable variable local to one file of src/ says what it holds: a comment on its
// line, on the line above it, or above the run of such variables it belongs to (as one
// comment for a group: "the renderer's textures: ...").
TEST(Layout, FileLocalVariablesSayWhatTheyHold) {
    for (const std::string& f : sources()) {
        std::string text = read_text(source_dir / "src" / f);
        std::vector<std::string> lines(2);  // lines[n] is line n
        for (char c : text) {
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back() += c;
        }
        auto comment_only = [&](int n) {
            if (n < 1 || n >= int(lines.size())) return false;
            size_t at = lines[n].find_first_not_of(" \t");
            return at != std::string::npos && lines[n].compare(at, 2, "//") == 0;
        };
        std::set<int> said;  // the lines of variables that have their comment
        for (const declared& d : names_declared(text)) {
            if (!d.variable || !d.file_local || !d.is_mutable) continue;
            bool ok = comment_only(d.first_line - 1) || said.count(d.first_line - 1);
            for (int n = d.first_line; n <= d.last_line && n < int(lines.size()) && !ok; n++)
                ok = lines[n].find("//") != std::string::npos;
            if (ok) {
                for (int n = d.first_line; n <= d.last_line; n++) said.insert(n);
                continue;
            }
            ADD_FAILURE() << "src/" << f << ":" << d.line << ": " << d.name
                          << " has no comment saying what it holds";
        }
    }
}

// The tests' helpers stay the tests' own: the programs, benchmarks and fuzz targets share
// what they need through tools/harness/, never by including tests/support/.
TEST(Layout, NothingOutsideTheTestsIncludesTheirSupport) {
    for (const char* top : {"src", "tools", "bench", "fuzz"}) {
        for (const auto& e : fs::recursive_directory_iterator(source_dir / top)) {
            if (!e.is_regular_file() || !is_source(e.path())) continue;
            for (const include& inc : includes_of(read_text(e.path())))
                EXPECT_NE(inc.path.rfind("support/", 0), 0u)
                    << fs::relative(e.path(), source_dir).generic_string() << ":" << inc.line
                    << " includes " << inc.path;
        }
    }
}
