/*
 * Tests the search for hidden data, the chunk-wise string search under it, and the reading of
 * author, creator and title from a file. Most cases are table rows holding an edit function:
 * small_pdf applies it to a one-page document and returns the bytes to be searched. One table puts
 * a string where it must be reported, another puts a title into page content, fonts, images and
 * colour profiles, where it must not be. Helpers build the streams and page resources that the
 * edits need.
 */
#include <gtest/gtest.h>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "fixtures/pdf_writer.h"
#include "scrub/hidden_data_fixture.h"
#include "scrub/needle_search.h"
#include "scrub/scrub.h"

namespace qm::scrub {
namespace {

// The accented letters matter because their bytes depend on the encoding: ë is C3 AB in UTF-8 but
// the single byte EB in a PDF document string. A search for the UTF-8 bytes alone would miss the
// second form.
constexpr const char* kNeedle = "Zoë Ångström";

// Gives zlib data, the form /FlateDecode expects, so a caller can store it in a stream that names
// that filter.
std::string deflated(const std::string& data) {
  Pl_Buffer out("deflated");
  Pl_Flate flate("deflate", &out, Pl_Flate::a_deflate);
  flate.writeString(data);
  flate.finish();
  auto buffer = out.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Stores `data` exactly as given; `filter` only labels it. A caller can therefore name a filter
// the bytes do not obey, and must compress the data first when the label is meant to be true. An
// empty `filter` means the stream has none.
QPDFObjectHandle stream_in(QPDF& pdf, const std::string& data, const std::string& filter,
                           const std::string& dictionary) {
  QPDFObjectHandle made = pdf.newStream();
  made.replaceStreamData(
      data, filter.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::newName(filter),
      QPDFObjectHandle::newNull());
  // Copied after the data is set, so a /Filter given in `dictionary` would win over the argument.
  for (auto& [key, value] : testing::object_in(pdf, dictionary).ditems()) {
    made.getDict().replaceKey(key, value);
  }
  return made;
}

// Puts `value` under the key /Extra of the catalogue.
std::function<void(QPDF&)> extra(std::function<QPDFObjectHandle(QPDF&)> value) {
  // The value is built only when small_pdf runs the edit, because its objects must belong to the
  // document being edited. The capture is by value since the returned function outlives the
  // argument.
  return [value](QPDF& pdf) { pdf.getRoot().replaceKey("/Extra", value(pdf)); };
}

QPDFObjectHandle first_page(QPDF& pdf) {
  return pdf.getAllPages().at(0);
}

// Makes the first page draw `content` with Helvetica as /F1 and the form
// XObject `form` as /Fx.
void draw_on_page(QPDF& pdf, const std::string& content, const std::string& form) {
  QPDFObjectHandle page = first_page(pdf);
  page.replaceKey("/Contents", stream_in(pdf, content, "", "<< >>"));
  // Made indirect so that the page and the form refer to one font object, and a later change to
  // it, such as adding /ToUnicode, applies to both.
  QPDFObjectHandle font = pdf.makeIndirectObject(testing::object_in(
      pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle resources = testing::object_in(pdf, "<< /Font << >> /XObject << >> >>");
  resources.getKey("/Font").replaceKey("/F1", font);
  QPDFObjectHandle fx =
      stream_in(pdf, form, "", "<< /Type /XObject /Subtype /Form /BBox [0 0 300 50] >>");
  // The form's own content selects /F1, so the form needs resources that name the font.
  fx.getDict().replaceKey("/Resources", resources.shallowCopy());
  resources.getKey("/XObject").replaceKey("/Fx", fx);
  page.replaceKey("/Resources", resources);
}

TEST(HiddenDataCheck, FindsASourceStringWhereverItIsStored) {
  struct Case {
    const char* name;
    std::function<void(QPDF&)> edit;
  };
  const Case cases[] = {
      {"a string in the document's own encoding", extra([](QPDF&) {
         // The escapes are ë, Å and ö as single bytes of the PDF document encoding; the finding
         // must still be reported as the UTF-8 needle.
         return QPDFObjectHandle::newDictionary(
             {{"/Note", QPDFObjectHandle::newString("Zo\xeb \xc5ngstr\xf6m")}});
       })},
      {"a UTF-16 string in an array", extra([](QPDF&) {
         return QPDFObjectHandle::newArray({QPDFObjectHandle::newUnicodeString(kNeedle)});
       })},
      {"a compressed XMP packet", extra([](QPDF& pdf) {
         // The needle is not readable in the file's bytes here; the stream has to be inflated
         // before it can be found.
         return stream_in(pdf, deflated(std::string("<dc:creator>") + kNeedle + "</dc:creator>"),
                          "/FlateDecode", "<< /Type /Metadata /Subtype /XML >>");
       })},
      {"a stream whose filter cannot be undone", extra([](QPDF& pdf) {
         // The data is no JPEG image, so decoding cannot yield the text and the stored bytes
         // themselves must be searched.
         return stream_in(pdf, std::string("garbage ") + kNeedle, "/DCTDecode", "<< >>");
       })},
      {"a stream that claims Flate but is not", extra([](QPDF& pdf) {
         // Inflating fails on these bytes although the filter is an ordinary one. A failed decode
         // must not end the search of that stream.
         return stream_in(pdf, std::string("plain ") + kNeedle, "/FlateDecode", "<< >>");
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pdf = testing::small_pdf(c.edit);
    std::vector<std::string> needles = {kNeedle};
    auto found = find_hidden_data(pdf, needles);
    ASSERT_TRUE(found) << found.error();
    // One needle in one place must give exactly one finding, not one for each encoding tried.
    ASSERT_EQ(found->strings.size(), 1u);
    EXPECT_EQ(found->strings[0].what, kNeedle);
    // In the XMP case /Metadata is the value of /Type under /Extra, not a key, so it must not be
    // reported as one.
    EXPECT_TRUE(found->keys.empty());
  }
}

TEST(HiddenDataCheck, WhatThePagesDrawIsNotHidden) {
  const std::vector<std::string> title = {"Quarterly figures"};
  struct Case {
    const char* name;
    std::function<void(QPDF&)> edit;
  };
  const Case cases[] = {
      {"text on the page and in a form XObject",
       [](QPDF& document) {
         // The form's text contains the title as its beginning, so a search that looked into drawn
         // forms would report it.
         draw_on_page(document, "BT /F1 20 Tf 72 700 Td (Quarterly figures) Tj ET /Fx Do",
                      "BT /F1 12 Tf 0 10 Td (Quarterly figures, continued) Tj ET");
       }},
      {"the page's contents in parts",
       [](QPDF& document) {
         draw_on_page(document, "", "");
         // The text object begins in one stream and ends in the next, so neither part is complete
         // content alone. The title lies whole in the second part, where a search of single
         // streams would meet it.
         first_page(document).replaceKey(
             "/Contents", QPDFObjectHandle::newArray(
                              {stream_in(document, "BT /F1 20 Tf 72 700 Td ", "", "<< >>"),
                               stream_in(document, "(Quarterly figures) Tj ET", "", "<< >>")}));
       }},
      {"a font's character map",
       [](QPDF& document) {
         // Called with no content, just to give the page a font that the next lines can extend.
         draw_on_page(document, "", "");
         QPDFObjectHandle font =
             first_page(document).getKey("/Resources").getKey("/Font").getKey("/F1");
         font.replaceKey("/ToUnicode",
                         stream_in(document, "%%Title: (Quarterly figures)", "", "<< >>"));
       }},
      {"an image's pixels", extra([](QPDF& document) {
         // The title is 17 bytes long, which is exactly 17 by 1 pixels at 8 bits of grey, so the
         // image is well formed.
         return stream_in(document, "Quarterly figures", "",
                          "<< /Type /XObject /Subtype /Image /Width 17 /Height 1 "
                          "/ColorSpace /DeviceGray /BitsPerComponent 8 >>");
       })},
      {"a colour profile", extra([](QPDF& document) {
         // The stream's own dictionary holds only /N; what marks it as a colour profile is the
         // /ICCBased name before it in the array.
         return QPDFObjectHandle::newArray(
             {QPDFObjectHandle::newName("/ICCBased"),
              stream_in(document, "desc Quarterly figures", "", "<< /N 1 >>")});
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = find_hidden_data(testing::small_pdf(c.edit), title);
    ASSERT_TRUE(found) << found.error();
    EXPECT_TRUE(found->empty());
  }
}

TEST(HiddenDataCheck, ATitleAlsoPrintedOnThePageIsFoundInTheInformation) {
  const std::vector<std::string> title = {"Quarterly figures"};
  std::string titled = testing::small_pdf([](QPDF& document) {
    draw_on_page(document, "BT /F1 20 Tf 72 700 Td (Quarterly figures) Tj ET", "");
    document.getTrailer().replaceKey("/Info", document.makeIndirectObject(testing::object_in(
                                                  document, "<< /Title (Quarterly figures) >>")));
  });
  auto found = find_hidden_data(titled, title);
  ASSERT_TRUE(found) << found.error();
  // The title is in the file twice, but the copy drawn on the page does not count, which leaves
  // the one in /Info. It is reported as a string and, through /Title, as a key, both for the same
  // object.
  ASSERT_EQ(found->strings.size(), 1u);
  ASSERT_EQ(found->keys.size(), 1u);
  EXPECT_EQ(found->keys[0].what, "/Title");
  EXPECT_EQ(found->keys[0].object, found->strings[0].object);
}

// An empty string occurs at every position, so it must be ignored rather than matched. The keys
// planted by the fixture are still reported, since they do not depend on the strings.
TEST(HiddenDataCheck, EmptySourceStringsFindNothing) {
  std::string pdf = testing::pdf_with_hidden_data(testing::ObjectLayout::CrossReferenceTable);
  const std::vector<std::string> empty = {"", ""};
  auto found = find_hidden_data(pdf, empty);
  ASSERT_TRUE(found) << found.error();
  EXPECT_TRUE(found->strings.empty());
  EXPECT_FALSE(found->keys.empty());
}

// The first needle is spread over four non-empty writes with an empty one between them, so a
// partial match must survive from call to call. "D" also begins the first needle and must be found
// on its own. The flags come in the order of the needles.
TEST(NeedleSearch, FindsStringsSplitAcrossWrites) {
  const std::vector<std::string> needles = {"David Mandelin", "absent", "D"};
  NeedleSearch search(needles);
  for (std::string chunk : {"xxDav", "id Man", "", "d", "elin and more"}) {
    search.write(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
  }
  EXPECT_EQ(search.found(), (std::vector<bool>{true, false, true}));
}

TEST(InfoStrings, ReadsAuthorCreatorAndTitle) {
  struct Case {
    const char* name;
    const char* info;  // nullptr: no document information
    std::vector<std::string> expected;
  };
  // Results come as author, creator, title. FEFF marks UTF-16, and that value is returned as
  // UTF-8. A value of spaces, a number or a name is skipped without an error, and /Producer and
  // /Subject are not returned.
  const Case cases[] = {
      {"all three, one in UTF-16",
       "<< /Author <FEFF005A006F00EB> /Creator (Word) /Title (Draft) /Producer (Acme) >>",
       {"Zoë", "Word", "Draft"}},
      {"blank and missing ones left out",
       "<< /Author (   ) /Title (Plan) /Subject (x) >>",
       {"Plan"}},
      {"a value that is not a string", "<< /Author 12 /Creator /Word >>", {}},
      {"no information", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pdf = testing::small_pdf([&](QPDF& document) {
      if (c.info == nullptr) return;
      document.getTrailer().replaceKey(
          "/Info", document.makeIndirectObject(testing::object_in(document, c.info)));
    });
    // info_strings reads from a path, not from memory, so the bytes have to be written out first.
    auto path = testing::fresh_folder("info-strings") / "source.pdf";
    testing::write_file(path, pdf);
    auto strings = info_strings(path.string());
    ASSERT_TRUE(strings) << strings.error();
    EXPECT_EQ(*strings, c.expected);
  }
}

TEST(InfoStrings, AMissingFileIsAnError) {
  auto path = testing::fresh_folder("info-strings-missing") / "gone.pdf";
  auto strings = info_strings(path.string());
  ASSERT_FALSE(strings);
  EXPECT_NE(strings.error().find(path.string()), std::string::npos) << strings.error();
}

}  // namespace
}  // namespace qm::scrub
