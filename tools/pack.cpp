// "tqtool pack": builds the archive from content/ — every content generator, then the
// artists' PNG overrides, placeholders for entries other helpers have not supplied yet,
// checks with the game's own readers, and one deterministic archive write.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "content.h"
#include "formats/rhf_out.h"
#include "platform/headless/headless.h"
#include "video/text.h"
#include "video/video.h"

namespace fs = std::filesystem;

// Gathers named blocks of bytes in one entry_map and writes them out as an archive. run_pack hands
// the map from step to step: generators fill it, placeholders close the gaps, PNG overrides
// replace images, check_entries tests the result and rhf_write stores it. The first step to fail
// sets `err` and ends the run, so the output path is touched only when all earlier steps have
// passed. The file helpers at the top replace what `out` held and report failure by returning
// false, leaving the message to the caller.
bool file_read(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// The file is opened in binary mode, so line ends arrive as stored; a CR LF pair stays two
// characters on every platform.
bool file_read_text(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// The stream is closed before it is tested, because the last buffered bytes may fail only then; a
// test before the close could report success on a full disk.
bool file_write(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    f.close();
    return bool(f);
}

// Takes the name without its extension. An entry already under that name is replaced without
// notice.
void put_image(entry_map& out, const std::string& name, const image8& img) {
    out[name + ".HPX"] = hpx_encode(img);
}

// Checks every entry before writing anything, then writes a temporary file and renames it over
// `path`. A failed write therefore leaves an earlier archive in place.
bool rhf_write(const std::string& path, const entry_map& entries, std::string& err) {
    if (entries.empty() || entries.size() > 0xFFFF) {
        err = path + ": an archive holds 1 to 65535 entries";
        return false;
    }
    std::vector<rhf_item> items;
    uint64_t total = 0;
    for (const auto& [name, data] : entries) {
        if (name.empty() || name.size() > 31) {
            err = "entry '" + name + "': names are 1 to 31 characters";
            return false;
        }
        // The game's loader reads each entry as one block; an empty one cannot be read.
        if (data.empty()) {
            err = "entry " + name + " is empty";
            return false;
        }
        // The sum is kept in 64 bits so that it cannot wrap round before the comparison with the
        // 32-bit limit.
        total += data.size();
        if (total > 0xFFFFFFF0u) {
            err = path + ": archive data too large";
            return false;
        }
        items.push_back({name, data});
    }
    const std::vector<uint8_t> b = rhf_bytes(items);
    // The temporary file sits in the same folder as the archive, since a rename does not work
    // across file systems.
    const std::string tmp = path + ".tmp";
    if (!file_write(tmp, b)) {
        std::error_code ec;
        fs::remove(tmp, ec);
        err = path + ": cannot write the archive";
        return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        err = path + ": cannot write the archive";
        return false;
    }
    return true;
}

namespace {

// An indexed PNG in content/images/ replaces the generated image of the same name; its
// indices are used as they are, so its colours must be the game palette's.
bool apply_override(const fs::path& png, const palette_src& pal, entry_map& out, std::string& err) {
    const std::string file = png.string();
    const std::string entry = png.stem().string() + ".HPX";
    // An override can only replace, so the generators must have run before; a misspelt file name
    // stops the build instead of adding a stray entry.
    if (!out.count(entry)) {
        err = file + ": there is no image " + entry + " to replace";
        return false;
    }
    hl_png_image img;
    std::string why;
    if (!hl_png_read(file, img, why)) {
        // The reader's message may name the file already; the name is put in front only when it
        // does not.
        err = why.find(file) == std::string::npos ? file + ": " + why : why;
        return false;
    }
    if (!img.indexed) {
        err = file + ": not an indexed (palette) PNG";
        return false;
    }
    if (img.width > SCREEN_W || img.height > SCREEN_H) {
        err = file + ": " + std::to_string(img.width) + " x " + std::to_string(img.height) +
              " is larger than the 640 x 480 screen";
        return false;
    }
    image8 im(img.width, img.height);
    // Each index is compared once, at its first pixel that is not transparent. Wrong colours in
    // palette slots that no such pixel uses do no harm.
    std::array<bool, 256> checked{};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t i = img.pixels[size_t(y) * img.width + x];
            // Only an alpha of exactly 0 is transparent, and an index past the end of the alpha
            // table counts as opaque. A skipped pixel keeps the value the image was constructed
            // with.
            if (i < img.alpha.size() && img.alpha[i] == 0) continue;  // transparent
            if (!checked[i]) {
                // All three bytes of the colour must be there: index 10 uses bytes 30 to 32, so
                // the palette needs at least 33.
                const bool have = size_t(i) * 3 + 2 < img.palette.size();
                const uint8_t* c = have ? &img.palette[size_t(i) * 3] : nullptr;
                const uint8_t* g = &pal.rgb[size_t(i) * 3];
                // PNG colours have 8 bits a channel and the game's have 6, so the low two bits are
                // dropped: 252 to 255 all match 63.
                if (!have || (c[0] >> 2) != g[0] || (c[1] >> 2) != g[1] || (c[2] >> 2) != g[2]) {
                    char msg[200];
                    std::snprintf(msg, sizeof msg,
                                  ": colour index %d at (%d, %d) is not the game's colour %d "
                                  "(%d, %d, %d in 6-bit levels); use the palette tq.gpl",
                                  i, x, y, i, g[0], g[1], g[2]);
                    err = file + msg;
                    return false;
                }
                checked[i] = true;
            }
            im.at(x, y) = i;
        }
    out[entry] = hpx_encode(im);
    return true;
}

bool apply_overrides(const std::string& content_dir, const palette_src& pal, entry_map& out,
                     std::string& err) {
    const fs::path dir = fs::path(content_dir) / "images";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return true;
    std::vector<fs::path> pngs;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".png") pngs.push_back(e.path());
    std::sort(pngs.begin(), pngs.end());
    for (const fs::path& p : pngs)
        if (!apply_override(p, pal, out, err)) return false;
    return true;
}

// A module of the game's format that plays silence: one empty pattern in the order list.
std::vector<uint8_t> silent_module() {
    std::vector<uint8_t> m = {'T', 'K', 'M', 0};
    m.insert(m.end(), {'B', 125, 'S', 6, 'O', 1, 0, 'P', 0, 64, 0});
    m.insert(m.end(), 64, 0);  // 64 empty rows
    m.insert(m.end(), {0, 0});
    return m;
}

// One small box (three faces of 8 x 8 cells) with the worm starting on its top.
std::vector<uint8_t> placeholder_levels() {
    std::vector<uint8_t> s;
    // The whole table takes 53 bytes, so the 64 reserved hold it without another allocation.
    s.reserve(64);  // gcc 12 otherwise sees the first insert write past a 2-byte vector
    s.insert(s.end(), {0, 2});
    const char name[] = "PLACEHOLDER BOX";
    // sizeof counts the closing zero, so the 15 letters go in as 16 bytes and the name stays
    // zero-terminated.
    s.insert(s.end(), name, name + sizeof name);
    s.insert(s.end(), {3, 120, 0, 4, 2, 0, 5, 5, 0});
    s.insert(s.end(), {6, 0, 0, 8, 0, 8, 8});  // left side at z 0
    s.insert(s.end(), {6, 1, 8, 8, 0, 8, 8});  // right side at x 8
    s.insert(s.end(), {6, 2, 0, 8, 0, 8, 8});  // top at y 8
    s.insert(s.end(), {10, 1, 1, 1});
    s.push_back(255);
    return s;
}

bool check_entries(const entry_map& out, std::string& err) {
    for (const auto& [name, data] : out) {
        // The length test keeps the subtraction from wrapping on names shorter than the extension.
        const bool image = name.size() > 4 && name.compare(name.size() - 4, 4, ".HPX") == 0;
        if (image && !rle_valid(data.data(), uint32_t(data.size()))) {
            err = "image " + name + " is not a valid run-length image";
            return false;
        }
    }
    auto pal = out.find("TQ_PAL.COL");
    // The palette is required and has no placeholder: 256 colours of 3 bytes make 768. The font
    // below is checked only when present.
    if (pal == out.end() || pal->second.size() != 768) {
        err = "TQ_PAL.COL missing or not 768 bytes";
        return false;
    }
    auto font = out.find("TQ_FONT.DAT");
    if (font != out.end() && !font_big_valid(font->second.data(), uint32_t(font->second.size()))) {
        err = "TQ_FONT.DAT is not a valid big font";
        return false;
    }
    return true;
}

int run_pack(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqtool pack CONTENT_DIR OUT.rhf\n");
        return 2;
    }
    const std::string content_dir = argv[1], out_path = argv[2];
    std::vector<content_gen> gens = content_gens();
    // Sorts a copy by order number; generators with equal numbers keep the order in which they
    // registered.
    std::stable_sort(gens.begin(), gens.end(),
                     [](const content_gen& a, const content_gen& b) { return a.order < b.order; });
    entry_map entries;
    std::string err;
    for (const content_gen& g : gens) {
        if (!g.run(content_dir, entries, err)) {
            std::fprintf(stderr, "tqtool pack: %s\n", err.c_str());
            return 1;
        }
    }
    // Placeholders come after the generators, so they never displace real content. gen_levels
    // succeeds without adding an entry when there are no level scripts, which is the case caught
    // here.
    if (!entries.count("LEVELS.DAT")) entries["LEVELS.DAT"] = placeholder_levels();
    // The level generator accepts these same five names from its own list before they are in the
    // map. A name removed only here would pass that check and then be absent from the archive.
    for (const char* song :
         {"TQ_NOISE.TKM", "TQ_THEME.TKM", "TQ_MOBIL.TKM", "TQ_DEATH.TKM", "TQ_RAIN.TKM"})
        if (!entries.count(song)) entries[song] = silent_module();
    palette_src pal;
    // The order matters: overrides are compared with the loaded palette, the check comes after
    // them so that replaced images are tested too, and the write is last.
    if (!pal_load(pal_path(content_dir), pal, err) ||
        !apply_overrides(content_dir, pal, entries, err) || !check_entries(entries, err) ||
        !rhf_write(out_path, entries, err)) {
        std::fprintf(stderr, "tqtool pack: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
TQ_TOOL_COMMAND("pack", "pack CONTENT_DIR OUT.rhf", run_pack);

}  // namespace
