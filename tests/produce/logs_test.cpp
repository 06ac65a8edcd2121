/*
 * Checks the CSV logs of a production from the single cell up to the file on disk. Rows are
 * compared byte for byte, including quoting and the guard against formulas, and the redaction and
 * production logs are then checked as whole texts built from such rows. The last tests cover the
 * digest that the production log lists and the writing of a log under a free name.
 */
#include "produce/logs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures/pdf_writer.h"

namespace qm::produce {
namespace {

// A comma, a double quote, a CR or an LF calls for quotes, while spaces do not. Inner quotes are
// doubled, and the row ends in a bare LF even when a field holds CRLF.
TEST(CsvRow, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::vector<std::string> fields;
    const char* line;
  };
  const Case cases[] = {
      {{"DOC000001", "a.pdf", "1", "PII"}, "DOC000001,a.pdf,1,PII\n"},
      {{"a, b"}, "\"a, b\"\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\n"},
      {{"two\nlines"}, "\"two\nlines\"\n"},
      {{"only\rreturn", "  spaced  "}, "\"only\rreturn\",  spaced  \n"},
      {{"a\r\nb"}, "\"a\r\nb\"\n"},
      {{"", ""}, ",\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_row(c.fields), c.line);
}

// Cells a spreadsheet would run as formulas are shown as text: a leading '
// first, then the usual quoting.
TEST(CsvRow, DefusesCellsThatLookLikeFormulas) {
  struct Case {
    std::string field;
    const char* cell;
  };
  // Only the first character counts, so "a=b" and " =spaced" stay as they are. The order shows in
  // "=1,2": the apostrophe goes in first, giving '=1,2, and the comma then puts quotes around
  // both.
  const Case cases[] = {
      {"=cmd|' /C calc'!A0+DOC000001", "'=cmd|' /C calc'!A0+DOC000001"},
      {"=HYPERLINK(1).pdf", "'=HYPERLINK(1).pdf"},
      {"+1", "'+1"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tindented", "'\tindented"},
      {"\rreturn", "\"'\rreturn\""},
      {"=1,2", "\"'=1,2\""},
      {"=say \"hi\"", "\"'=say \"\"hi\"\"\""},
      {"a=b", "a=b"},
      {" =spaced", " =spaced"},
      {"DOC-1", "DOC-1"},
  };
  for (const Case& c : cases) {
    const std::string fields[] = {c.field};
    EXPECT_EQ(csv_row(fields), std::string(c.cell) + "\n") << c.field;
  }
}

TEST(RedactionLog, OneRowPerRedactionWithTheReasonAsSent) {
  // The five cover the choice of reason. No label gives "Redacted", or "Redacted (court rule)"
  // when some text is kept visible, while a label of spaces counts as a label and is written
  // unchanged. "PII" also fills the description.
  Redaction blank, spaces, comma, partial, labelled_partial;
  spaces.label = "   ";
  comma.label = "Privileged, counsel";
  partial.kept = "6789";
  labelled_partial.kept = "1980";
  labelled_partial.label = "PII";
  const Redaction* page[] = {&blank, &spaces, &comma, &partial, &labelled_partial};
  std::string log = kRedactionLogHeader;
  redaction_log_rows(log, page, "DOC000003", "a,b.pdf", 3);
  EXPECT_EQ(log,
            "Bates Number,Source File,Source Page,Reason,Description,Note,Kept Visible\n"
            "DOC000003,\"a,b.pdf\",3,Redacted,,,\n"
            "DOC000003,\"a,b.pdf\",3,   ,,,\n"
            "DOC000003,\"a,b.pdf\",3,\"Privileged, counsel\",,,\n"
            "DOC000003,\"a,b.pdf\",3,Redacted (court rule),,,6789\n"
            "DOC000003,\"a,b.pdf\",3,PII,Personal identifying information,,1980\n");

  // A page that lost its searchable text says so on each of its rows.
  const Redaction* one[] = {&blank};
  std::string noted = kRedactionLogHeader;
  redaction_log_rows(noted, one, "DOC000004", "a.pdf", 4, "No searchable text");
  EXPECT_EQ(noted,
            std::string(kRedactionLogHeader) + "DOC000004,a.pdf,4,Redacted,,No searchable text,\n");
}

TEST(ProductionLog, HeaderThenOneRowPerFile) {
  // The source name has a comma to show that the row is quoted like any other. The last column
  // stays empty here, so the row ends in a comma.
  state::OutFile file{"/in/Letter, signed.pdf", "/out/P/DOC1-DOC3.pdf", "DOC1", "DOC3", 3, 2,
                      std::string(64, 'a')};
  const state::OutFile files[] = {file};
  EXPECT_EQ(production_log(files),
            "Bates Begin,Bates End,Pages,Redactions,Source File,Produced File,SHA-256,Withheld\n"
            "DOC1,DOC3,3,2,\"Letter, signed.pdf\",DOC1-DOC3.pdf," +
                std::string(64, 'a') + ",\n");
}

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(WriteLog, TakesTheNextFreeNameAndWritesTheTextAsIs) {
  auto folder = testing::fresh_folder("write-log");
  testing::write_file(folder / "Production log.csv", "older");
  auto path = write_log(folder, "Production log", "a\nb\n");
  ASSERT_TRUE(path) << path.error();
  // The taken name is counted past, starting at 2, and the older log is left in place.
  EXPECT_EQ(*path, (folder / "Production log (2).csv").string());
  // Opened in binary so that the line ends are compared as written.
  std::ifstream in(*path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "a\nb\n");

  // The folder does not exist, and write_log() reports that instead of creating it.
  auto blocked = write_log(folder / "missing", "Redaction log", "x");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qm::produce
