/*
 * Renders pages of sample PDFs to JPEG, decodes them again and checks size, colours and where dark
 * pixels fall. The first tests call page_image and largest_fitting_width directly; those on the
 * PageCommands fixture go through the command dispatcher, which adds argument checking and worker
 * threads. Areas to sample are given as fractions of the displayed page measured from its top left
 * corner, the same form in which page_words returns its rectangles, so the two can be checked
 * against each other.
 */
#include "pdf/page_commands.h"
#include "pdf/render.h"

#include <gtest/gtest.h>

#include <future>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "fixtures/jpeg_reader.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_files.h"

namespace qm::pdf {
namespace {

using testing::dark_share;
using testing::decode_jpeg;
using testing::mean_colour;
using testing::sample_files;

// Renders and decodes in one step. A failure is recorded here and an empty image returned, so the
// calling test goes on to its own checks.
RgbImage render(const std::string& path, int width, std::uint16_t page = 0) {
  auto jpeg = page_image(path, page, width);
  EXPECT_TRUE(jpeg) << jpeg.error();
  if (!jpeg) return {};
  auto image = decode_jpeg(*jpeg);
  EXPECT_TRUE(image.has_value());
  if (!image) return {};
  return std::move(*image);
}

TEST(PageImage, WidthIsClampedAndHeightFollowsTheAspectRatio) {
  struct Case {
    int requested;
    int width;
    int height;
  };
  // Widths are held to 64 to 4000 pixels and the height is rounded from the page's 612 x 792
  // points: 1000 * 792 / 612 = 1294.1 gives 1294, and 64 * 792 / 612 = 82.8 gives 83.
  const Case cases[] = {{612, 612, 792},    {1000, 1000, 1294}, {10, 64, 83},
                        {5000, 4000, 5176}, {-1, 64, 83},       {64, 64, 83}};
  for (const Case& c : cases) {
    RgbImage image = render(sample_files().text3, c.requested);
    EXPECT_EQ(image.width, c.width) << c.requested;
    EXPECT_EQ(image.height, c.height) << c.requested;
  }
}

// A page whose image at the asked width would pass the render limits comes
// narrower, at the largest width that fits, instead of failing.
TEST(PageImage, APageTooTallForTheWidthComesNarrower) {
  auto folder = testing::fresh_folder("page-image-tall");
  auto path = folder / "tall.pdf";
  // 10 x 14400 points, the tallest page a PDF may have: at 64 pixels wide it
  // would be 92,160 pixels high, past the JPEG format's 65,535.
  testing::write_file(path, testing::build_pdf({testing::PageSpec{.width = 10, .height = 14400}}));
  RgbImage image = render(path.string(), 64);
  ASSERT_GT(image.width, 0);
  EXPECT_LT(image.width, 64);
  EXPECT_LE(image.height, kMaxImageSide);
  // The page is 1440 times as high as wide. Being one pixel off in width shifts the ratio by about
  // 1440 / width, which is the tolerance allowed.
  EXPECT_NEAR(static_cast<double>(image.height) / image.width, 1440.0, 1440.0 / image.width);
}

TEST(LargestFittingWidth, IsTheWidestRenderWithinTheLimits) {
  struct Case {
    const char* what;
    float width, height;  // points
    int wanted;
  };
  const Case cases[] = {
      {"letter at the viewer's widest", 612, 792, 4000},
      {"letter past the pixel limit", 612, 792, 20000},
      {"a tall strip", 10, 14400, 64},
      {"a wide strip", 14400, 10, 100000},
      {"34 x 44 inches at 600 dpi", 34 * 72, 44 * 72, 34 * 600},
  };
  for (const Case& c : cases) {
    int width = largest_fitting_width(c.width, c.height, c.wanted);
    ASSERT_GT(width, 0) << c.what;
    ASSERT_LE(width, c.wanted) << c.what;
    EXPECT_TRUE(render_fits(render_size(c.width, c.height, width))) << c.what;
    // A result below the wanted width is right only if one pixel more would break the limits;
    // without this check, any small width would pass.
    if (width < c.wanted) {
      EXPECT_FALSE(render_fits(render_size(c.width, c.height, width + 1))) << c.what;
    }
  }
  // A page 144,000 times as high as wide is too high even one pixel wide.
  EXPECT_EQ(largest_fitting_width(0.1f, 14400, 64), 0);
}

TEST(PageImage, IsABaselineJpegOfTheWholePageOnWhite) {
  auto jpeg = page_image(sample_files().blank_then_text, 0, 200);
  ASSERT_TRUE(jpeg) << jpeg.error();
  ASSERT_GE(jpeg->size(), 4u);
  // FF D8 is the marker that starts every JPEG file.
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  // Start of frame 0 is the baseline marker.
  bool baseline = false;
  // Looks for the byte pair FF C0 anywhere in the file. In compressed picture data an FF byte is
  // followed by 00 or a restart marker, so that data cannot produce a false match.
  for (std::size_t i = 0; i + 1 < jpeg->size(); ++i) {
    if ((*jpeg)[i] == 0xFF && (*jpeg)[i + 1] == 0xC0) baseline = true;
  }
  EXPECT_TRUE(baseline);
  auto image = decode_jpeg(*jpeg);
  ASSERT_TRUE(image);
  // The four numbers cover the whole page. The bounds of 250 rather than 255 leave room for JPEG's
  // losses.
  auto colour = mean_colour(*image, 0, 0, 1, 1);
  EXPECT_GT(colour.r, 250);
  EXPECT_GT(colour.b, 250);
}

TEST(PageImage, RotatedPageRendersLandscapeWithItsWordsWhereTheRectanglesSay) {
  RgbImage image = render(sample_files().rotated, 792);
  EXPECT_EQ(image.width, 792);
  EXPECT_EQ(image.height, 612);

  auto words = page_words(sample_files().rotated, 0);
  ASSERT_TRUE(words) << words.error();
  ASSERT_EQ(words->size(), 1u);
  const Rect& r = (*words)[0].rect;
  // The word is taller than wide once displayed: the text runs downwards.
  EXPECT_GT(r.h, r.w);
  EXPECT_GT(dark_share(image, r.x, r.y, r.w, r.h), 0.1) << "the rectangle should cover the glyphs";
  // The same rectangle mirrored to the other corner of the page is blank.
  EXPECT_EQ(dark_share(image, 1 - r.x - r.w, 1 - r.y - r.h, r.w, r.h), 0.0);
}

TEST(PageImage, DrawsFormFieldValuesAndAnnotations) {
  // The field spans x 100..400 and y 600..640 points on a 612 x 792 page.
  RgbImage form = render(sample_files().form, 612);
  // PDF heights count from the bottom and image fractions from the top, so the field's upper edge
  // at y 640 becomes (792 - 640) / 792.
  EXPECT_GT(dark_share(form, 100 / 612.f, (792 - 640) / 792.f, 300 / 612.f, 40 / 792.f), 0.01)
      << "the field's value should be drawn";
  // A band of the same size at y 520 to 560, below the field, must stay blank; it shows that the
  // dark pixels above come from the field.
  EXPECT_EQ(dark_share(form, 100 / 612.f, (792 - 560) / 792.f, 300 / 612.f, 40 / 792.f), 0.0);

  // The note is a red square at x 100..160, y 600..660.
  RgbImage note = render(sample_files().note, 612);
  // Samples x 105 to 155 and y 605 to 655, five points inside the square on each side, so that
  // colours blurred by JPEG at its edges don't count.
  auto square = mean_colour(note, 105 / 612.f, (792 - 655) / 792.f, 50 / 612.f, 50 / 792.f);
  EXPECT_GT(square.r, 200);
  EXPECT_LT(square.g, 60);
  EXPECT_LT(square.b, 60);
}

TEST(PageImage, PagePastTheEndFailsWithTheRangeDescription) {
  // The file has three pages numbered from 0, so 3 is the first number past the end, and 65535 is
  // the largest the type can hold.
  for (std::uint16_t page : {std::uint16_t{3}, std::uint16_t{65535}}) {
    auto jpeg = page_image(sample_files().text3, page, 612);
    ASSERT_FALSE(jpeg);
    EXPECT_EQ(jpeg.error(), "page number is past the last page");
  }
  auto words = page_words(sample_files().text3, 65535);
  ASSERT_FALSE(words);
  EXPECT_EQ(words.error(), "page number is past the last page");
}

TEST(PageImage, OpenFailuresAreTheOpenMessages) {
  auto jpeg = page_image(sample_files().user_password, 0, 612);
  ASSERT_FALSE(jpeg);
  EXPECT_EQ(jpeg.error(), "This PDF is password-protected. Remove the password and open it again.");
}

// Gives each test its own dispatcher with the full command table and the usual number of worker
// threads.
class PageCommands : public ::testing::Test {
 protected:
  commands::Dispatcher dispatcher{commands::command_table(), commands::kWorkerThreads};
};

TEST_F(PageCommands, ArgumentErrorsUseTheCommandMessages) {
  struct Case {
    const char* command;
    std::string args;
    std::string message_start;
  };
  const std::string path = "\"" + sample_files().text3 + "\"";
  // Page numbers must be whole and fit 16 bits: 65536 is the first too large. Only the start of
  // each message is compared, which leaves the wording after the colon free.
  const Case cases[] = {
      {"Scan", "{}", "Command Scan not found"},
      {"page_words", R"({"path":)" + path + R"(,"page":-1})",
       "invalid args `page` for command `page_words`: "},
      {"page_words", R"({"path":)" + path + R"(,"page":70000})",
       "invalid args `page` for command `page_words`: "},
      {"page_image", R"({"path":)" + path + R"(,"page":1.5,"width":612})",
       "invalid args `page` for command `page_image`: "},
      {"page_image", R"({"path":)" + path + R"(,"page":65536,"width":612})",
       "invalid args `page` for command `page_image`: "},
      {"page_image", R"({"path":)" + path + R"(,"page":0,"width":612.5})",
       "invalid args `width` for command `page_image`: "},
      {"page_image", R"({"path":)" + path + R"(,"page":0})",
       "command page_image missing required key width"},
      {"doc_info", R"({"file":)" + path + "}", "command doc_info missing required key path"},
  };
  for (const Case& c : cases) {
    auto answer = testing::call(dispatcher, c.command, *parse_json(c.args));
    ASSERT_FALSE(answer) << c.command << " " << c.args;
    EXPECT_TRUE(answer.error().message.starts_with(c.message_start)) << answer.error();
  }
}

TEST_F(PageCommands, TwentyConcurrentImagesOfOneDocumentAllSucceed) {
  std::vector<std::future<commands::Answer>> answers;
  std::vector<std::shared_ptr<std::promise<commands::Answer>>> promises;
  // The requests go round the file's three pages, and each asks for its own width, from 300 to
  // 490. An answer delivered to the wrong request therefore shows up as a wrong width below.
  for (int i = 0; i < 20; ++i) {
    auto promise = std::make_shared<std::promise<commands::Answer>>();
    answers.push_back(promise->get_future());
    Json args = Json::object();
    args["path"] = sample_files().text3;
    args["page"] = i % 3;
    args["width"] = 300 + 10 * i;
    // The answer may arrive after this turn of the loop has ended, so the callback shares
    // ownership of the promise.
    dispatcher.dispatch("page_image", args, {},
                        [promise](commands::Answer a) { promise->set_value(std::move(a)); });
  }
  for (int i = 0; i < 20; ++i) {
    auto answer = answers[i].get();
    ASSERT_TRUE(answer) << answer.error();
    // std::get throws if the answer holds JSON instead of bytes, which fails the test.
    auto image = decode_jpeg(std::get<commands::Bytes>(*answer));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 300 + 10 * i);
  }
}

TEST_F(PageCommands, DocInfoAnswersJson) {
  Json args = Json::object();
  args["path"] = sample_files().scanned;
  auto answer = testing::call(dispatcher, "doc_info", args);
  ASSERT_TRUE(answer) << answer.error();
  const Json& info = std::get<Json>(*answer);
  EXPECT_EQ(info["scanned"], true);
  EXPECT_EQ(info["name"], "scanned.pdf");
}

}  // namespace
}  // namespace qm::pdf
