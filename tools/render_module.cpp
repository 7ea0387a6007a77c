// "render-module": a module played through the game's own engine, block by block as the
// refill would mix it, written as an 8-bit mono WAV at 44100 (or the bare bytes). It is how
// a composer hears a song, and how tests compare the mixer's output byte for byte.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "platform/headless/headless.h"
#include "sound/sound.h"
#include "tool.h"

namespace {

// Renders one module to a file by driving the game's mixer directly. The command line is checked
// first, then the module bytes are read from an archive or from disk, the mixer globals are set,
// and the optional library is loaded and started ahead of the song. Each mixed block appears in
// mix_stage and is copied out before the next one overwrites it. The order of these steps matters,
// because the engine keeps its state in globals that the song inherits from the library. Usage
// mistakes return 2, failures while working return 1.
constexpr uint16_t RATE = 44100;

const char* const USAGE =
    "render-module [--library LIB.TKM] [--block-exp 10|11|12] (--blocks N | --seconds S) "
    "[--raw] [--music-volume V] (MODULE.TKM | --archive FILE.rhf NAME) OUT";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "tqtool render-module: %s\nusage: tqtool %s\n", what.c_str(), USAGE);
    return 2;
}

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells them
    // apart. On a false return out may hold the part that was read.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool parse_uint(const char* s, unsigned long max, unsigned long& out) {
    // Without this test an empty string would pass as 0, because strtoul leaves end at the
    // terminator.
    if (!*s) return false;
    char* end;
    errno = 0;
    unsigned long v = std::strtoul(s, &end, 10);
    // strtoul wraps a negative number to a large one instead of failing, hence the test for a
    // minus sign; errno catches overflow. out is left alone on failure.
    if (*end || errno || v > max || s[0] == '-') return false;
    out = v;
    return true;
}

bool write_raw(const std::string& path, const std::vector<uint8_t>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(samples.data(), 1, samples.size(), f) == samples.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also flushes the buffer, so a full disk may only show up here.
    return std::fclose(f) == 0 && ok;
}

// A module's bytes: an archive entry when an archive is open and names it, else a file.
bool module_bytes(const std::string& name, bool from_archive, std::vector<uint8_t>& out) {
    if (from_archive) {
        uint32_t size = 0;
        if (const uint8_t* p = rhf_find_sized(name.c_str(), &size)) {
            out.assign(p, p + size);
            return true;
        }
    }
    // A name that the archive lacks is tried as a path on disk.
    return read_file(name, out);
}

int run_render_module(int argc, char** argv) {
    std::string library, module, archive, out_path;
    unsigned long block_exp = 10, blocks = 0, music = 48;
    double seconds = -1;
    bool raw = false, have_blocks = false;
    std::vector<std::string> plain;
    for (int i = 1; i < argc; i++) {
        std::string opt = argv[i];
        // Takes the option's argument and moves i past it, or gives null at the end of the line.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (opt == "--raw") {
            raw = true;
        } else if (opt == "--library") {
            if (!(v = value())) return usage_error("--library needs a module");
            library = v;
        } else if (opt == "--block-exp") {
            // parse_uint checks only the upper bound, so the lower one is tested separately.
            if (!(v = value()) || !parse_uint(v, 12, block_exp) || block_exp < 10)
                return usage_error("--block-exp takes 10, 11 or 12");
        } else if (opt == "--blocks") {
            if (!(v = value()) || !parse_uint(v, 1000000, blocks) || blocks == 0)
                return usage_error("--blocks takes a block count of 1 to 1000000");
            have_blocks = true;
        } else if (opt == "--seconds") {
            char* end = nullptr;
            if ((v = value())) seconds = std::strtod(v, &end);
            // Written as !(seconds > 0) so that NaN is refused too. The test of v has to come
            // first, since end is still null when no argument followed.
            if (!v || !*v || *end || !(seconds > 0) || seconds > 3600)
                return usage_error("--seconds takes a length above 0, at most 3600");
        } else if (opt == "--music-volume") {
            if (!(v = value()) || !parse_uint(v, 64, music))
                return usage_error("--music-volume takes 0 to 64");
        } else if (opt == "--archive") {
            if (i + 2 >= argc) return usage_error("--archive needs FILE.rhf and an entry NAME");
            archive = argv[++i];
            module = argv[++i];
        } else if (opt.size() > 1 && opt[0] == '-') {
            return usage_error("unknown option " + opt);
        } else {
            // A lone "-" also lands here, as a plain name.
            plain.push_back(opt);
        }
    }
    // The two sides are equal when both lengths are given or neither is; seconds stays at -1 when
    // its option is absent.
    if (have_blocks == (seconds > 0)) return usage_error("give either --blocks or --seconds");
    // With --archive the module's name came with the option, so only the output file is left.
    size_t want_plain = archive.empty() ? 2 : 1;
    if (plain.size() != want_plain) return usage_error("give one module and one output file");
    if (archive.empty()) module = plain[0];
    out_path = plain.back();

    if (!archive.empty()) {
        if (!rhf_open(archive.c_str())) {
            std::fprintf(stderr, "tqtool: %s: not a readable RHF32 archive\n", archive.c_str());
            return 1;
        }
        uint32_t missing = rhf_load();
        // Later lookups work on what rhf_load brought into memory, so the archive file can be
        // closed before them.
        rhf_close();
        if (missing) {
            std::fprintf(stderr, "tqtool: %s: the data of %u entries cannot be read\n",
                         archive.c_str(), unsigned(missing));
            return 1;
        }
    }
    // The modules stay in memory for the whole run, as archive entries do in the game.
    static std::vector<uint8_t> lib_bytes, song_bytes;
    if (!library.empty() && !module_bytes(library, !archive.empty(), lib_bytes)) {
        std::fprintf(stderr, "tqtool render-module: cannot read %s\n", library.c_str());
        return 1;
    }
    if (!module_bytes(module, !archive.empty(), song_bytes)) {
        std::fprintf(stderr, "tqtool render-module: cannot read %s\n", module.c_str());
        return 1;
    }

    // Has to be set before mix_prepare, and the code below reads mix_block only after that call.
    mix_exp = uint32_t(block_exp);
    mix_prepare(RATE);
    music_volume.store(uint8_t(music));
    sound_off.store(0);
    if (!library.empty()) {
        if (!tkm_load(lib_bytes.data(), uint32_t(lib_bytes.size()))) {
            std::fprintf(stderr, "tqtool render-module: %s: not a valid module\n", library.c_str());
            return 1;
        }
        tkm_start();  // its block is not part of the output
    }
    // Loaded after the library, so the song's instruments can build on the library's samples and
    // the next tkm_start plays the song.
    if (!tkm_load(song_bytes.data(), uint32_t(song_bytes.size()))) {
        std::fprintf(stderr, "tqtool render-module: %s: not a valid module\n", module.c_str());
        return 1;
    }
    if (!have_blocks) {
        double samples = seconds * RATE;
        // Rounds up to whole blocks. With a mix_block of 1024, one second is (44100 + 1023) /
        // 1024, cut to 44 blocks or 45056 samples.
        blocks = (unsigned long)((samples + mix_block - 1) / mix_block);
        // A length shorter than one sample still rounds to 0 blocks above.
        if (blocks == 0) blocks = 1;
    }
    std::vector<uint8_t> samples;
    samples.reserve(blocks * mix_block);
    tkm_start();
    // tkm_start leaves the first block in mix_stage, which is why the loop counts from 1.
    samples.insert(samples.end(), mix_stage, mix_stage + mix_block);
    for (unsigned long b = 1; b < blocks; b++) {
        // The lock covers both the fill and the copy, so mix_stage cannot change between them.
        ds_lock();
        ds_fill();
        samples.insert(samples.end(), mix_stage, mix_stage + mix_block);
        ds_unlock();
    }
    // An "F" chunk only re-parameterises a sample that the instrument library loaded; with
    // no library those instruments have nothing to play.
    if (library.empty()) {
        int borrowed = 0;
        // An instrument with a length but no data had its parameters set without any sample
        // arriving.
        for (int i = 0; i < TKM_INSTRUMENTS; i++)
            borrowed += instruments[i].length > 0 && !instruments[i].data;
        bool flat =
            std::all_of(samples.begin(), samples.end(), [&](uint8_t v) { return v == samples[0]; });
        // Only a warning: the file is still written and the exit code stays 0.
        if (borrowed)
            std::fprintf(stderr,
                         "tqtool render-module: warning: %s re-uses %d instrument%s of the "
                         "instrument library, which was not given: %s silent (name it with "
                         "--library TQ_NOISE.TKM)\n",
                         module.c_str(), borrowed, borrowed == 1 ? "" : "s",
                         flat            ? "the whole output is"
                         : borrowed == 1 ? "it is"
                                         : "they are");
    }
    if (!(raw ? write_raw(out_path, samples) : hl_wav_write(out_path, samples, RATE))) {
        std::fprintf(stderr, "tqtool render-module: cannot write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

TQ_TOOL_COMMAND("render-module", USAGE, run_render_module);
