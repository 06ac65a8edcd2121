/*
 * Checks how the window's size and shape survive between runs. write_window_state and
 * read_window_state are tried against real files, and within_bounds then fits a kept size to the
 * screen. Reading has no error result: whatever is wrong with the file, the caller gets
 * default_window_state. Writing does report its failure.
 */
#include "shell/window_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fixtures/pdf_writer.h"
#include "shell/app_config.h"

namespace qm::shell {
namespace {

using namespace std::string_literals;
using Shape = WindowState::Shape;

TEST(WindowState, WhatIsWrittenIsReadBack) {
  auto folder = testing::fresh_folder("window-state-round-trip");
  // The folder does not exist yet: writing makes it.
  auto path = folder / "Quillmarch" / "window-state.ini";
  // Both states go to the same path, so the second pass also shows that an existing file is
  // replaced. Its sizes sit exactly on the minimum, which must be read back unchanged.
  for (const WindowState state : {WindowState{1000, 700, Shape::Normal},
                                  WindowState{kMinimumWidth, kMinimumHeight, Shape::Maximized}}) {
    ASSERT_TRUE(write_window_state(path, state));
    EXPECT_EQ(read_window_state(path), state);
  }
}

TEST(WindowState, AnUnusableFileGivesTheDefault) {
  auto folder = testing::fresh_folder("window-state-damaged");
  const std::string whole = "[Window]\nwidth=1000\nheight=700\nmaximized=true\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // One bad or absent value discards the whole file: a good width is not kept beside a missing
  // height. The cut of 6 characters removes "=true" and the newline, leaving the bare word
  // maximized. The oversized text only adds a comment line to a good file, so its size of over 8
  // KiB is the reason to refuse it.
  const Case cases[] = {
      {"empty", ""},
      {"not a key file", "\x89PNG\r\n\x1a\n\0\0\xff\xfe"s},
      {"no height", "[Window]\nwidth=1000\nmaximized=false\n"},
      {"no maximized", "[Window]\nwidth=1000\nheight=700\n"},
      {"another group", "[Other]\nwidth=1000\nheight=700\nmaximized=false\n"},
      {"words for a width", "[Window]\nwidth=wide\nheight=700\nmaximized=false\n"},
      {"a width past int", "[Window]\nwidth=99999999999999\nheight=700\nmaximized=false\n"},
      {"a fraction", "[Window]\nwidth=1000.5\nheight=700\nmaximized=false\n"},
      {"not a truth value", "[Window]\nwidth=1000\nheight=700\nmaximized=perhaps\n"},
      {"cut off mid-write", whole.substr(0, whole.size() - 6)},
      {"too large to be one", whole + "# " + std::string(8192, 'x') + "\n"},
  };
  for (const Case& c : cases) {
    auto path = folder / "window-state.ini";
    testing::write_file(path, c.text);
    EXPECT_EQ(read_window_state(path), default_window_state()) << c.what;
  }
}

TEST(WindowState, SpecialFilesAreNeverWaitedOn) {
  auto folder = testing::fresh_folder("window-state-special");
  auto pipe = folder / "pipe.ini";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder.ini");
  // The link makes the type check apply to the target, not just to the name in the folder.
  std::filesystem::create_symlink("/dev/zero", folder / "endless.ini");
  // A pipe with no writer would block a plain open for good; /dev/zero
  // would be read for ever.
  for (const char* name : {"pipe.ini", "folder.ini", "endless.ini", "missing.ini"}) {
    EXPECT_EQ(read_window_state(folder / name), default_window_state()) << name;
  }
}

TEST(WindowState, WritingWhereNoFolderCanBeMadeFails) {
  auto folder = testing::fresh_folder("window-state-blocked");
  // A plain file in the folder's place makes creating it fail whatever rights the test runs with,
  // which removing write permission would not do for root.
  testing::write_file(folder / "Quillmarch", "a file where the folder should be");
  auto written =
      write_window_state(folder / "Quillmarch" / "window-state.ini", {1000, 700, Shape::Normal});
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("Cannot write"), std::string::npos) << written.error();
}

TEST(WindowState, SizesAreBroughtWithinBounds) {
  const ScreenRoom laptop{1366, 740};
  struct Case {
    const char* what;
    WindowState kept;
    std::optional<ScreenRoom> room;
    WindowState opened;
  };
  // Width and height are limited separately and the shape is carried over: 2560 by 1400 becomes
  // 1366 by 740 and stays maximized. Where the limits conflict the minimum wins, so a 640 by 480
  // screen still gets a window of the minimum size. With no screen known, 16384 is the upper limit
  // for each side.
  const Case cases[] = {
      {"fits", {1000, 700, Shape::Normal}, laptop, {1000, 700, Shape::Normal}},
      {"below the minimum",
       {10, -5, Shape::Normal},
       laptop,
       {kMinimumWidth, kMinimumHeight, Shape::Normal}},
      {"from a larger screen",
       {2560, 1400, Shape::Maximized},
       laptop,
       {1366, 740, Shape::Maximized}},
      {"absurd, with no screen known",
       {2147483647, 2147483647, Shape::Normal},
       std::nullopt,
       {16384, 16384, Shape::Normal}},
      {"a screen smaller than the minimum",
       {1000, 700, Shape::Normal},
       ScreenRoom{640, 480},
       {kMinimumWidth, kMinimumHeight, Shape::Normal}},
  };
  for (const Case& c : cases) EXPECT_EQ(within_bounds(c.kept, c.room), c.opened) << c.what;
}

}  // namespace
}  // namespace qm::shell
