// "tqtool module" and "tqtool import-mod", and the content generator that builds the
// instrument library TQ_NOISE.TKM and every song in content/music/.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "content.h"
#include "formats/music.h"

namespace fs = std::filesystem;

namespace {

// Compiles song and instrument texts into modules, and converts MOD files to the same format.
// load_library fills a tkm_library from the instrument source, and song_compile then takes it when
// it builds a song, so the library has to be loaded first. run_module and run_import_mod handle
// one file each for the command line, while gen_music does a whole folder for the archive build
// and leaves its results in the shared entry map.
constexpr const char* LIBRARY_SOURCE = "TQ_NOISE.inst";

// Compiles with no input library and collects the instruments in `lib`. `module` receives the
// library's own compiled form, which gen_music stores as an entry and run_module does not write
// out.
bool load_library(const fs::path& file, tkm_library& lib, std::vector<uint8_t>& module,
                  std::string& err) {
    std::string text;
    if (!file_read_text(file.string(), text)) {
        err = file.string() + ": cannot read the instrument library";
        return false;
    }
    return song_compile(file.string(), text, nullptr, module, &lib, err);
}

int run_module(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && !std::strcmp(argv[3], "--library"))) {
        std::fprintf(stderr, "usage: tqtool module SRC OUT.TKM [--library LIB.inst]\n");
        return 2;
    }
    const fs::path src = argv[1];
    // Without --library the library is looked for beside the source: for music/a.song that is
    // music/TQ_NOISE.inst.
    const fs::path lib_path = argc == 5 ? fs::path(argv[4]) : src.parent_path() / LIBRARY_SOURCE;
    std::string text, err;
    if (!file_read_text(src.string(), text)) {
        std::fprintf(stderr, "tqtool module: %s: cannot read\n", src.string().c_str());
        return 1;
    }
    tkm_library lib;
    std::vector<uint8_t> module;
    // An instrument source is compiled without a library, so a --library given along with it is
    // not read.
    const bool is_library = src.extension() == ".inst";
    std::error_code ec;
    // A named library must be there; the default one is used when it is.
    const bool have_lib = !is_library && (argc == 5 || fs::exists(lib_path, ec));
    if (have_lib && !load_library(lib_path, lib, module, err)) {
        std::fprintf(stderr, "tqtool module: %s\n", err.c_str());
        return 1;
    }
    if (!song_compile(src.string(), text, have_lib ? &lib : nullptr, module, nullptr, err)) {
        std::fprintf(stderr, "tqtool module: %s\n", err.c_str());
        return 1;
    }
    // Reached only after a successful compile, so an error in the source leaves an earlier OUT.TKM
    // as it was.
    if (!file_write(argv[2], module)) {
        std::fprintf(stderr, "tqtool module: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
TQ_TOOL_COMMAND("module", "module SRC OUT.TKM [--library LIB.inst]", run_module);

int run_import_mod(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqtool import-mod SONG.mod OUT.TKM\n");
        return 2;
    }
    std::vector<uint8_t> in, module;
    if (!file_read(argv[1], in)) {
        std::fprintf(stderr, "tqtool import-mod: %s: cannot read\n", argv[1]);
        return 1;
    }
    std::string err, warning;
    if (!mod_import(in.data(), in.size(), module, err, warning)) {
        std::fprintf(stderr, "tqtool import-mod: %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    // A warning does not stop the import: the module is still written and the command returns 0.
    if (!warning.empty())
        std::fprintf(stderr, "tqtool import-mod: %s: %s\n", argv[1], warning.c_str());
    if (!file_write(argv[2], module)) {
        std::fprintf(stderr, "tqtool import-mod: %s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
TQ_TOOL_COMMAND("import-mod", "import-mod SONG.mod OUT.TKM", run_import_mod);

// The content build: the library, every song, and modules made elsewhere (.TKM files, for
// example imported ones) copied as they are.
bool gen_music(const std::string& content_dir, entry_map& out, std::string& err) {
    const fs::path dir = fs::path(content_dir) / "music";
    std::error_code ec;
    // No music folder counts as success with nothing added; run_pack then fills in silent modules
    // for the names it needs.
    if (!fs::is_directory(dir, ec)) return true;
    tkm_library lib;
    std::vector<uint8_t> module;
    if (fs::exists(dir / LIBRARY_SOURCE, ec)) {
        if (!load_library(dir / LIBRARY_SOURCE, lib, module, err)) return false;
        out["TQ_NOISE.TKM"] = module;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec)) files.push_back(e.path());
    // A directory is listed in no fixed order; sorting makes the same folder stop at the same
    // error each time.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string name = f.stem().string() + ".TKM";
        if (f.extension() == ".song") {
            std::string text;
            if (!file_read_text(f.string(), text)) {
                err = f.string() + ": cannot read";
                return false;
            }
            if (!song_compile(f.string(), text, &lib, module, nullptr, err)) return false;
        } else if (f.extension() == ".TKM") {
            if (!file_read(f.string(), module)) {
                err = f.string() + ": cannot read";
                return false;
            }
        } else {
            // Other files are passed over, among them the .inst library source handled above.
            continue;
        }
        // The limit includes the extension, so the file's stem may have at most 27 characters.
        if (name.size() > 31) {
            err = f.string() + ": the entry name " + name + " is longer than 31 characters";
            return false;
        }
        // Catches a.song beside a.TKM, which both make a.TKM, and a ready-made TQ_NOISE.TKM beside
        // the library source.
        if (out.count(name)) {
            err = f.string() + ": a second source for " + name;
            return false;
        }
        out[name] = module;
    }
    return true;
}
// run_pack runs generators from the lowest number up. The level generator, at 70, looks its songs
// up in the same entry map, so this number must stay below that one.
TQ_CONTENT_GEN("music", 60, gen_music);

}  // namespace
