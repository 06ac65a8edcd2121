/*
 * Tests the store that keeps page readings on disk, from the bytes of one entry up to a whole
 * reading of a scanned PDF. The entry tests encode a sample reading, damage the bytes or change
 * the key, and expect decoding to refuse. The store tests then work on real folders: file modes,
 * odd files under an entry's name, removal by age and size, and several processes at once. The
 * last test goes through ocr_page and counts recognitions to tell a cached answer from a new one.
 */
#include "ocr/ocr_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "fixtures/pdf_writer.h"
#include "ocr/ocr.h"
#include "ocr/scan_fixture.h"
#include "ocr/shared_recognizer.h"
#include "pdf/fingerprint.h"

namespace qm::ocr {
namespace {

namespace fs = std::filesystem;

const std::string kSha(64, 'a');

// Only the page varies between calls, so two pages give two entries of the same file, and a test
// can change one more field by hand.
CacheKey key_for(int page) {
  return {kSha, page, 300, "eng", "5.3.0"};
}

// A small reading with every feature of the format: two lines, a cluster
// of two code points, a low-confidence word.
RecognizedPage sample_reading() {
  // Words one and four start a line, which makes two lines. Glyph edges stay inside their word's
  // box and the boxes inside the 2550 by 3300 image, so the reading obeys the limits that the
  // damaged copies below break.
  RecognizedPage page;
  page.width = 2550;
  page.height = 3300;
  page.words = {
      {{{"J", 300, 320}, {"a", 321, 340}, {"n", 341, 360}, {"e", 361, 380}},
       {300, 400, 380, 440},
       96,
       true},
      {{{"n\xCC\x83", 400, 430}, {"o", 431, 460}}, {400, 400, 460, 440}, 88, false},
      {{{"~", 500, 510}}, {500, 405, 510, 435}, 20, false},
      {{{"D", 300, 320}, {"o", 321, 340}, {"e", 341, 360}}, {300, 460, 360, 500}, 91, true},
  };
  return page;
}

bool same(const RecognizedPage& a, const RecognizedPage& b) {
  if (a.width != b.width || a.height != b.height || a.words.size() != b.words.size()) return false;
  for (std::size_t i = 0; i < a.words.size(); ++i) {
    const RecognizedWord& x = a.words[i];
    const RecognizedWord& y = b.words[i];
    if (x.text() != y.text() || x.confidence != y.confidence || x.starts_line != y.starts_line ||
        x.box.left != y.box.left || x.box.top != y.box.top || x.box.right != y.box.right ||
        x.box.bottom != y.box.bottom || x.glyphs.size() != y.glyphs.size()) {
      return false;
    }
    // Equal text is not enough: "ab" with "c" and "a" with "bc" join to the same word, so the
    // glyphs are compared one by one.
    for (std::size_t g = 0; g < x.glyphs.size(); ++g) {
      if (x.glyphs[g].text != y.glyphs[g].text || x.glyphs[g].left != y.glyphs[g].left ||
          x.glyphs[g].right != y.glyphs[g].right) {
        return false;
      }
    }
  }
  return true;
}

// The threads of this process.
int thread_count() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

using testing::read_file;

// Writes a body under a valid header, so only the body's rules are tested.
std::string with_header(const std::string& body) {
  std::string entry = encode_entry(key_for(0), sample_reading());
  std::string header = entry.substr(0, entry.find('\n'));
  // The header's last field is the digest of the body. Everything up to and including the last
  // space is kept and the new body's digest put after it, so the entry cannot be refused for a
  // digest that does not match.
  return header.substr(0, header.rfind(' ') + 1) + pdf::sha256_hex(body) + "\n" + body;
}

TEST(OcrCacheEntry, RoundTripsAReadingForItsKeyOnly) {
  std::string entry = encode_entry(key_for(0), sample_reading());
  auto back = decode_entry(entry, key_for(0));
  ASSERT_TRUE(back);
  EXPECT_TRUE(same(*back, sample_reading()));

  // Each of these keys differs from the entry's own in a single field. The entry's bytes are
  // sound, so a refusal shows that the field is part of what decoding checks.
  CacheKey other_page = key_for(1);
  CacheKey other_file = key_for(0);
  other_file.file_sha256 = std::string(64, 'b');
  CacheKey other_language = key_for(0);
  other_language.language = "deu";
  CacheKey other_dpi = key_for(0);
  other_dpi.dpi = 200;
  CacheKey other_version = key_for(0);
  other_version.recognizer_version = "4.1.1";
  for (const CacheKey& key : {other_page, other_file, other_language, other_dpi, other_version}) {
    EXPECT_FALSE(decode_entry(entry, key)) << entry_file_name(key);
  }
}

TEST(OcrCacheEntry, RefusesDamagedOrUnreasonableEntries) {
  std::string good = encode_entry(key_for(0), sample_reading());
  std::string body = good.substr(good.find('\n') + 1);
  // Changes the first match in the sound body and gives the result a matching header. A pattern
  // that is not there fails the expectation, so a change of the format cannot leave a case testing
  // nothing.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string out = body;
    std::size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return with_header(out.replace(at, from.size(), to));
  };
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x01;

  // The cases up to the format number alter the entry as a whole; the rest pass the digest and
  // break a rule of the body. The box past the image ends at 3301 where the height is 3300, and
  // the shortened edges leave two numbers for four glyphs that need eight. For the format case,
  // the name is 20 characters long, so a search from 21 skips the space after it and finds the one
  // after the number.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 10)},
      {"one bit flipped", flipped},
      {"another format", "quillmarch-ocr-cache 2" + good.substr(good.find(' ', 21))},
      {"not JSON", with_header("words")},
      {"JSON but no object", with_header("[1,2]")},
      {"a box past the image", replaced("[300,400,380,440]", "[300,400,380,3301]")},
      {"a box turned inside out", replaced("[300,400,380,440]", "[380,400,300,440]")},
      {"a confidence over 100", replaced("\"c\":96", "\"c\":101")},
      {"a fractional confidence", replaced("\"c\":96", "\"c\":96.5")},
      {"a glyph with white space", replaced("\"J\"", "\"J \"")},
      {"an empty glyph", replaced("\"J\"", "\"\"")},
      {"a glyph of broken UTF-8", replaced("\"J\"", "\"\\ud800\"")},
      {"edges missing", replaced("[300,320,321,340,341,360,361,380]", "[300,320]")},
      {"no glyphs", replaced("[\"~\"]", "[]")},
      {"a zero-sized image", replaced("\"width\":2550", "\"width\":0")},
      {"a duplicate member", replaced("\"c\":96", "\"c\":96,\"c\":97")},
      {"a line flag that is not one", replaced("\"n\":true", "\"n\":1")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decode_entry(c.bytes, key_for(0))) << c.what;
  }
}

TEST(OcrCacheEntry, OnlyKeysThatMakeSafeFileNamesAreUsable) {
  EXPECT_TRUE(usable_key(key_for(0)));
  // Each case spoils one field of a usable key. The digest with a slash still has 64 characters,
  // so its length cannot be the reason, and 65536 is the first page number past the allowed range.
  struct Case {
    const char* what;
    CacheKey key;
  } cases[] = {
      {"short digest", {std::string(63, 'a'), 0, 300, "eng", "5.3.0"}},
      {"upper-case digest", {std::string(64, 'A'), 0, 300, "eng", "5.3.0"}},
      {"digest with a slash", {std::string(63, 'a') + "/", 0, 300, "eng", "5.3.0"}},
      {"negative page", {kSha, -1, 300, "eng", "5.3.0"}},
      {"page past 65535", {kSha, 65536, 300, "eng", "5.3.0"}},
      {"no resolution", {kSha, 0, 0, "eng", "5.3.0"}},
      {"language with a path", {kSha, 0, 300, "../eng", "5.3.0"}},
      {"version with a path", {kSha, 0, 300, "eng", "5.3.0/.."}},
      {"no version", {kSha, 0, 300, "eng", ""}},
  };
  for (const Case& c : cases) EXPECT_FALSE(usable_key(c.key)) << c.what;
}

TEST(OcrCache, KeepsReadingsAndIgnoresWhatIsNotAnEntry) {
  auto folder = testing::fresh_folder("ocr-cache-files");
  OcrCache cache(folder);
  EXPECT_FALSE(cache.load(key_for(0)));
  ASSERT_TRUE(cache.store(key_for(0), sample_reading()));
  auto back = cache.load(key_for(0));
  ASSERT_TRUE(back);
  EXPECT_TRUE(same(*back, sample_reading()));
  // Readings are the documents' text: the folder and entries are private.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder / entry_file_name(key_for(0))).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A folder, a pipe and a link at an entry's name read as no entry, without blocking.
  fs::create_directory(folder / entry_file_name(key_for(1)));
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a plain open
  // in load would hang the test.
  ASSERT_EQ(::mkfifo((folder / entry_file_name(key_for(2))).c_str(), 0600), 0);
  fs::create_symlink(folder / entry_file_name(key_for(0)), folder / entry_file_name(key_for(3)));
  for (int page : {1, 2, 3}) EXPECT_FALSE(cache.load(key_for(page))) << page;
  // An entry over the size limit is not read at all.
  testing::write_file(folder / entry_file_name(key_for(4)), std::string(kMaxEntryBytes + 1, ' '));
  EXPECT_FALSE(cache.load(key_for(4)));
}

TEST(OcrCache, StoringFailsCleanlyWhereNoFolderCanBe) {
  auto folder = testing::fresh_folder("ocr-cache-blocked");
  testing::write_file(folder / "file", "a file where the folder would go");
  // The parent of the wanted folder is a regular file, so the folder cannot be created. Storing
  // reports that as an error, while loading treats it as an ordinary miss.
  OcrCache cache(folder / "file" / "ocr");
  auto stored = cache.store(key_for(0), sample_reading());
  ASSERT_FALSE(stored);
  EXPECT_NE(stored.error().find("Cannot create the folder"), std::string::npos) << stored.error();
  EXPECT_FALSE(cache.load(key_for(0)));
}

TEST(OcrCache, RemovesTheLeastRecentlyUsedEntriesPastItsCapacity) {
  auto folder = testing::fresh_folder("ocr-cache-capacity");
  std::uintmax_t entry_size = encode_entry(key_for(0), sample_reading()).size();
  // With entries of 400 bytes the limit would be 1400: three take 1200 and fit, a fourth makes
  // 1600 and forces one out.
  OcrCache cache(folder, 3 * entry_size + entry_size / 2);  // room for three

  // Sets the file's write time back, since that time is what the order of use is read from; the
  // test need not wait.
  auto age = [&](int page, int minutes_ago) {
    fs::last_write_time(folder / entry_file_name(key_for(page)),
                        fs::file_time_type::clock::now() - std::chrono::minutes(minutes_ago));
  };
  for (int page = 0; page < 3; ++page) ASSERT_TRUE(cache.store(key_for(page), sample_reading()));
  age(0, 30);
  age(1, 20);
  age(2, 10);
  ASSERT_TRUE(cache.load(key_for(0)));  // used now: the newest

  // Page 0 had the oldest time until the load above renewed it, so the fourth entry pushes out
  // page 1, at 20 minutes, and not page 0.
  ASSERT_TRUE(cache.store(key_for(3), sample_reading()));
  EXPECT_TRUE(cache.load(key_for(0)));
  EXPECT_FALSE(cache.load(key_for(1)));  // the least recently used went
  EXPECT_TRUE(cache.load(key_for(2)));
  EXPECT_TRUE(cache.load(key_for(3)));

  // A temporary file left by a killed writer goes once it is old; a fresh
  // one may be a write in progress in another process.
  std::string stale = entry_file_name(key_for(9)) + ".tmp.abc123";
  std::string fresh = entry_file_name(key_for(8)) + ".tmp.def456";
  testing::write_file(folder / stale, "partial");
  testing::write_file(folder / fresh, "partial");
  fs::last_write_time(folder / stale, fs::file_time_type::clock::now() - std::chrono::hours(2));
  ASSERT_TRUE(cache.store(key_for(4), sample_reading()));
  EXPECT_FALSE(fs::exists(folder / stale));
  EXPECT_TRUE(fs::exists(folder / fresh));
}

TEST(OcrCache, ProcessesSharingTheFolderNeverSeeAPartialEntry) {
  auto folder = testing::fresh_folder("ocr-cache-shared");
  std::uintmax_t entry_size = encode_entry(key_for(0), sample_reading()).size();
  constexpr int kProcesses = 3;
  constexpr int kRounds = 60;
  std::vector<pid_t> children;
  for (int child = 0; child < kProcesses; ++child) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Writers and readers over the same few keys, with a capacity small
      // enough that entries are removed under the others' feet.
      OcrCache cache(folder, 4 * entry_size);
      // A failed expectation in a child would not reach the parent's test, so failures are counted
      // and passed back as the exit status.
      int wrong = 0;
      for (int round = 0; round < kRounds; ++round) {
        CacheKey key = key_for((round + child) % 6);
        if (!cache.store(key, sample_reading())) ++wrong;
        auto back = cache.load(key_for((round * 7 + child) % 6));
        // A miss is fine, as another process may have removed the entry in between: six keys share
        // room for four. Only an entry that loads with other content counts.
        if (back && !same(*back, sample_reading())) ++wrong;
      }
      ::_exit(wrong == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
  }
  int kept = 0;
  for (int page = 0; page < 6; ++page) {
    fs::path path = folder / entry_file_name(key_for(page));
    if (!fs::exists(path)) continue;
    ++kept;
    EXPECT_TRUE(decode_entry(read_file(path), key_for(page))) << path;
  }
  EXPECT_GE(kept, 1);
}

TEST(OcrCacheFolder, FollowsTheCacheVariableWhenItIsAnAbsolutePath) {
  const char* saved_cache = std::getenv("XDG_CACHE_HOME");
  // Copied at once, because setenv below may invalidate the pointer from getenv; the pointer is
  // later used only to tell whether the variable was set.
  std::string saved = saved_cache ? saved_cache : "";
  std::string home = std::getenv("HOME");
  // Only an absolute path counts. Relative, empty and unset values fall back to .cache in the home
  // folder.
  struct Case {
    const char* cache;  // nullptr: unset
    fs::path expected;
  } cases[] = {
      {"/srv/cache", "/srv/cache/Quillmarch/ocr"},
      {"relative/cache", fs::path(home) / ".cache/Quillmarch/ocr"},
      {"", fs::path(home) / ".cache/Quillmarch/ocr"},
      {nullptr, fs::path(home) / ".cache/Quillmarch/ocr"},
  };
  for (const Case& c : cases) {
    if (c.cache) {
      ::setenv("XDG_CACHE_HOME", c.cache, 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
    EXPECT_EQ(default_cache_folder(), c.expected) << (c.cache ? c.cache : "unset");
  }
  if (saved_cache) {
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

// Through the reading itself: the second look costs no recognition, and a
// damaged entry is read again and replaced.
TEST(OcrCache, ASecondLookIsServedFromTheCacheAndADamagedEntryIsReplaced) {
  auto folder = testing::fresh_folder("ocr-cache-reading");
  auto text = folder / "text.pdf";
  testing::write_file(
      text, testing::build_pdf(
                {{.text = {{.x = 72, .y = 700, .size = 14, .text = "Invoice 4471 is overdue"}}}}));
  std::string scanned = testing::scanned_copy(text.string(), 300);
  testing::write_file(folder / "scanned.pdf", scanned);
  auto document = pdf::Document::open((folder / "scanned.pdf").string()).value();

  OcrOptions options;
  options.cache_folder = folder / "cache";
  // The digest is taken from the very bytes written to scanned.pdf. The key below repeats the
  // fields of the options, so that its file name is the one ocr_page writes to.
  options.file_sha256 = pdf::sha256_hex(scanned);
  CacheKey key{options.file_sha256, 0, options.dpi, options.language, recognizer_version().value()};
  fs::path entry = options.cache_folder / entry_file_name(key);

  std::uint64_t before = recognition_count();
  int threads = thread_count();
  auto first = ocr_page(document, 0, options);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(recognition_count(), before + 1);
  // The recogniser ran on this thread alone: its parallel loops would have
  // left a pool of spinning threads behind. Only the process's first
  // reading can show it (this suite runs before the others that read).
  if (before == 0) {
    EXPECT_LE(thread_count(), threads);
  }
  ASSERT_TRUE(fs::exists(entry));
  std::vector<std::string> words;
  for (const pdf::Word& word : *first) words.push_back(word.text);
  EXPECT_EQ(words, (std::vector<std::string>{"Invoice", "4471", "is", "overdue"}));

  auto second = ocr_page(document, 0, options);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(recognition_count(), before + 1);
  ASSERT_EQ(second->size(), first->size());
  for (std::size_t i = 0; i < first->size(); ++i) {
    EXPECT_EQ((*second)[i].text, (*first)[i].text);
    EXPECT_EQ((*second)[i].rect.x, (*first)[i].rect.x);
    EXPECT_EQ((*second)[i].rect.h, (*first)[i].rect.h);
  }

  std::string good = read_file(entry);
  // Half an entry fails to decode, so the third reading must recognise again, which moves the
  // counter to two past the start, and must write the entry anew.
  testing::write_file(entry, good.substr(0, good.size() / 2));
  auto third = ocr_page(document, 0, options);
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(recognition_count(), before + 2);
  EXPECT_EQ(third->size(), first->size());
  EXPECT_EQ(read_file(entry), good);  // replaced by the same reading
}

}  // namespace
}  // namespace qm::ocr
