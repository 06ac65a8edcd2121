#include "produce/load_file_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::produce {
namespace {

// The format's bytes, spelt out so the expectations below show each one.
const std::string kBom = "\xEF\xBB\xBF";
const std::string S = "\x14";      // field separator
const std::string Q = "\xC3\xBE";  // þ, the quote
const std::string R = "\xC2\xAE";  // ®, a line break inside a value

std::string quoted(const std::string& value) {
  return Q + value + Q;
}

const std::string kHeader = quoted("BEGBATES") + S + quoted("ENDBATES") + S + quoted("BEGATTACH") +
                            S + quoted("ENDATTACH") + S + quoted("PAGECOUNT") + S +
                            quoted("FILENAME") + S + quoted("PRODFILE") + S + quoted("TEXTPATH") +
                            S + quoted("REDACTED") + S + quoted("REDACTIONS") + S +
                            quoted("SHA256") + "\r\n";

LoadFileRecord letter() {
  return {"DOC000001",
          "DOC000003",
          3,
          "letter.pdf",
          "DOC000001-DOC000003.pdf",
          "TEXT/DOC000001.txt",
          0,
          std::string(64, 'a')};
}

LoadFileRecord memo() {
  return {"DOC000004",     "DOC000004",          1, "memo.pdf",
          "DOC000004.pdf", "TEXT/DOC000004.txt", 2, std::string(64, 'b')};
}

TEST(DatFile, IsByteExact) {
  const std::vector<LoadFileRecord> records = {letter(), memo()};
  EXPECT_EQ(dat_text(records),
            kBom + kHeader +
                // one line per document, every value quoted
                Q + "DOC000001" + Q + S + Q + "DOC000003" + Q + S + Q + Q + S + Q + Q + S + Q +
                "3" + Q + S + Q + "letter.pdf" + Q + S + Q + "DOC000001-DOC000003.pdf" + Q + S + Q +
                "TEXT\\DOC000001.txt" + Q + S + Q + "N" + Q + S + Q + "0" + Q + S + Q +
                std::string(64, 'a') + Q + "\r\n" + Q + "DOC000004" + Q + S + Q + "DOC000004" + Q +
                S + Q + Q + S + Q + Q + S + Q + "1" + Q + S + Q + "memo.pdf" + Q + S + Q +
                "DOC000004.pdf" + Q + S + Q + "TEXT\\DOC000004.txt" + Q + S + Q + "Y" + Q + S + Q +
                "2" + Q + S + Q + std::string(64, 'b') + Q + "\r\n");
}

TEST(DatFile, WithoutDocumentsHoldsItsHeaderAlone) {
  EXPECT_EQ(dat_text({}), kBom + kHeader);
}

// A source's file name may hold anything a file system allows; each row is
// the name and the FILENAME value the DAT must carry for it.
TEST(DatFile, WritesEveryFileNameAsOneValueOnOneLine) {
  const struct {
    std::string name;
    std::string value;
  } cases[] = {
      {"Th\u00FEorn.pdf", Q + "Th" + Q + Q + "orn.pdf" + Q},  // the quote doubled
      {"\u00FE\u00FE.pdf", Q + Q + Q + Q + Q + ".pdf" + Q},
      {"draft\nfinal.pdf", Q + "draft" + R + "final.pdf" + Q},
      {"draft\r\nfinal.pdf", Q + "draft" + R + "final.pdf" + Q},  // CRLF is one break
      {"a\r\rb.pdf", Q + "a" + R + R + "b.pdf" + Q},
      {"\u00FEx\ny\u00FE.pdf", Q + Q + Q + "x" + R + "y" + Q + Q + ".pdf" + Q},
      // The separator cannot appear inside a value.
      {"a\x14"
       "b.pdf",
       Q +
           "a\uFFFD"
           "b.pdf" +
           Q},
      // Left as it is: a DAT is imported by review platforms, not opened as
      // a spreadsheet, so the CSV logs' guard against formulas does not apply.
      {"=HYPERLINK(\"x\").pdf", Q + "=HYPERLINK(\"x\").pdf" + Q},
      {"+1, -2 @ ®.pdf", Q + "+1, -2 @ \u00AE.pdf" + Q},
  };
  for (const auto& c : cases) {
    LoadFileRecord record = letter();
    record.file_name = c.name;
    std::string text = dat_text(std::vector{record});
    std::string line = text.substr(kBom.size() + kHeader.size());
    std::string before =
        Q + "DOC000001" + Q + S + Q + "DOC000003" + Q + S + Q + Q + S + Q + Q + S + Q + "3" + Q + S;
    ASSERT_EQ(line.substr(0, before.size()), before) << c.name;
    std::string rest = line.substr(before.size());
    EXPECT_EQ(rest.substr(0, rest.find(S)), c.value) << c.name;
    // Still one line per document: the only line breaks are the two CRLFs.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << c.name;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2) << c.name;
  }
}

TEST(OptFile, IsByteExact) {
  LoadFileRecord nested = memo();
  nested.produced = "sub/folder/DOC000004.pdf";
  const std::vector<LoadFileRecord> records = {letter(), nested};
  EXPECT_EQ(opt_text(records, "Production 2026-12-14 1702"),
            "DOC000001,Production 2026-12-14 1702,DOC000001-DOC000003.pdf,Y,,,3\r\n"
            "DOC000004,Production 2026-12-14 1702,sub\\folder\\DOC000004.pdf,Y,,,1\r\n");
  EXPECT_EQ(opt_text({}, "Production 2026-12-14 1702"), "");
}

TEST(OptFile, TakesNoValueItCannotSeparate) {
  const std::pair<std::string, bool> cases[] = {
      {"DOC000001", true}, {"", true},      {"Smith, J.pdf", false},
      {"a\nb", false},     {"a\rb", false}, {"\u00FE \u00AE ; \" '", true},
  };
  for (const auto& [value, fits] : cases) EXPECT_EQ(fits_opt_field(value), fits) << value;
}

}  // namespace
}  // namespace qm::produce
