// Small file helpers for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// A new empty folder in the system's temporary folder, named prefix and a random part
// ("" when none could be made); what mkdtemp gives, on every system.
inline std::string make_temp_dir(const char* prefix) {
    static std::mt19937_64 rng{std::random_device{}()};
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    for (int attempt = 0; attempt < 100 && !ec; ++attempt) {
        const std::filesystem::path dir = tmp / (prefix + std::to_string(rng() % 1000000000));
        if (std::filesystem::create_directory(dir, ec)) return dir.string();
    }
    return "";
}

// A temporary file holding text, positioned at its start, gone when closed (what fmemopen
// gives for reading, on every system).
inline std::FILE* file_with(const std::string& text) {
    std::FILE* f = std::tmpfile();
    if (!f) return nullptr;
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

// Every byte of a file (empty when it cannot be opened).
inline std::vector<uint8_t> read_all(const char* path) {
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}
