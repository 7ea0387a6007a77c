// Game records: a ten-minute game as the play loop reports it (a poll every tick, a
// steering key every second or so, the boost held now and then with its key repeats), its
// size, the recording of it, and the write of its file beside "tq.cfg" (the safe write:
// a temporary file flushed and renamed over the old one, the folder flushed) as the end of
// a game does it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shell/keyboard.h"
#include "shell/records/replay.h"
#include "shell/settings.h"
#include "shell/timer.h"

namespace {

constexpr uint32_t TEN_MINUTES = 60000;  // ticks

// Plays the ten minutes into the recorder; leaves the record in rp_last.
void record_ten_minutes() {
    std::mt19937 gen(10);
    rp_autosave = 0;
    rp_mode = RP_OFF;
    ticks.store(0);
    rp_game_begin(rp_header{});
    const uint8_t arrows[4] = {SC_UP, SC_RIGHT, SC_DOWN, SC_LEFT};
    uint32_t next_key = 60, boost_until = 0, next_boost = 900;
    for (uint32_t t = 1; t <= TEN_MINUTES; t++) {
        ticks.store(t);
        if (t == next_key) {
            rp_note_key(1, arrows[gen() % 4]);
            next_key = t + 40 + gen() % 120;
        }
        if (t == next_boost) {
            rp_note_key(1, SC_LSHIFT);
            boost_until = t + 100 + gen() % 200;
            next_boost = t + 1500 + gen() % 2000;
        } else if (boost_until && t < boost_until && t % 3 == 0) {
            rp_note_key(1, SC_LSHIFT);  // the key's repeats while held
        } else if (t == boost_until) {
            rp_note_key(0, SC_LSHIFT);
            boost_until = 0;
        }
        rp_unit_end(RP_UNIT_POLL);
        // A key that came within the tick, after its step.
        if (t % 97 == 0) {
            rp_note_key(1, arrows[gen() % 4]);
            rp_unit_end(RP_UNIT_POLL);
        }
    }
    rp_game_end(RP_END_GAME_OVER, 12345, 7, 8000);
}

void BM_RecordTenMinuteGame(benchmark::State& state) {
    for (auto _ : state) record_ten_minutes();
    std::vector<uint8_t> bytes = rp_bytes(rp_last);
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["key_events"] = double(rp_last.tail.keys);
    state.counters["polls"] = double(rp_last.tail.units);
}
BENCHMARK(BM_RecordTenMinuteGame)->Unit(benchmark::kMillisecond);

// The end of a game: the record's bytes, then written as last.tqr; beside it the settings
// file's own write (425 bytes, the same safe write) for scale. Each in a folder on the disk
// (/tmp) and in memory (/dev/shm): the flushes cost what the disk takes to write.
void write_files(benchmark::State& state, const char* base, bool record) {
    std::string tmpl = std::string(base) + "/tq_replay_bench_XXXXXX";
    std::vector<char> dir(tmpl.begin(), tmpl.end());
    dir.push_back(0);
    if (!mkdtemp(dir.data()) || chdir(dir.data()) != 0) {
        state.SkipWithError("no folder to write in");
        return;
    }
    settings_locate(ARCHIVE_HERE);
    record_ten_minutes();
    size_t size = 0;
    for (auto _ : state) {
        if (record) {
            std::vector<uint8_t> bytes = rp_bytes(rp_last);
            size = bytes.size();
            if (!settings_save_file(RP_LAST_FILE, bytes.data(), bytes.size())) {
                state.SkipWithError("the write failed");
                break;
            }
        } else {
            settings_write();
            size = SETTINGS_SIZE;
        }
    }
    state.counters["file_bytes"] = double(size);
    unlink(RP_LAST_FILE);
    unlink("tq.cfg");
    if (chdir("/") == 0) rmdir(dir.data());
}
void BM_WriteRecord(benchmark::State& state, const char* base) {
    write_files(state, base, true);
}
void BM_WriteSettings(benchmark::State& state, const char* base) {
    write_files(state, base, false);
}
BENCHMARK_CAPTURE(BM_WriteRecord, disk, "/tmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteSettings, disk, "/tmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteRecord, memory, "/dev/shm")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteSettings, memory, "/dev/shm")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
