// The content generator that adds every cell image, the key set-up cube and its arrows
// to the archive.
#include "art.h"
#include "content.h"

static bool gen_art(const std::string&, entry_map& out, std::string& err) {
    art_list images;
    art_cell_images(images);
    if (!art_cube_images(images, err)) {
        err = "tools/art: " + err;
        return false;
    }
    for (const auto& [name, img] : images) put_image(out, name, img);
    return true;
}

TQ_CONTENT_GEN("art", 50, gen_art);
