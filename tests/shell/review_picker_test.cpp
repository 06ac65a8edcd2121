/*
 * Checks the two pure helpers behind choosing a review file: review_save_path settles the name to
 * save under, and review_purpose reads the request's arguments. Neither case touches the disk.
 */
#include "shell/review_picker.h"

#include <gtest/gtest.h>

namespace qm::shell {
namespace {

TEST(ReviewPicker, ASaveGetsTheReviewExtensionUnlessItsNameEndsInIt) {
  // The ending is matched without regard to letter case and left as typed. Another extension is
  // kept and added to, so Acme.pdf becomes Acme.pdf.quillmarch and cannot overwrite the PDF.
  const std::pair<std::string, std::string> cases[] = {
      {"/m/Acme", "/m/Acme.quillmarch"},
      {"/m/Acme.quillmarch", "/m/Acme.quillmarch"},
      {"/m/Acme.QuillMarch", "/m/Acme.QuillMarch"},
      {"/m/Acme.pdf", "/m/Acme.pdf.quillmarch"},
      {"/m/Acme.quillmarch.old", "/m/Acme.quillmarch.old.quillmarch"},
      // The extension alone names no file of its own.
      {"/m/.quillmarch", "/m/.quillmarch.quillmarch"},
      {"/m/quillmarch", "/m/quillmarch.quillmarch"},
  };
  for (const auto& [chosen, saved] : cases) EXPECT_EQ(review_save_path(chosen), saved) << chosen;
}

TEST(ReviewPicker, ThePurposeIsOpenOrSaveAndNothingElse) {
  // Unlike the extension, the purpose is matched exactly, and a wrong type or shape gives nullopt
  // instead of throwing.
  const std::pair<Json, std::optional<ReviewPurpose>> cases[] = {
      {Json{{"purpose", "open"}}, ReviewPurpose::Open},
      {Json{{"purpose", "save"}}, ReviewPurpose::Save},
      {Json{{"purpose", "Save"}}, std::nullopt},
      {Json{{"purpose", 1}}, std::nullopt},
      {Json{{"purpose", nullptr}}, std::nullopt},
      {Json::object(), std::nullopt},
      {Json::array({"open"}), std::nullopt},
  };
  for (const auto& [args, purpose] : cases) EXPECT_EQ(review_purpose(args), purpose) << args;
}

}  // namespace
}  // namespace qm::shell
