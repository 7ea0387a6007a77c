// Sound effects: a raw sample started on an effect channel, replacing what played there.
// (Alone in its file so that a test program can put its own recorder in its place.)
#include "archive/rhf.h"
#include "sound/sound.h"

void sfx_play(const uint8_t* sample, uint8_t ch, uint32_t length) {
    if (sound_off.load() != 0) return;
    if (ch >= MIX_CHANNELS || !channels) return;
    // An archive entry shorter than the effect's fixed length plays to its end only (the
    // callers pass the length of the sample's own entry, since entries may share an
    // offset; here the longest entry at that offset bounds it to the archive's bytes);
    // bytes from outside the archive are the caller's own and taken at their length.
    bool in_archive =
        sample && rhf_data && sample >= rhf_data && sample <= rhf_data + rhf_data_size;
    uint32_t avail = !sample ? 0 : in_archive ? rhf_size_of(sample) : length;
    ds_lock();
    channel& c = channels[ch];
    c.loop_len = 0;
    c.loop_start = 0;
    c.pos = 0;
    c.data = sample;
    c.volume = sfx_volume.load();
    c.length = length;
    c.avail = avail;
    c.step = uint16_t(5644800u / (mix_rate ? mix_rate : 44100));
    ds_unlock();
}
