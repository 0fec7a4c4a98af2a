// The player character's art: the body and the six hair sheets on one grid, the ground shadow and the
// roll's icon frame, read and rasterised the way the game reads them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/render/image.hpp"

namespace {

// The trailing slash matters: names are appended directly to this prefix, and the palette test
// cuts the same number of characters off kRollIcon to get its key.
const std::string kDir = "res://assets/Characters/Human/";
// Each entry is a path below kDir without an extension, because the same string is completed with
// ".frames.json" for the grid and ".svg" for the drawing.
const std::vector<std::string> kHairs = {"hair/bowl", "hair/long",  "hair/curly",
                                         "hair/mop",  "hair/short", "hair/spikey"};
const std::string kRollIcon = kDir + "ROLL/base_roll_strip10_动画 2_0.svg";
constexpr int kCell = 32;
// Pixel coordinates inside a cell, counted from 0 at the top left: row 28 leaves rows 29 to 31
// free beneath the feet.
constexpr int kOriginX = 16;
constexpr int kOriginY = 28;

// Both frame limits are inclusive, so equal limits fix the count: "roll" must have exactly 10
// frames. The name is the key looked up in Grid::anims.
struct RowRule {
    const char* name;
    int min_frames;
    int max_frames;
    bool loops;
};
// The body's animations in sheet order, with the frame counts the art allows. Moving gaits loop; the
// others play once (a looping death would get up again, a looping roll would outlast the roll).
const RowRule kRows[] = {
    {"idle", 2, 4, true},      {"walk", 4, 6, true},   {"run", 6, 6, true},     {"roll", 10, 10, false},
    {"hit", 2, 2, false},      {"death", 4, 6, false}, {"attack", 3, 6, false}, {"attack_2", 3, 6, false},
    {"attack_3", 3, 6, false}, {"shoot", 3, 6, false},
};

// The defaults are values the grid test rejects (row -1, no frames, 0 fps), so an entry that lacks
// one of these fields is noticed there and not taken for a real animation.
struct Anim {
    int row = -1;
    int frames = 0;
    double fps = 0.0;
    bool loop = false;
    // The frame rate is compared exactly; that works because both sides were read from JSON text
    // by the same code, without any arithmetic in between.
    bool operator==(const Anim& o) const {
        return row == o.row && frames == o.frames && fps == o.fps && loop == o.loop;
    }
};

struct Grid {
    int cell_w = 0, cell_h = 0, origin_x = 0, origin_y = 0;
    std::map<std::string, Anim> anims;
    // The longest animation sets the sheet's width. With the roll at 10 frames and the other rows
    // allowed 6 at most, this gives 10; an empty grid gives 0.
    int columns() const {
        int n = 0;
        for (const auto& [name, a] : anims) n = std::max(n, a.frames);
        return n;
    }
};

// Reads "<sheet>.frames.json"; "" or the reason it could not.
std::string read_grid(const std::string& sheet, Grid& out) {
    // Fills `out` as it goes, so after an error it may be half filled. It does not clear `anims`
    // either: pass a fresh Grid, since names left from an earlier read would be reported as
    // repeated.
    std::string text, err;
    if (!FileAccess::read_text(kDir + sheet + ".frames.json", text, &err)) return "cannot read: " + err;
    Json j;
    if (!JsonUtil::parse(text, j, &err) || !j.is_object()) return "not a JSON object: " + err;
    const Json& cell = JsonUtil::get_array(j, "cell");
    const Json& origin = JsonUtil::get_array(j, "origin");
    // Checked before the elements are read by index below.
    if (cell.size() != 2 || origin.size() != 2) return "cell and origin need two numbers each";
    out.cell_w = int(JsonUtil::to_int(cell[0]));
    out.cell_h = int(JsonUtil::to_int(cell[1]));
    out.origin_x = int(JsonUtil::to_int(origin[0]));
    out.origin_y = int(JsonUtil::to_int(origin[1]));
    for (const Json& a : JsonUtil::get_array(j, "animations")) {
        std::string name = JsonUtil::get_string(a, "name");
        // A repeated name has to be caught before the assignment below, which would silently
        // replace the first entry and hide the duplicate.
        if (name.empty() || out.anims.count(name)) return "unnamed or repeated animation '" + name + "'";
        // Missing fields do not fail the read; they get defaults that the grid test judges. A
        // missing "loop" counts as false, which is right only for the animations that play once.
        out.anims[name] = {int(JsonUtil::get_int(a, "row", -1)), int(JsonUtil::get_int(a, "frames", 0)),
                           JsonUtil::get_float(a, "fps", 0.0), JsonUtil::get_bool(a, "loop", false)};
    }
    return "";
}

// The size written in the SVG text is kept beside the picture SDL_image made from it, so that a
// test can compare the two.
struct Raster {
    int declared_w = 0, declared_h = 0;
    Image image;
};

// Rasterises an SVG through SDL_image at the size its root element declares.
std::string rasterise(const std::string& svg_path, Raster& out) {
    std::string text;
    if (!FileAccess::read_text(svg_path, text)) return "cannot read " + svg_path;
    std::smatch m;
    // The attributes must stand in this order and be whole numbers: width="320" matches, while
    // "320px" and "320.5" do not. The groups are width, height, then the viewBox's width and
    // height.
    static const std::regex root(
        R"re(^<svg xmlns="http://www.w3.org/2000/svg" width="(\d+)" height="(\d+)" viewBox="0 0 (\d+) (\d+)">)re");
    if (!std::regex_search(text, m, root)) return "root element is not <svg xmlns width height viewBox> in px";
    out.declared_w = std::stoi(m[1].str());
    out.declared_h = std::stoi(m[2].str());
    // With equal sizes one drawing unit is one pixel, so a cell of 32 units in the drawing is a
    // cell of 32 pixels in the raster.
    if (m[3].str() != m[1].str() || m[4].str() != m[2].str()) return "viewBox differs from the size";
    SDL_RWops* rw = SDL_RWFromFile(FileAccess::globalize(svg_path).c_str(), "rb");
    if (!rw) return std::string("cannot open: ") + SDL_GetError();
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, out.declared_w, out.declared_h);
    // The loader leaves the stream open, so it is closed here, before the result is looked at, and
    // the failure path needs no close of its own.
    SDL_RWclose(rw);
    if (!s) return std::string("SDL_image refused it: ") + IMG_GetError();
    out.image = Image::from_surface(s);
    SDL_FreeSurface(s);
    return "";
}

// Alpha is the lowest byte of the packed RGBA value: 0x1C1A26FF gives 255.
int alpha(const Image& img, int x, int y) { return int(img.get_pixel_rgba8(x, y) & 0xFFu); }

// Rows count downwards, so the lowest pixel is the one with the largest y; -1 means that the cell
// has no fully opaque pixel.
struct CellStats {
    int opaque = 0;  // fully opaque pixels
    int painted = 0; // pixels with any coverage
    int border = 0;  // painted pixels on the cell's outermost ring
    int lowest_opaque = -1;
};

// `col` and `row` count cells, not pixels: column 2, row 3 covers x 64 to 95 and y 96 to 127. The
// cell must lie inside the image, so compare the image's size with the grid before calling this on
// a new sheet.
CellStats cell_stats(const Image& img, int col, int row) {
    CellStats st;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            int a = alpha(img, col * kCell + x, row * kCell + y);
            if (a == 0) continue;
            ++st.painted;
            if (x == 0 || y == 0 || x == kCell - 1 || y == kCell - 1) ++st.border;
            // Only full coverage counts here, so a half-transparent smoothed edge below the boots
            // does not move the lowest row.
            if (a == 255) {
                ++st.opaque;
                st.lowest_opaque = std::max(st.lowest_opaque, y);
            }
        }
    }
    return st;
}

// The sheets that share the animation grid. The shadow and the roll icon are single pictures and
// have their own test.
std::vector<std::string> all_sheets() {
    std::vector<std::string> out = {"body"};
    out.insert(out.end(), kHairs.begin(), kHairs.end());
    return out;
}

// The body is read and rasterised once for the whole suite, as the tests measure the other sheets
// against it. Treat both members as read-only in tests: a change would carry over into the next
// one.
class PlayerArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The statics outlive a run of the suite. When gtest repeats the tests in one process,
        // names left in the old grid would make read_grid report each animation as repeated.
        body_grid_ = Grid{};
        body_ = Raster{};
        ASSERT_TRUE(read_grid("body", body_grid_).empty());
        ASSERT_TRUE(rasterise(kDir + "body.svg", body_).empty());
    }
    static Grid body_grid_;
    static Raster body_;
};
Grid PlayerArt::body_grid_;
Raster PlayerArt::body_;

TEST_F(PlayerArt, EverySheetHasTheSharedGridWithTheBodysAnimations) {
    for (const std::string& sheet : all_sheets()) {
        SCOPED_TRACE(sheet);
        Grid g;
        ASSERT_EQ(read_grid(sheet, g), "");
        EXPECT_EQ(g.cell_w, kCell);
        EXPECT_EQ(g.cell_h, kCell);
        EXPECT_EQ(g.origin_x, kOriginX);
        EXPECT_EQ(g.origin_y, kOriginY);
        // Together with the lookup of each rule's name below, the equal count rules out additional
        // animations.
        EXPECT_EQ(g.anims.size(), std::size(kRows));
        // Ten animations, each with a row from 0 to 9 and none used twice, must fill all ten rows,
        // so the sheet has no unused row.
        std::set<int> rows;
        for (const RowRule& rule : kRows) {
            SCOPED_TRACE(rule.name);
            auto it = g.anims.find(rule.name);
            // Has to be an ASSERT: it leaves the test before the end iterator is dereferenced on
            // the next line.
            ASSERT_NE(it, g.anims.end());
            const Anim& a = it->second;
            EXPECT_GE(a.frames, rule.min_frames);
            EXPECT_LE(a.frames, rule.max_frames);
            EXPECT_GT(a.fps, 0.0);
            EXPECT_EQ(a.loop, rule.loops);
            EXPECT_GE(a.row, 0);
            EXPECT_LT(a.row, int(std::size(kRows)));
            EXPECT_TRUE(rows.insert(a.row).second) << "row " << a.row << " used twice";
            // Hair plays on the body's animation player: every row must match the body's frame for frame.
            EXPECT_EQ(a, body_grid_.anims[rule.name]);
        }
    }
}

TEST_F(PlayerArt, SheetsRasteriseWithAPictureInEveryFrameAndNothingElse) {
    // The body's column count serves for the hair too, because the grid test demands equal frame
    // counts. Ten columns make each sheet 320 px wide.
    const int columns = body_grid_.columns();
    for (const std::string& sheet : all_sheets()) {
        SCOPED_TRACE(sheet);
        Grid g;
        ASSERT_EQ(read_grid(sheet, g), "");
        Raster r;
        ASSERT_EQ(rasterise(kDir + sheet + ".svg", r), "");
        // Equal cells without gaps: the sheet is exactly columns x rows cells.
        EXPECT_EQ(r.declared_w, kCell * columns);
        EXPECT_EQ(r.declared_h, kCell * int(g.anims.size()));
        // These stop the test on a mismatch, since the cell loop below would otherwise read pixels
        // outside the picture.
        ASSERT_EQ(r.image.get_width(), r.declared_w);
        ASSERT_EQ(r.image.get_height(), r.declared_h);
        for (const auto& [name, a] : g.anims) {
            for (int col = 0; col < columns; ++col) {
                SCOPED_TRACE(name + " frame " + std::to_string(col));
                CellStats st = cell_stats(r.image, col, a.row);
                if (col < a.frames) {
                    // Asks for fully opaque pixels, so a frame with nothing but faint edges counts
                    // as empty.
                    EXPECT_GT(st.opaque, 0);
                    // A painted edge pixel would show up in the neighbouring frame's region.
                    EXPECT_EQ(st.border, 0);
                } else {
                    // Asks for any coverage at all, stricter than the check for used frames: even
                    // one faint stray pixel fails.
                    EXPECT_EQ(st.painted, 0) << "drawing in a cell past the animation's last frame";
                }
            }
        }
    }
}

TEST_F(PlayerArt, BodyStandsOnTheOriginInTheGroundedAnimations) {
    // The outline under the boots is the origin's pixel row in every frame where both feet are down or
    // one is lifted; a frame that floats or sinks makes the body bob against its shadow.
    for (const char* name : {"idle", "walk", "run", "hit", "attack", "attack_2", "shoot"}) {
        // The roll and the third attack are not held to this rule, and the death only in its last
        // frame, below.
        const Anim& a = body_grid_.anims[name];
        for (int col = 0; col < a.frames; ++col) {
            SCOPED_TRACE(std::string(name) + " frame " + std::to_string(col));
            EXPECT_EQ(cell_stats(body_.image, col, a.row).lowest_opaque, kOriginY);
        }
    }
    // The death holds its last frame: the body lies on the ground there too.
    const Anim& death = body_grid_.anims["death"];
    EXPECT_EQ(cell_stats(body_.image, death.frames - 1, death.row).lowest_opaque, kOriginY);
}

TEST_F(PlayerArt, HairSitsOnTheHeadInEveryFrame) {
    for (const std::string& hair : kHairs) {
        SCOPED_TRACE(hair);
        Raster r;
        ASSERT_EQ(rasterise(kDir + hair + ".svg", r), "");
        // Equal sizes let one pair of cell coordinates address the same frame in the hair and in
        // the body.
        ASSERT_EQ(r.image.get_size(), body_.image.get_size());
        for (const auto& [name, a] : body_grid_.anims) {
            for (int col = 0; col < a.frames; ++col) {
                SCOPED_TRACE(name + " frame " + std::to_string(col));
                // The hair lies over the body's head and reaches out from it by its own thickness at most;
                // a frame posed apart from the body's leaves hair floating beside the head.
                auto body_near = [&](int x, int y, int reach) {
                    // Looks for an opaque body pixel in the square around (x, y): reach 0 tests
                    // the pixel itself, reach 3 a square of 7 by 7.
                    for (int dy = -reach; dy <= reach; ++dy) {
                        for (int dx = -reach; dx <= reach; ++dx) {
                            int bx = x + dx, by = y + dy;
                            // Stays within the cell. Without this, hair near the edge could be
                            // matched with the body of the neighbouring frame.
                            if (bx < 0 || by < 0 || bx >= kCell || by >= kCell) continue;
                            if (alpha(body_.image, col * kCell + bx, a.row * kCell + by) == 255) return true;
                        }
                    }
                    return false;
                };
                int hair_px = 0, on_body = 0, near_body = 0;
                for (int y = 0; y < kCell; ++y) {
                    for (int x = 0; x < kCell; ++x) {
                        if (alpha(r.image, col * kCell + x, a.row * kCell + y) != 255) continue;
                        ++hair_px;
                        // The bool adds 1 or 0, so both counters are shares of hair_px.
                        on_body += body_near(x, y, 0);
                        near_body += body_near(x, y, 3);
                    }
                }
                // With no hair pixels both percentages below would compare 0 with 0 and pass.
                ASSERT_GT(hair_px, 0);
                // Percentages in whole numbers, without division. Of 50 hair pixels at least 20
                // must lie on the body (2000 >= 2000), and 49 within reach 3 (4900 >= 4850, while
                // 48 give only 4800).
                EXPECT_GE(on_body * 100, hair_px * 40) << on_body << " of " << hair_px << " hair pixels on the body";
                EXPECT_GE(near_body * 100, hair_px * 97) << near_body << " of " << hair_px << " hair pixels near it";
            }
        }
    }
}

TEST_F(PlayerArt, RollIconIsTheRollsFirstFrameAndTheShadowIsSoft) {
    Raster icon;
    ASSERT_EQ(rasterise(kRollIcon, icon), "");
    EXPECT_EQ(icon.declared_w, kCell);
    EXPECT_EQ(icon.declared_h, kCell);
    // The first frame is column 0 of the roll's row, so x needs no offset in the loop below.
    const int roll_row = body_grid_.anims["roll"].row;
    int body_px = 0, covered = 0;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            if (alpha(body_.image, x, roll_row * kCell + y) != 255) continue;
            ++body_px;
            // Counted in one direction only: the icon must cover each opaque body pixel but may
            // have more, as the hair is drawn over the body.
            if (alpha(icon.image, x, y) == 255) ++covered;
        }
    }
    ASSERT_GT(body_px, 0);
    EXPECT_EQ(covered, body_px) << "the icon leaves out part of the roll's first frame";

    Raster shadow;
    ASSERT_EQ(rasterise(kDir + "shadow.svg", shadow), "");
    int painted = 0, max_alpha = 0;
    for (int y = 0; y < shadow.image.get_height(); ++y) {
        for (int x = 0; x < shadow.image.get_width(); ++x) {
            int a = alpha(shadow.image, x, y);
            painted += a > 0;
            max_alpha = std::max(max_alpha, a);
        }
    }
    // Needed beside the alpha limit, which an entirely empty picture would also meet.
    EXPECT_GT(painted, 0);
    EXPECT_LT(max_alpha, 128) << "the shadow is a soft drawable, never opaque";
}

TEST_F(PlayerArt, DrawingsFollowTheSvgRules) {
    // A letter must follow the bracket directly, so closing tags such as </g> are passed over and
    // each element is tested once, at its opening tag.
    const std::regex element("<([a-zA-Z]+)[\\s>/]");
    const std::set<std::string> allowed = {"svg",     "g",    "path",     "rect",   "circle",
                                           "ellipse", "line", "polyline", "polygon"};
    // The equals sign must follow the word at once, so stroke-width="1" is not taken for a colour.
    const std::regex colour("(fill|stroke)=\"([^\"]*)\"");
    // Matched against the whole value: "#1C1A26" passes, while "#1c1a26", "#FFF" and "red" fail.
    // One spelling per colour also keeps the palette sets from counting a colour twice.
    const std::regex hex("#[0-9A-F]{6}|none");
    std::map<std::string, std::set<std::string>> palettes; // colours other than ink, per file
    for (const std::string& rel : FileAccess::list_dir(kDir, true)) {
        // The length test comes first, because for a name shorter than four characters the
        // subtraction would wrap round.
        if (rel.size() < 4 || rel.compare(rel.size() - 4, 4, ".svg") != 0) continue;
        SCOPED_TRACE(rel);
        std::string text;
        ASSERT_TRUE(FileAccess::read_text(kDir + rel, text));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(allowed.count((*it)[1].str())) << (*it)[1].str();
        }
        // Creates the entry even for a drawing without colours, so the file count below includes
        // it.
        std::set<std::string>& palette = palettes[rel];
        for (auto it = std::sregex_iterator(text.begin(), text.end(), colour); it != std::sregex_iterator(); ++it) {
            std::string c = (*it)[2].str();
            EXPECT_TRUE(std::regex_match(c, hex)) << c;
            if (c != "#1C1A26" && c != "none") palette.insert(c);
        }
        EXPECT_EQ(text.find("<!--"), std::string::npos);
    }
    // Adding or removing a drawing in this folder means changing this number.
    EXPECT_EQ(palettes.size(), 9u); // body, six hairs, shadow, roll icon
    const std::string icon = kRollIcon.substr(kDir.size());
    for (const auto& [rel, palette] : palettes) {
        // The icon mixes the colours of two drawings, so it is held to their union below and not
        // to the limit of 8.
        if (rel == icon) continue;
        EXPECT_LE(palette.size(), 8u) << rel << ": at most 8 colours plus ink per sprite";
    }
    // The icon is the body with the starting hair over it, in their own colours.
    std::set<std::string> both = palettes["body.svg"];
    both.insert(palettes["hair/bowl.svg"].begin(), palettes["hair/bowl.svg"].end());
    for (const std::string& c : palettes[icon]) EXPECT_TRUE(both.count(c)) << c;
}

} // namespace
