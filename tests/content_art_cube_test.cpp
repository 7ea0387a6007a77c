// The key set-up cube and its arrows in the built archive, drawn where the set-up screen
// draws them: they fit the screen beside the labels, each arrow lies on the cube and
// points its way, and an arrow's two images cover the same pixels (so blinking leaves
// nothing behind), the second the brighter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "archive/rhf.h"
#include "video/video.h"

namespace {

constexpr int32_t PITCH = 704;
constexpr uint8_t UNTOUCHED = 0xEE;
constexpr int CUBE_X = 224, CUBE_Y = 256;  // where the set-up screen puts the cube
constexpr int LABEL_X = 432;               // the labels and the closing prompt start here

struct arrow_step {
    const char* name;
    int face;  // 0 left side, 1 right side, 2 top
    int dx, dy;
    double ex, ey;  // the screen direction it must point
};
// Up and down are straight on the sides; along the columns and rows of the others they
// follow the projection: x goes (8, 4), z goes (8, -4).
const arrow_step STEPS[12] = {
    {"XY_U", 0, 32, 72, 0, -1},  {"XY_D", 0, 32, 124, 0, 1},  {"XY_L", 0, 0, 87, -8, -4},
    {"XY_R", 0, 56, 116, 8, 4},  {"YZ_U", 1, 128, 72, 0, -1}, {"YZ_D", 1, 128, 124, 0, 1},
    {"YZ_L", 1, 97, 116, -8, 4}, {"YZ_R", 1, 152, 87, 8, -4}, {"XZ_U", 2, 48, 23, -8, -4},
    {"XZ_D", 2, 96, 48, 8, 4},   {"XZ_L", 2, 48, 48, -8, 4},  {"XZ_R", 2, 96, 23, 8, -4},
};

class ArtCube : public testing::Test {
protected:
    static void SetUpTestSuite() {
        rhf_close();
        loaded = rhf_open(TQ_BIN_DIR "/tq.rhf") && rhf_load() == 0;
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << "cannot read " TQ_BIN_DIR "/tq.rhf";
        saved_target = v_target, saved_pitch = v_pitch, saved_size = v_size;
        v_pitch = PITCH;
        v_size = uint32_t(PITCH) * SCREEN_H;
        buf.assign(v_size, UNTOUCHED);
        v_target = buf.data();
    }
    void TearDown() override {
        v_target = saved_target, v_pitch = saved_pitch, v_size = saved_size;
    }

    // Draws NAME.HPX at (x, y) into a fresh buffer, after checking that it fits the
    // screen there; the pixels written, as (x, y, colour).
    struct px {
        int x, y;
        uint8_t c;
    };
    std::vector<px> draw(const std::string& name, int x, int y) {
        uint32_t size = 0;
        const uint8_t* img = rhf_find_sized((name + ".HPX").c_str(), &size);
        EXPECT_NE(img, nullptr) << name << " is missing";
        if (!img || !rle_valid(img, size)) {
            ADD_FAILURE() << name << " is not a valid image";
            return {};
        }
        int w = img[0] | img[1] << 8, h = img[2] | img[3] << 8;
        EXPECT_LE(x + w, SCREEN_W) << name;
        EXPECT_LE(y + h, SCREEN_H) << name;
        if (x + w > SCREEN_W || y + h > SCREEN_H) return {};
        std::fill(buf.begin(), buf.end(), UNTOUCHED);
        pen_x = x, pen_y = y;
        v_rle(img);
        std::vector<px> out;
        for (int yy = 0; yy < SCREEN_H; yy++)
            for (int xx = 0; xx < SCREEN_W; xx++)
                if (uint8_t c = buf[size_t(yy) * PITCH + xx]; c != UNTOUCHED)
                    out.push_back({xx, yy, c});
        return out;
    }

    static inline bool loaded = false;
    std::vector<uint8_t> buf;
    uint8_t* saved_target;
    int32_t saved_pitch;
    uint32_t saved_size;
};

TEST_F(ArtCube, CubeAndArrowsFitBesideTheLabels) {
    std::vector<px> cube = draw("BIGCUBE", CUBE_X, CUBE_Y);
    ASSERT_FALSE(cube.empty());
    std::vector<bool> on_cube(size_t(SCREEN_W) * SCREEN_H);
    for (const px& p : cube) {
        on_cube[size_t(p.y) * SCREEN_W + p.x] = true;
        ASSERT_LT(p.x, LABEL_X) << "the cube runs into the labels";
    }
    std::vector<int> covered(size_t(SCREEN_W) * SCREEN_H, 0);
    for (const arrow_step& s : STEPS) {
        SCOPED_TRACE(s.name);
        std::vector<px> plain = draw(s.name, CUBE_X + s.dx, CUBE_Y + s.dy);
        std::vector<px> lit = draw(std::string(s.name) + "1", CUBE_X + s.dx, CUBE_Y + s.dy);
        ASSERT_FALSE(plain.empty());
        ASSERT_EQ(plain.size(), lit.size()) << "the two images cover different pixels";
        // The highlighted one of the pair is the brighter, by the archive's palette.
        uint32_t pal_size = 0;
        const uint8_t* pal = rhf_find_sized("TQ_PAL.COL", &pal_size);
        ASSERT_TRUE(pal && pal_size >= 768);
        auto light = [&](uint8_t c) { return pal[3 * c] + pal[3 * c + 1] + pal[3 * c + 2]; };
        long plain_light = 0, lit_light = 0;
        for (size_t i = 0; i < plain.size(); i++) {
            ASSERT_TRUE(plain[i].x == lit[i].x && plain[i].y == lit[i].y)
                << "the two images cover different pixels";
            plain_light += light(plain[i].c);
            lit_light += light(lit[i].c);
            EXPECT_TRUE(on_cube[size_t(plain[i].y) * SCREEN_W + plain[i].x])
                << "off the cube at " << plain[i].x << "," << plain[i].y;
            covered[size_t(plain[i].y) * SCREEN_W + plain[i].x]++;
        }
        EXPECT_GT(lit_light, plain_light + long(plain.size()) * 6)
            << "the highlighted arrow is not clearly brighter than the plain one";
    }
    // All twelve stay on the cube together, so none may cover another.
    for (int n : covered) ASSERT_LE(n, 1) << "two arrows overlap";
}

TEST_F(ArtCube, EachArrowPointsItsWayOnItsFace) {
    double cx[12], cy[12], face_x[3] = {}, face_y[3] = {};
    for (int i = 0; i < 12; i++) {
        std::vector<px> a = draw(STEPS[i].name, CUBE_X + STEPS[i].dx, CUBE_Y + STEPS[i].dy);
        ASSERT_FALSE(a.empty()) << STEPS[i].name;
        double sx = 0, sy = 0;
        for (const px& p : a) sx += p.x, sy += p.y;
        cx[i] = sx / double(a.size()), cy[i] = sy / double(a.size());
        face_x[STEPS[i].face] += cx[i] / 4, face_y[STEPS[i].face] += cy[i] / 4;
    }
    // The four arrows of a face sit around its middle; each lies off it its own way.
    for (int i = 0; i < 12; i++) {
        const arrow_step& s = STEPS[i];
        double ox = cx[i] - face_x[s.face], oy = cy[i] - face_y[s.face];
        double cosine = (ox * s.ex + oy * s.ey) / (std::hypot(ox, oy) * std::hypot(s.ex, s.ey));
        EXPECT_GT(cosine, 0.95) << s.name << " lies off its face's middle the wrong way";
    }
}

}  // namespace
