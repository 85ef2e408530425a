// Where the window opens, as a table: screens large and small, saved places on and off screen,
// and saved files that are damaged.
#include <gtest/gtest.h>

#include "app/placement.hpp"

using nuvo::config::WindowConfig;
using nuvo::placement::Placement;
using nuvo::placement::Rect;

namespace {

// One row of the table: the name is streamed into every failure, the work area and saved placement
// are the inputs, and width, height, x and y are what `initial` must return; empty x and y mean no
// position is given, so the window manager chooses one.
struct Case {
  const char* name;
  Rect workarea;
  std::optional<Placement> saved;
  int width, height;
  std::optional<int> x, y;
};

// Builds a saved placement from a size and an optional position; `maximized` keeps its default,
// and leaving x and y empty gives a saved size with no place.
Placement saved(int w, int h, std::optional<int> x = {}, std::optional<int> y = {}) {
  Placement p;
  p.width = w;
  p.height = h;
  p.x = x;
  p.y = y;
  return p;
}

}  // namespace

// With a default WindowConfig, a large screen gives 1440x900. The 1280-wide work area caps the
// width to 1280 and keeps 900 of its 997 rows. A 1000x650 screen still gets the 1024x700 minimum.
// A saved 1900x1040 is cut to the 1280x1000 work area. A saved x of 2600 lies past a 1920-wide
// area, and a y of -400 hides the title bar, so both positions are dropped.
TEST(Placement, OpensWhereItFitsAndWhereItWasLeft) {
  const Case cases[] = {
      {"first start on a large screen: the configured size", {0, 0, 1920, 1050}, std::nullopt, 1440, 900, {}, {}},
      {"first start on a 1280x1024 screen: the work area", {0, 27, 1280, 997}, std::nullopt, 1280, 900, {}, {}},
      {"a screen below the minimum: the minimum", {0, 0, 1000, 650}, std::nullopt, 1024, 700, {}, {}},
      {"the size and place left last time", {0, 0, 1920, 1050}, saved(1200, 800, 300, 120), 1200, 800, 300, 120},
      {"a saved size larger than today's screen is fitted",
       {0, 0, 1280, 1000},
       saved(1900, 1040, 0, 0),
       1280,
       1000,
       0,
       0},
      {"a place on a monitor that is gone: the window manager places it",
       {0, 0, 1920, 1050},
       saved(1200, 800, 2600, 100),
       1200,
       800,
       {},
       {}},
      {"a place above the top edge: the title bar must be reachable",
       {0, 0, 1920, 1050},
       saved(1200, 800, 100, -400),
       1200,
       800,
       {},
       {}},
      {"a saved size below the minimum is raised", {0, 0, 1920, 1050}, saved(640, 480), 1024, 700, {}, {}},
  };
  // Every row runs against a fresh default WindowConfig, so the only inputs that vary are the work
  // area and the saved placement.
  for (const Case& c : cases) {
    auto p = nuvo::placement::initial(WindowConfig{}, c.workarea, c.saved);
    EXPECT_EQ(p.width, c.width) << c.name;
    EXPECT_EQ(p.height, c.height) << c.name;
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
  }
}

TEST(Placement, ReadsBackWhatItWroteAndIgnoresADamagedFile) {
  Placement p = saved(1300, 820, -20, 40);
  p.maximized = true;
  // A round trip through `to_json` and `parse` has to keep a negative x and the maximized flag as
  // well as the size.
  auto back = nuvo::placement::parse(nuvo::placement::to_json(p));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 1300);
  EXPECT_EQ(back->height, 820);
  EXPECT_EQ(back->x, -20);
  EXPECT_EQ(back->y, 40);
  EXPECT_TRUE(back->maximized);

  // Each damaged input must parse to nothing: empty text, cut-off JSON, an array, null, a missing
  // height, a width given as a string, a zero width and an absurdly large height.
  for (const char* damaged : {"", "{", "[]", "null", R"({"width":1300})", R"({"width":"1300","height":800})",
                              R"({"width":0,"height":800})", R"({"width":1300,"height":99999999})"})
    EXPECT_FALSE(nuvo::placement::parse(damaged)) << damaged;
  // An x without a y still parses, but the position is dropped and only the size is kept.
  auto no_place = nuvo::placement::parse(R"({"width":1300,"height":820,"x":10})");
  ASSERT_TRUE(no_place);
  EXPECT_FALSE(no_place->x) << "half a position is no position";
}
