// Where a run reads env.map: the current folder's, else the model's folder's, else the
// installed one; the choice on its own and through glintorb-headless, whose screenshots stay
// in the folder it was started in.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontends/common/map_folder.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

std::string with_plg(const std::string& name) { return name.find('.') == std::string::npos ? name + ".plg" : name; }

TEST(MapFolder, HereThenBesideTheModelThenInstalled) {
    ScratchDir dir("map-folder");
    const std::string share = dir.file("share"), home = dir.file("home"), models = dir.file("models");
    const std::string ready = dir.file("ready"), odd = dir.file("odd");
    for (const std::string& folder : {share, home, models, ready, odd}) fs::create_directories(folder);
    for (const char* map : {"share/env.map", "models/env.map", "ready/env.map"}) dir.write(map, "x");
    fs::create_directories(odd + "/env.map");   // not a file: the program says so, here
    struct Case {
        const char* what;
        std::string model, here;
        std::string folder, program_model, whose;
    };
    const Case cases[] = {
        {"env.map here wins", "cube", ready, "", "cube", ""},
        {"whatever env.map here is", models + "/torus", odd, "", models + "/torus", ""},
        // ".plg" is added only to a name without any ".", folders included, as the program adds it.
        {"the model's own", models + "/torus", home, models, with_plg(models + "/torus"), "beside the model"},
        {"a relative name made absolute", "../models/torus.plg", home, models, home + "/../models/torus.plg",
         "beside the model"},
        {"the installed one", "cube", home, share, home + "/cube.plg", "installed"},
        {"no model", "", home, share, "", "installed"},
    };
    for (const Case& c : cases) {
        MapFolder choice = map_folder_for(c.model, c.here, share);
        EXPECT_EQ(fs::weakly_canonical(choice.folder), fs::weakly_canonical(c.folder)) << c.what;
        EXPECT_EQ(choice.model, c.program_model) << c.what;
        EXPECT_EQ(std::string(choice.whose), c.whose) << c.what;
        if (!c.folder.empty()) {
            EXPECT_EQ(choice.map, choice.folder + "/env.map") << c.what;
        }
    }
    EXPECT_EQ(map_folder_for("cube", home, "").folder, "") << "no share folder: the program says what is missing";
    EXPECT_EQ(map_folder_for("cube", home, home).folder, "") << "a share folder without env.map is none";
}

// From a folder without env.map the bundled model runs with the map beside it, and a model
// of a folder without one with the installed map; the program gets the model by its absolute
// name and the screenshot lands where the run started.
TEST(MapFolder, TheHeadlessRunnerFindsAMapFromAnywhere) {
    ScratchDir dir("map-folder-run");
    fs::create_directories(dir.file("my models.d"));
    fs::copy_file(data_path("cube.plg"), dir.file("my models.d/cube.plg"));
    struct Case {
        const char* what;
        std::string model, folder, message;
    };
    const Case cases[] = {
        {"bundled", std::string(GLINTORB_SHARE_DIR) + "/knot.plg", dir.path(), "using the one beside the model, "},
        {"own model", "cube", dir.file("my models.d"), "using the one installed, "},
    };
    for (const Case& c : cases) {
        RunResult run = run_headless({"--keys", "1:+esc", "--shot", "1:shot.png", "--", c.model}, "1 ", c.folder);
        EXPECT_EQ(run.status, 0) << c.what << run.err;
        EXPECT_NE(run.out.find("Rendering speed: "), std::string::npos) << c.what << run.out;
        EXPECT_NE(run.err.find("glintorb-headless: no env.map in " + fs::canonical(c.folder).string() + ": " + c.message +
                               fs::canonical(GLINTORB_SHARE_DIR).string() + "/env.map\n"),
                  std::string::npos)
            << c.what << run.err;
        EXPECT_TRUE(fs::is_regular_file(c.folder + "/shot.png")) << c.what;
    }
}

}  // namespace

namespace {

// Once the run has moved, a relative name is named against the folder it started in, the start
// folder itself as that folder.
TEST(MapFolder, NamesStayInTheStartFolder) {
    EXPECT_EQ(map_output_path("shot.png"), "shot.png");
    map_output_moved_from("/home/me/a dir.d");
    EXPECT_EQ(map_output_path("."), "/home/me/a dir.d");
    EXPECT_EQ(map_output_path("shots/1.png"), "/home/me/a dir.d/shots/1.png");
    EXPECT_EQ(map_output_path("/tmp/x.png"), "/tmp/x.png");
    map_output_moved_from("");
    EXPECT_EQ(map_output_path("."), ".");
}

}  // namespace
