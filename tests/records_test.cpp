/*
 * Checks how the save and score records turn into bytes and back, and how those bytes reach a
 * folder. The layout tests work on byte vectors alone; the file tests share a fixture that gives
 * each test its own temporary folder. A State carries both records, and the number passed to
 * ReadRecord or WriteRecord picks one: 0 the save record, 1 the score record. Two tests fork a
 * child that is cut short or hits a limit while writing, then examine the folder from the parent.
 */
#include "core/records.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder per test, removed afterwards.
class RecordFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kel-records-XXXXXX").string();
    // mkdtemp writes the name it picks over the X's, so the string must be writable and dir_ can
    // take it only after the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The hook lives outside the fixture, so one set by a test would otherwise fire in later
    // writes.
    SetBeforeRenameHook(nullptr);
    std::error_code ec;
    // A test may have taken away write permission, without which the entries could not be removed.
    // Errors go to ec, so cleaning up does not throw.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  static Bytes Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

SaveRecord ExampleSave() {
  SaveRecord r;
  r.Version = 91;
  r.Hours = 0;
  r.Minutes = 5;
  r.Seconds = 23;
  r.Picture = 2;
  r.State = "AB";
  return r;
}

// Numbers have their low byte first: 5B 00 is version 91, then one byte each for 0 hours, 5
// minutes, 23 seconds (0x17) and picture 2. The text length 2 takes two bytes, so the text AB
// starts at offset 8. This must stay in step with ExampleSave.
const Bytes kExampleSaveBytes = {0x5B, 0x00, 0x00, 0x05, 0x17, 0x02, 0x02, 0x00, 0x41, 0x42};

TEST(RecordLayout, SaveRecordExample) {
  EXPECT_EQ(EncodeSaveRecord(ExampleSave()), kExampleSaveBytes);
  EXPECT_EQ(DecodeSaveRecord(kExampleSaveBytes.data(), kExampleSaveBytes.size()), ExampleSave());
}

TEST(RecordLayout, ScoreRecordExamples) {
  ScoreRecord one;
  one.Cleared = 1;
  one.BestTimes[0] = "0:05:23";
  Bytes expected = {0x01, 0x07, 0x00, 0x30, 0x3A, 0x30, 0x35, 0x3A, 0x32, 0x33};
  // The other 14 times are empty and cost two length bytes each: 1 + 2 + 7 + 14 * 2 = 38.
  for (int i = 0; i < 14; ++i) expected.insert(expected.end(), {0x00, 0x00});
  ASSERT_EQ(expected.size(), 38u);
  EXPECT_EQ(EncodeScoreRecord(one), expected);
  EXPECT_EQ(DecodeScoreRecord(expected.data(), expected.size()), one);

  const Bytes empty = EncodeScoreRecord(ScoreRecord{});
  EXPECT_EQ(empty, Bytes(31, 0x00));
}

TEST(RecordLayout, NegativeVersionAndHighBytesRoundTrip) {
  SaveRecord r;
  r.Version = -2;
  r.Hours = 255;
  // The explicit length keeps the leading zero byte, at which a plain literal would end.
  r.State = std::string("\x00\xff\x80 x", 5);
  const Bytes b = EncodeSaveRecord(r);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(DecodeSaveRecord(b.data(), b.size()), r);
}

TEST(RecordLayout, OverlongTextIsCutToWhatTheCountCanHold) {
  SaveRecord r;
  // Two length bytes hold at most 65535. Storing 70000 without cutting the text would wrap the
  // length to 4464, which no longer matches the bytes that follow.
  r.State = std::string(70000, 'x');
  const Bytes b = EncodeSaveRecord(r);
  ASSERT_EQ(b.size(), 8u + 65535u);
  EXPECT_EQ(b[6], 0xFF);
  EXPECT_EQ(b[7], 0xFF);
  EXPECT_EQ(DecodeSaveRecord(b.data(), b.size()).State, std::string(65535, 'x'));
}

// Every prefix of the example save record: what each field reads as.
TEST(RecordLayout, ShortSaveFilesReadWhatIsWhole) {
  struct Case {
    size_t length;
    int16_t version;
    uint8_t hours, minutes, seconds, picture;
    const char* state;
  };
  // A number counts once all its bytes are present, and the text only when it is complete: at
  // length 9 the A is there, yet State stays empty.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, ""},      {1, 0, 0, 0, 0, 0, ""},  // version cut after its first byte
      {2, 91, 0, 0, 0, 0, ""},     {3, 91, 0, 0, 0, 0, ""},  {4, 91, 0, 5, 0, 0, ""},
      {5, 91, 0, 5, 23, 0, ""},    {6, 91, 0, 5, 23, 2, ""}, {7, 91, 0, 5, 23, 2, ""},  // count cut
      {8, 91, 0, 5, 23, 2, ""},                                                         // text missing
      {9, 91, 0, 5, 23, 2, ""},                                                         // text cut
      {10, 91, 0, 5, 23, 2, "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const SaveRecord r = DecodeSaveRecord(kExampleSaveBytes.data(), c.length);
    EXPECT_EQ(r.Version, c.version);
    EXPECT_EQ(r.Hours, c.hours);
    EXPECT_EQ(r.Minutes, c.minutes);
    EXPECT_EQ(r.Seconds, c.seconds);
    EXPECT_EQ(r.Picture, c.picture);
    EXPECT_EQ(r.State, c.state);
  }
  EXPECT_EQ(DecodeSaveRecord(nullptr, 0), SaveRecord{});
}

TEST(RecordLayout, ScoreFileEndingInsideAFieldEmptiesItAndAllAfter) {
  ScoreRecord full;
  full.Cleared = 3;
  // The remainder keeps the text seven characters long for i of 10 and above: 12 gives 0:02:00.
  for (size_t i = 0; i < 15; ++i) full.BestTimes[i] = "0:0" + std::to_string(i % 10) + ":00";
  const Bytes b = EncodeScoreRecord(full);  // each text: 2 + 7 bytes, starting at 1
  struct Case {
    size_t length;
    uint8_t cleared;
    int whole_texts;
  };
  // With n whole texts the record reaches 1 + 9 * n bytes: 10 completes the first, 11 adds only
  // half of the next length, and 135 is one byte short of all 15.
  const Case cases[] = {
      {0, 0, 0},
      {1, 3, 0},
      {2, 3, 0},
      {3, 3, 0},
      {9, 3, 0},
      {10, 3, 1},
      {11, 3, 1},
      {19, 3, 2},
      {1 + 9 * 14 + 8, 3, 14},
      {b.size(), 3, 15},
      {b.size() + 50, 3, 15},
  };
  Bytes padded = b;
  padded.resize(b.size() + 50, 0xAA);  // bytes after the record are ignored
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // In the short cases the buffer really continues past c.length, so a decoder that ignored the
    // length would pick up more text and fail the check.
    const ScoreRecord r = DecodeScoreRecord(padded.data(), c.length);
    EXPECT_EQ(r.Cleared, c.cleared);
    for (int i = 0; i < 15; ++i) {
      EXPECT_EQ(r.BestTimes[static_cast<size_t>(i)],
                i < c.whole_texts ? full.BestTimes[static_cast<size_t>(i)] : "")
          << "text " << i;
    }
  }
}

TEST_F(RecordFiles, FirstReadCreatesEmptyFiles) {
  State s;
  // Both records start filled, so a read that left old values in place would show.
  s.SaveRec = ExampleSave();
  s.ScoreRec.Cleared = 3;
  ReadRecord(dir_, "save.dat", 0, s);
  ReadRecord(dir_, "score.dat", 1, s);
  EXPECT_EQ(s.SaveRec, SaveRecord{});
  EXPECT_EQ(s.ScoreRec, ScoreRecord{});
  for (const char* name : {"save.dat", "score.dat"}) {
    ASSERT_TRUE(fs::is_regular_file(dir_ / name)) << name;
    EXPECT_EQ(fs::file_size(dir_ / name), 0u) << name;
  }
}

TEST_F(RecordFiles, NamesMatchWithoutRegardToCase) {
  Put(dir_ / "score.dat", {0x02});
  EXPECT_EQ(RecordPath(dir_, "Score.dat"), dir_ / "score.dat");
  EXPECT_EQ(RecordPath(dir_, "SCORE.DAT"), dir_ / "score.dat");
  EXPECT_EQ(RecordPath(dir_, "save.dat"), dir_ / "save.dat");  // no match: as given
  EXPECT_EQ(RecordPath(dir_, "score.da"), dir_ / "score.da");

  State s;
  ReadRecord(dir_, "Score.dat", 1, s);
  EXPECT_EQ(s.ScoreRec.Cleared, 2);
  s.ScoreRec.BestTimes[0] = "0:01:00";
  WriteRecord(dir_, "Score.dat", 1, s);
  EXPECT_EQ(Entries(), std::vector<std::string>{"score.dat"});
  EXPECT_EQ(Slurp(dir_ / "score.dat"), EncodeScoreRecord(s.ScoreRec));

  // Both spellings present: every spelling takes the first in byte order,
  // so the read at start-up and the write at a clear meet the same file.
  Put(dir_ / "Score.dat", {0x01});
  // Capital S (0x53) comes before small s (0x73), so Score.dat wins even when score.dat is asked
  // for exactly.
  for (const char* asked : {"score.dat", "Score.dat", "SCORE.DAT"})
    EXPECT_EQ(RecordPath(dir_, asked), dir_ / "Score.dat") << asked;
}

TEST_F(RecordFiles, WriteReplacesTheWholeContent) {
  State s;
  s.SaveRec = ExampleSave();
  // The first record is much longer than the second, 307 bytes against 10, so writing over the old
  // file without shortening it would leave a tail.
  s.SaveRec.State = std::string(299, 'q');
  WriteRecord(dir_, "save.dat", 0, s);
  EXPECT_EQ(fs::file_size(dir_ / "save.dat"), 8u + 299u);

  s.SaveRec = ExampleSave();
  WriteRecord(dir_, "save.dat", 0, s);
  EXPECT_EQ(Slurp(dir_ / "save.dat"), kExampleSaveBytes);
  EXPECT_EQ(Entries(), std::vector<std::string>{"save.dat"});  // no temporary left

  State back;
  ReadRecord(dir_, "save.dat", 0, back);
  EXPECT_EQ(back.SaveRec, ExampleSave());
}

// Whatever mode the old file had, even one nobody can read, the new one
// gets the ordinary mode.
TEST_F(RecordFiles, WriteGivesTheOrdinaryMode) {
  // The mask can only be read by setting it, so it is changed for a moment and put back on the
  // next line.
  const mode_t umask = ::umask(022);
  ::umask(umask);
  for (const fs::perms old : {fs::perms(0600), fs::perms(0), fs::perms(0666), fs::perms(0400)}) {
    SCOPED_TRACE(static_cast<int>(old));
    Put(dir_ / "score.dat", {});
    fs::permissions(dir_ / "score.dat", old);
    State s;
    s.ScoreRec.Cleared = 1;
    EXPECT_TRUE(WriteRecord(dir_, "score.dat", 1, s).ok);
    EXPECT_EQ(fs::status(dir_ / "score.dat").permissions() & fs::perms::all, fs::perms(0644 & ~umask));
    fs::remove(dir_ / "score.dat");
  }
}

// The writer dies between writing the temporary file and the rename: the old
// record must still be there, whole; the next write clears the leftover.
TEST_F(RecordFiles, WriterKilledBeforeRenameLeavesOldFileWhole) {
  State s;
  s.SaveRec = ExampleSave();
  WriteRecord(dir_, "save.dat", 0, s);
  const Bytes old = Slurp(dir_ / "save.dat");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // _exit ends the child at once, without running the fixture's TearDown, which would delete the
    // folder the parent is about to examine. Code 7 tells this end apart from the 0 below.
    SetBeforeRenameHook([] { ::_exit(7); });
    State next;
    next.SaveRec.Version = 91;
    next.SaveRec.State = std::string(296, 'Z');
    WriteRecord(dir_, "save.dat", 0, next);
    ::_exit(0);  // the hook did not run
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(Slurp(dir_ / "save.dat"), old);

  s.SaveRec.Minutes = 9;
  WriteRecord(dir_, "save.dat", 0, s);
  EXPECT_EQ(Slurp(dir_ / "save.dat"), EncodeSaveRecord(s.SaveRec));
  EXPECT_EQ(Entries(), std::vector<std::string>{"save.dat"});
}

// A write that fails half-way (here the file-size limit stands in for a full
// disk) leaves the old file byte for byte and no temporary behind.
TEST_F(RecordFiles, FailedWriteLeavesOldFileAndNoTemporary) {
  State s;
  s.SaveRec = ExampleSave();
  WriteRecord(dir_, "save.dat", 0, s);
  const Bytes old = Slurp(dir_ / "save.dat");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills the process; ignored, it lets the write over the limit fail
    // with an error that WriteRecord has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // The new record takes 8 + 296 = 304 bytes, so the limit of 100 stops it part-way. It is set
    // in the child because it holds for the whole process.
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    State next;
    next.SaveRec.State = std::string(296, 'Z');
    WriteRecord(dir_, "save.dat", 0, next);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 0 shows that WriteRecord came back from the failure instead of ending the child.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Slurp(dir_ / "save.dat"), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"save.dat"});
}

TEST_F(RecordFiles, TargetThatIsAFolderIsLeftAlone) {
  // The folder's name matches save.dat except for case, so the write must neither replace it nor
  // put a file beside it.
  fs::create_directory(dir_ / "Save.dat");
  State s;
  s.SaveRec = ExampleSave();
  WriteRecord(dir_, "save.dat", 0, s);
  EXPECT_TRUE(fs::is_directory(dir_ / "Save.dat"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"Save.dat"});
  ReadRecord(dir_, "save.dat", 0, s);
  EXPECT_EQ(s.SaveRec, SaveRecord{});
}

// A folder that cannot exist (its parent is a regular file): reads give the
// empty record, writes do nothing, nothing throws.
TEST_F(RecordFiles, UnusableFolderIsSilent) {
  Put(dir_ / "plain", {0x01});
  const fs::path folder = dir_ / "plain" / "sub";
  State s;
  s.SaveRec = ExampleSave();
  s.ScoreRec.Cleared = 3;
  WriteRecord(folder, "save.dat", 0, s);
  WriteRecord(folder, "score.dat", 1, s);
  ReadRecord(folder, "save.dat", 0, s);
  ReadRecord(folder, "score.dat", 1, s);
  EXPECT_EQ(s.SaveRec, SaveRecord{});
  EXPECT_EQ(s.ScoreRec, ScoreRecord{});
  EXPECT_EQ(Slurp(dir_ / "plain"), Bytes{0x01});
}

TEST_F(RecordFiles, ReadOnlyFolderKeepsWorkingSilently) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  State s;
  s.SaveRec = ExampleSave();
  WriteRecord(dir_, "save.dat", 0, s);
  // Listing the folder and opening its files still work; creating or renaming entries does not.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);

  State next;
  next.SaveRec.Version = 1;
  WriteRecord(dir_, "save.dat", 0, next);
  EXPECT_EQ(Slurp(dir_ / "save.dat"), kExampleSaveBytes);

  ReadRecord(dir_, "save.dat", 0, next);  // the existing file still reads
  EXPECT_EQ(next.SaveRec, ExampleSave());
  // A nonzero value first, so that the empty record must come from the read.
  next.ScoreRec.Cleared = 2;
  ReadRecord(dir_, "score.dat", 1, next);  // cannot be created: reads as empty
  EXPECT_EQ(next.ScoreRec, ScoreRecord{});
  EXPECT_EQ(Entries(), std::vector<std::string>{"save.dat"});
}

}  // namespace
}  // namespace kel
